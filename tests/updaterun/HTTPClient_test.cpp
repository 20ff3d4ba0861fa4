#include "updaterun/transfers/HTTPClient.h"

#include "LoopbackServer.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using updaterun::THTTPClient;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the event loop until Done holds or Seconds pass.
bool WaitFor(const std::function<bool()>& Done, int Seconds = 20) {
    const auto end = Clock::now() + std::chrono::seconds(Seconds);
    while (!Done()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// A client with its events counted; what each event saw of the client.
struct Recorder {
    TempDir dir;
    THTTPClient client;
    int done = 0;
    int errors = 0;
    bool busyInEvent = true;
    bool onMainThread = true;
    std::string errorText;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    std::vector<std::int64_t> resumes;

    // A file of the test's folder.
    std::string File(const std::string& Name) const { return dir / Name; }

    Recorder() {
        client.RetryPause = std::chrono::milliseconds(20);
        client.OnDone = [this] {
            ++done;
            busyInEvent = client.Busy;
            onMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
        };
        client.OnError = [this] {
            ++errors;
            busyInEvent = client.Busy;
            onMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
            errorText = client.ErrorText;
        };
        client.OnProgress = [this](std::int64_t Total, std::int64_t Position) {
            progress.emplace_back(Total, Position);
        };
        client.OnResume = [this](std::int64_t From) { resumes.push_back(From); };
    }
    int Events() const { return done + errors; }
    // Waits for the end of the transfer, then a little longer to see that
    // no second event follows.
    void WaitEnd() {
        ASSERT_TRUE(WaitFor([this] { return Events() > 0; }));
        QThread::msleep(50);
        QCoreApplication::processEvents();
    }
};

} // namespace

// Every way a transfer ends: one event, the body in the file only on
// success, and an error text that says what went wrong.
TEST(HTTPClient, EndsOfATransfer) {
    LoopbackServer server;
    struct Case {
        const char* name;
        std::string url;
        long lowSpeedSeconds;
        bool done;
        std::string errorPart; // part of ErrorText; empty: ErrorText empty
    };
    const Case cases[] = {
        {"package", server.Url("/package.7z"), 60, true, ""},
        {"chunked", server.Url("/chunked.7z"), 60, true, ""},
        {"404", server.Url("/nothing.7z"), 60, false, "404 Not Found"},
        {"redirect not followed", server.Url("/moved.7z"), 60, false, "302"},
        {"dropped connection", server.Url("/dropped.7z"), 60, false, "bytes remaining"},
        {"stalled server", server.Url("/stalled.7z"), 1, false, "too slow"},
        {"no address", "", 60, false, ""},
        {"local file", "file:///etc/hostname", 60, false, "file"},
        {"refused", "http://127.0.0.1:1/package.7z", 60, false, "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.client.Options.LowSpeedSeconds = c.lowSpeedSeconds;
        const std::string target = r.File("package.7z");
        r.client.Download(c.url, target);
        EXPECT_TRUE(r.client.Busy);
        r.WaitEnd();
        EXPECT_EQ(r.Events(), 1);
        EXPECT_EQ(r.done, c.done ? 1 : 0);
        EXPECT_FALSE(r.busyInEvent);
        EXPECT_TRUE(r.onMainThread);
        EXPECT_FALSE(r.client.Busy);
        EXPECT_EQ(r.client.Succeeded, c.done);
        EXPECT_FALSE(r.client.Failed); // cleared after OnError
        EXPECT_EQ(r.client.URL, c.url);
        if (c.done) {
            EXPECT_TRUE(ReadText(target) == server.package);
            EXPECT_TRUE(r.client.ErrorText.empty());
        } else {
            EXPECT_NE(ReadText(target), server.package);
            if (c.errorPart.empty())
                EXPECT_EQ(r.errorText, "");
            else
                EXPECT_NE(r.errorText.find(c.errorPart), std::string::npos) << r.errorText;
        }
    }
    std::lock_guard lock(server.mutex);
    EXPECT_EQ(server.userAgent, "Mozilla/3.0 (compatible)");
    EXPECT_EQ(server.accept, "text/html, */*");
}

// One client serves every package of a run; a Download while one runs is
// ignored.
TEST(HTTPClient, LaterTransfersAndBusy) {
    LoopbackServer server;
    Recorder r;
    const std::string first = r.File("first"), second = r.File("second"),
                      ignored = r.File("ignored");
    r.client.Download(server.Url("/package.7z"), first);
    r.client.Download(server.Url("/chunked.7z"), ignored);
    EXPECT_EQ(r.client.URL, server.Url("/package.7z"));
    r.WaitEnd();
    EXPECT_EQ(r.done, 1);
    EXPECT_FALSE(std::filesystem::exists(ignored));

    r.client.Download(server.Url("/nothing.7z"), second);
    r.WaitEnd();
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(r.done, 1);

    r.client.Download(server.Url("/chunked.7z"), second);
    ASSERT_TRUE(WaitFor([&] { return r.Events() == 3; }));
    EXPECT_EQ(r.done, 2);
    EXPECT_TRUE(ReadText(first) == server.package);
    EXPECT_TRUE(ReadText(second) == server.package);
    EXPECT_TRUE(r.client.ErrorText.empty());
}

// Progress arrives on this thread before the end, grows, and ends at the
// size of the package; speed and time left follow it.
TEST(HTTPClient, Progress) {
    LoopbackServer server(8 * 1024 * 1024);
    Recorder r;
    r.client.BaseOffset = 0;
    const std::string target = r.File("package.7z");
    const Qt::HANDLE self = QThread::currentThreadId();
    bool otherThread = false;
    int progressAfterEnd = 0;
    r.client.OnProgress = [&](std::int64_t Total, std::int64_t Position) {
        otherThread |= QThread::currentThreadId() != self;
        if (r.Events() > 0) ++progressAfterEnd;
        r.progress.emplace_back(Total, Position);
    };
    r.client.Download(server.Url("/package.7z"), target);
    r.WaitEnd();
    ASSERT_EQ(r.done, 1);
    const auto size = static_cast<std::int64_t>(server.package.size());
    ASSERT_FALSE(r.progress.empty());
    EXPECT_FALSE(otherThread);
    EXPECT_EQ(progressAfterEnd, 0);
    for (std::size_t i = 1; i < r.progress.size(); ++i)
        EXPECT_LE(r.progress[i - 1].second, r.progress[i].second);
    EXPECT_EQ(r.progress.back(), std::make_pair(size, size));
    EXPECT_EQ(r.client.TotalSize, size);
    EXPECT_GT(r.client.Speed, 0);
    EXPECT_EQ(r.client.SecondsLeft, 0);
}

// Cancel ends a stalled transfer through OnError; destroying the client
// ends it without any event. Neither waits for the low-speed rule.
TEST(HTTPClient, CancelAndDestroyAbortPromptly) {
    LoopbackServer server;
    {
        Recorder r;
        r.client.Download(server.Url("/stalled.7z"), r.File("package.7z"));
        ASSERT_TRUE(server.WaitStalled());
        const auto start = Clock::now();
        r.client.Cancel();
        r.WaitEnd();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(r.errors, 1);
        EXPECT_EQ(r.errorText, "the download was cancelled");
    }
    LoopbackServer other;
    int events = 0;
    TempDir dir;
    const std::string target = dir / "package.7z";
    auto client = std::make_unique<THTTPClient>();
    client->OnDone = [&] { ++events; };
    client->OnError = [&] { ++events; };
    client->Download(other.Url("/stalled.7z"), target);
    ASSERT_TRUE(other.WaitStalled());
    const auto start = Clock::now();
    client.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    QCoreApplication::processEvents();
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(ReadText(target).empty());
}

// A package transfer is bounded in bytes and in time: a body past MaxBytes
// (announced or not) and a transfer past TotalTimeoutSeconds fail with a
// text that names the bound; a body of exactly MaxBytes arrives.
TEST(HTTPClient, BytesAndTimeAreBounded) {
    LoopbackServer server(64 * 1024);
    const std::size_t size = server.package.size();
    struct Case {
        const char* name;
        std::string url;
        std::size_t maxBytes;
        long maxSeconds;
        std::string errorPart; // empty: the package arrives
    };
    const Case cases[] = {
        {"endless body", server.Url("/endless.7z"), 1 << 20, 0,
         "larger than its limit of 1048576 bytes"},
        {"announced size past the bound", server.Url("/package.7z"), size - 1, 0,
         "larger than its limit of " + std::to_string(size - 1) + " bytes"},
        {"chunked body past the bound", server.Url("/chunked.7z"), size - 1, 0,
         "larger than its limit of " + std::to_string(size - 1) + " bytes"},
        {"body of exactly the bound", server.Url("/package.7z"), size, 0, ""},
        {"dripping body", server.Url("/drip.7z"), 0, 1,
         "did not arrive within its limit of 1 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.client.Options.MaxBytes = c.maxBytes;
        r.client.Options.TotalTimeoutSeconds = c.maxSeconds;
        const std::string target = r.File("package.7z");
        r.client.Download(c.url, target);
        r.WaitEnd();
        EXPECT_EQ(r.Events(), 1);
        if (c.errorPart.empty()) {
            EXPECT_EQ(r.done, 1) << r.errorText;
            EXPECT_TRUE(ReadText(target) == server.package);
        } else {
            EXPECT_EQ(r.errors, 1);
            EXPECT_NE(ReadText(target), server.package);
            EXPECT_NE(r.errorText.find(c.errorPart), std::string::npos) << r.errorText;
        }
    }
}

// A transfer resumes after the bytes its file holds: a partial file left by
// an earlier transfer and a transfer that drops both go on with a Range
// request from where the file ends, and the file ends up whole. A server
// that answers a Range request with the whole body has the file started
// over; one whose Content-Range does not start where asked fails the
// transfer and the partial file is dropped. Retries bounds the tries.
TEST(HTTPClient, TransfersResume) {
    LoopbackServer server(256 * 1024);
    const std::string whole = server.package;
    const std::int64_t half = static_cast<std::int64_t>(whole.size() / 2);
    struct Case {
        const char* name;
        std::string path;
        std::string earlier; // what the file holds before the transfer
        int retries;
        bool done;
        std::vector<std::int64_t> resumes;
        std::string errorPart;
        bool fileKept; // after a failure: the partial file stays
    };
    const std::string quarter = whole.substr(0, whole.size() / 4);
    const auto q = static_cast<std::int64_t>(quarter.size());
    const Case cases[] = {
        {"partial file of an earlier run", "/package.7z", quarter, 3, true, {q}, "", false},
        {"whole file of an earlier run", "/package.7z", whole, 3, true, {2 * half}, "", false},
        {"dropped, no tries left", "/dropped.7z", "", 0, false, {}, "bytes remaining", true},
        {"dropped, server ignores Range", "/norange.7z", "", 3, true, {half}, "", false},
        {"dropped, Content-Range does not fit",
         "/badrange.7z",
         "",
         3,
         false,
         {half},
         "does not fit",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(server.mutex);
            server.ranges.clear();
        }
        Recorder r;
        r.client.Retries = c.retries;
        const std::string target = r.File("package.7z.part");
        if (!c.earlier.empty()) WriteText(target, c.earlier);
        r.client.Download(server.Url(c.path), target);
        r.WaitEnd();
        EXPECT_EQ(r.done, c.done ? 1 : 0) << r.errorText;
        EXPECT_EQ(r.resumes, c.resumes);
        if (c.done) {
            EXPECT_TRUE(ReadText(target) == whole);
            ASSERT_FALSE(r.progress.empty());
            EXPECT_EQ(r.progress.back(),
                      std::make_pair(std::int64_t(whole.size()), std::int64_t(whole.size())));
        } else {
            EXPECT_NE(r.errorText.find(c.errorPart), std::string::npos) << r.errorText;
            EXPECT_EQ(std::filesystem::exists(target), c.fileKept);
        }
    }
    // The server saw where each resumed transfer went on.
    std::lock_guard lock(server.mutex);
    EXPECT_EQ(server.ranges, (std::vector<std::string>{"", "bytes=" + std::to_string(half) + "-"}));
}

// A resumed transfer goes on only with the body it started from: it names
// the first reply's ETag in If-Range (a changed package then comes whole),
// and a partial reply of a body of another size has the file started over.
TEST(HTTPClient, AResumeKeepsToTheFirstReplysBody) {
    LoopbackServer server(256 * 1024);
    const std::string half = std::to_string(server.package.size() / 2);
    const struct {
        const char* path;
        std::string body;
        std::vector<std::string> requests;
    } cases[] = {
        {"/changing.7z", server.changedPackage, {"|", "bytes=" + half + "-|\"v1\""}},
        {"/resized.7z", server.changedPackage + "more", {"|", "bytes=" + half + "-|", "|"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        {
            std::lock_guard lock(server.mutex);
            server.changes.clear();
        }
        Recorder r;
        const std::string target = r.File("package.7z.part");
        r.client.Download(server.Url(c.path), target);
        r.WaitEnd();
        EXPECT_EQ(r.done, 1) << r.errorText;
        EXPECT_TRUE(ReadText(target) == c.body);
        std::lock_guard lock(server.mutex);
        EXPECT_EQ(server.changes, c.requests);
    }
}
