#include "updaterun/steps/DownloadStep.h"

#include "LoopbackServer.h"
#include "RunFixture.h"
#include "TempDir.h"
#include "TestHost.h"
#include "platform/Signature.h"
#include "updaterun/core/RunSteps.h"

#include <QThread>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

using updaterun::Failure;
using updaterun::Step;
using updaterun::TDownloadStep;
using updaterun::TUpdateRow;

namespace {

TUpdateRow Update(const std::string& url, const std::string& version = "2.1.0.5") {
    TUpdateRow row;
    row.fID = 1;
    row.fSubID = 3;
    row.fName = "Склад";
    row.fVersion = version;
    row.fURL = url;
    return row;
}

// Runs the event loop until the step has posted its one message (or 20 s).
void WaitPosted(TestHost& host) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (host.posted.empty() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    QThread::msleep(30);
    QCoreApplication::processEvents();
}

// The bytes of the package the step handed on; empty when it handed none.
std::string PackageOf(const TestHost& host) {
    return host.run.PackageFile.empty() ? std::string() : ReadText(host.run.PackageFile);
}

// The stage markers among the log lines, in order.
std::vector<std::string> Markers(const TestHost& host) {
    std::vector<std::string> markers;
    for (const std::string& line : host.run.LogLines)
        if (line.size() == 3 && line[0] == '2') markers.push_back(line);
    return markers;
}

} // namespace

// Where the package comes from and how the step ends: the step message,
// its code, LastError, the package and the stage markers.
TEST(DownloadStep, Outcomes) {
    LoopbackServer server;
    TempDir app;
    const std::string appDir = app.path().string() + "/";
    WriteText(app / "local.7z", "local package bytes");
    std::filesystem::create_directories(app / "packages");
    WriteText(app / "packages/other.7z", "other package");
    struct Case {
        const char* name;
        std::string url;
        Step step;
        Failure code;
        std::string lastError;
        std::string package;
        std::vector<std::string> markers;
    };
    const std::vector<std::string> downloaded{"200", "204", "205"};
    const std::vector<std::string> local{"200", "202", "203", "205"};
    const Case cases[] = {
        {"download", server.Url("/package.7z"), Step::Package, Failure::None, "", server.package,
         downloaded},
        {"404", server.Url("/nothing.7z"), Step::Error, Failure::DownloadFailed,
         "Грешка: HTTP/1.1 404 Not Found", "", downloaded},
        {"no address", "", Step::Error, Failure::NoPackageAddress, "", "", {"200", "201"}},
        {"local file beside the program", "local.7z", Step::Package, Failure::None, "",
         "local package bytes", local},
        {"local file with a leading backslash", "\\packages/other.7z", Step::Package, Failure::None,
         "", "other package", local},
        {"absolute path of a file beside the program", app / "local.7z", Step::Error,
         Failure::DownloadFailed, "Грешка: URL using bad/illegal format or missing URL", "",
         downloaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        host.run.AppDir = appDir;
        host.run.LastError = "earlier";
        host.run.PackageFile = "earlier";
        host.run.memUpdate.Append(Update(c.url));
        TDownloadStep step;
        step.DownloadUpdate(host);
        WaitPosted(host);
        ASSERT_EQ(host.posted.size(), 1u);
        EXPECT_EQ(host.posted[0].first, c.step);
        EXPECT_EQ(host.posted[0].second, c.code);
        EXPECT_EQ(host.run.LastError, c.lastError);
        EXPECT_TRUE(PackageOf(host) == c.package);
        EXPECT_EQ(Markers(host), c.markers);
        EXPECT_EQ(host.visible,
                  std::vector<std::string>{"Актуализиране Склад към версия: 2.1.0.5"});
        EXPECT_EQ(host.run.CurrentType, 3);
        EXPECT_EQ(host.run.CurrentVersion, "2.1.0.5");
        EXPECT_TRUE(host.dialogs.empty());
    }
}

// A transfer without an address fails without a text: the error step gets
// code 0 and LastError stays empty. Without a current update the step fails
// the same way, with the reason in LastError.
TEST(DownloadStep, FailuresWithoutText) {
    {
        TestHost host;
        host.run.LastError = "earlier";
        TDownloadStep step;
        step.Attach(host);
        std::string target;
        step.Downloader.Download("", target);
        WaitPosted(host);
        EXPECT_EQ(host.OnlyPost(), std::make_pair(Step::Error, Failure::DownloadFailed));
        EXPECT_EQ(host.run.LastError, "");
    }
    {
        TestHost host;
        TDownloadStep step;
        step.DownloadUpdate(host);
        EXPECT_EQ(host.OnlyPost(), std::make_pair(Step::Error, Failure::DownloadFailed));
        EXPECT_EQ(host.run.LastError, "Грешка: no update to install");
        EXPECT_EQ(Markers(host), (std::vector<std::string>{"200", "206"}));
    }
}

// A download whose worker thread cannot be created (no address space left
// for its stack) still ends the step: the error step with code 0 and the
// reason, and the client is not left busy. The limit is the process's own
// address space, lowered for the one call to a little more than it uses,
// far less than a thread's stack; no server runs meanwhile, so no other
// thread of the test needs memory then.
TEST(DownloadStep, ADownloadThatCannotStartPostsTheErrorStep) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves the address space";
#endif
    TestHost host;
    // Nothing listens on the discard port: a started transfer fails at once.
    host.run.memUpdate.Rows.push_back(Update("http://127.0.0.1:9/package.7z"));
    TDownloadStep step;
    {
        std::ifstream statm("/proc/self/statm");
        std::uint64_t pages = 0;
        statm >> pages;
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_AS, &old), 0);
        rlimit tight = old;
        tight.rlim_cur = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + (4 << 20);
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
        step.DownloadUpdate(host);
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &old), 0);
    }
    EXPECT_EQ(host.OnlyPost(), std::make_pair(Step::Error, Failure::DownloadFailed));
    EXPECT_EQ(Markers(host), (std::vector<std::string>{"200", "204", "206"}));
    EXPECT_NE(host.run.LastError.find("Грешка: "), std::string::npos);
    EXPECT_FALSE(step.Downloader.Busy);
    // Once the thread can start, the same client transfers again (and its
    // failure reaches the error step through the client's event).
    host.posted.clear();
    host.run.LogLines.clear();
    step.DownloadUpdate(host);
    WaitPosted(host);
    EXPECT_EQ(host.OnlyPost(), std::make_pair(Step::Error, Failure::DownloadFailed));
    EXPECT_EQ(Markers(host), (std::vector<std::string>{"200", "204", "205"}));
}

// The second package of a run goes through the same client; its failure
// still leads to the error step. Progress reaches the host.
TEST(DownloadStep, SecondPackageAndProgress) {
    LoopbackServer server(4 * 1024 * 1024);
    TestHost host;
    host.run.memUpdate.Append(Update(server.Url("/package.7z")));
    host.run.memUpdate.Append(Update(server.Url("/dropped.7z"), "2.2.0.0"));
    TDownloadStep step;
    step.DownloadUpdate(host);
    WaitPosted(host);
    EXPECT_EQ(host.OnlyPost(), std::make_pair(Step::Package, Failure::None));
    EXPECT_TRUE(PackageOf(host) == server.package);
    ASSERT_FALSE(host.downloadProgress.empty());
    const auto size = static_cast<std::int64_t>(server.package.size());
    EXPECT_EQ(host.downloadProgress.back(), std::make_pair(size, size));

    host.posted.clear();
    host.run.memUpdate.DeleteFirst();
    step.DownloadUpdate(host);
    WaitPosted(host);
    EXPECT_EQ(host.OnlyPost(), std::make_pair(Step::Error, Failure::DownloadFailed));
    EXPECT_NE(host.run.LastError.find("Грешка: "), std::string::npos);
    EXPECT_NE(host.run.LastError.find("bytes remaining"), std::string::npos) << host.run.LastError;
    EXPECT_TRUE(host.run.PackageFile.empty());
    EXPECT_EQ(host.run.CurrentVersion, "2.2.0.0");
}

// The step plugged into the window: the first package arrives, the second
// one's 404 ends the run with the download's failure shown.
TEST_F(RunFixture, DownloadsInTheRun) {
    LoopbackServer server;
    InstallServer();
    updaterun::TRunSteps steps;
    updaterun::InstallDownload(steps);
    steps.ReadUpdateList = [&](updaterun::TRunHost& host) {
        host.Run().memUpdate.Open();
        host.Run().memUpdate.Append(Update(server.Url("/package.7z"), "1.5.0.0"));
        host.Run().memUpdate.Append(Update(server.Url("/nothing.7z"), "2.0.0.0"));
        host.PostStep(Step::Start);
    };
    std::vector<std::size_t> packages;
    steps.ProcessPackage = [&](updaterun::TRunHost& host) {
        packages.push_back(std::filesystem::file_size(host.Run().PackageFile));
        host.PostStep(Step::Databases);
    };
    {
        auto form = MakeForm(std::move(steps));
        RunToEnd(*form);
        EXPECT_EQ(Steps(),
                  (std::vector<Step>{Step::LoadList, Step::ReadList, Step::Start, Step::Download,
                                     Step::Package, Step::Databases, Step::Done, Step::Start,
                                     Step::Download, Step::Error, Step::Finish}));
        EXPECT_EQ(CodeOfStep(Step::Error), Failure::None);
    }
    EXPECT_EQ(packages, std::vector<std::size_t>{server.package.size()});
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back().kind, "error");
    EXPECT_TRUE(dialogs.back().text.contains("Грешка: HTTP/1.1 404 Not Found"))
        << dialogs.back().text.toStdString();
}

// Which package addresses are read from this machine: the update file of the
// command line, plain relative names of files in the program's folder and,
// in a list that is the program folder's own UPDATE.XML, absolute paths
// without "..".
// Every other address goes to the download client, which speaks HTTP and
// HTTPS only: a file outside the folder is never read, and its digest never
// appears in the log or LastError.
TEST(DownloadStep, OnlyTheUpdateFileAndTheProgramFolderAreRead) {
    TempDir app, outside;
    const std::string appDir = app.path().string() + "/";
    std::filesystem::create_directories(app / "sub");
    WriteText(app / "sub/local.7z", "local package bytes");
    const std::string secretText = "secret bytes outside the program folder";
    const std::string secret = outside / "secret.txt";
    WriteText(secret, secretText);
    const std::string updateFile = outside / "update.vxr";
    WriteText(updateFile, "update file bytes");
    // The secret's path as seen from the program folder.
    const std::string up = std::filesystem::relative(secret, app.path()).string();
    ASSERT_TRUE(up.starts_with("../"));
    struct Case {
        const char* name;
        std::string url;
        std::string package;    // empty: not read, the download fails
        bool localList = false; // the list is the program folder's UPDATE.XML
    };
    const Case cases[] = {
        {"plain relative name", "sub/local.7z", "local package bytes"},
        {"relative name with a leading backslash", "\\sub/local.7z", "local package bytes"},
        {"update file of the command line", updateFile, "update file bytes"},
        {"absolute path", secret, ""},
        {"path up out of the program folder", up, ""},
        {"path up with backslashes", "sub\\..\\" + up, ""},
        {"path up and back in", "sub/../sub/local.7z", ""},
        {"file URL", "file://" + secret, ""},
        {"home folder", "~/secret.txt", ""},
        {"system file", "/etc/passwd", ""},
        {"absolute path of the local list", secret, secretText, true},
        {"absolute path up of the local list", outside / "x/../secret.txt", "", true},
        {"file URL of the local list", "file://" + secret, "", true},
        {"relative path up of the local list", up, "", true},
    };
    const std::string secretDigest = platform::Sha256Hex(secretText);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        host.run.AppDir = appDir;
        host.run.UpdateFile = updateFile;
        host.run.ListIsLocal = c.localList;
        host.run.memUpdate.Append(Update(c.url));
        TDownloadStep step;
        step.DownloadUpdate(host);
        WaitPosted(host);
        ASSERT_EQ(host.posted.size(), 1u);
        if (!c.package.empty()) {
            EXPECT_EQ(host.posted[0], std::make_pair(Step::Package, Failure::None));
            EXPECT_EQ(PackageOf(host), c.package);
            EXPECT_EQ(Markers(host), (std::vector<std::string>{"200", "202", "203", "205"}));
            continue;
        }
        EXPECT_EQ(host.posted[0], std::make_pair(Step::Error, Failure::DownloadFailed));
        EXPECT_TRUE(host.run.PackageFile.empty());
        EXPECT_EQ(Markers(host), (std::vector<std::string>{"200", "204", "205"}));
        EXPECT_TRUE(host.run.LastError.starts_with("Грешка: ")) << host.run.LastError;
        for (const std::string& line : host.run.LogLines)
            EXPECT_EQ(line.find(secretDigest), std::string::npos) << line;
        EXPECT_EQ(host.run.LastError.find(secretDigest), std::string::npos);
        EXPECT_EQ(host.run.LastError.find(secretText), std::string::npos);
    }
}

// A download is bounded by the package's size in the update list, else by
// [Download] MaxBytes, and in time by [Download] MaxSeconds; past a bound
// Step::Download fails with code 0 and says which bound in LastError.
TEST(DownloadStep, DownloadsAreBounded) {
    LoopbackServer server(64 * 1024);
    const std::uint64_t size = server.package.size();
    struct Case {
        const char* name;
        std::string path;
        std::uint64_t listSize; // 0: the list gives none
        std::uint64_t maxBytes;
        int maxSeconds;
        std::string lastError; // empty: the package arrives
    };
    const std::string larger = "Грешка: the package is larger than its limit of ";
    const Case cases[] = {
        {"size of the list", "/package.7z", size, 1 << 20, 60, ""},
        {"larger than the list's size", "/package.7z", size - 1, 1 << 20, 60,
         larger + std::to_string(size - 1) + " bytes"},
        {"chunked, larger than the list's size", "/chunked.7z", 1000, 1 << 20, 60,
         larger + "1000 bytes"},
        {"endless, no size in the list", "/endless.7z", 0, 1 << 20, 60, larger + "1048576 bytes"},
        {"the list's size above MaxBytes", "/endless.7z", 1 << 30, 1 << 20, 60,
         larger + "1048576 bytes"},
        {"dripping past MaxSeconds", "/drip.7z", 0, 1 << 20, 1,
         "Грешка: the package did not arrive within its limit of 1 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        host.run.Settings.DownloadMaxBytes = c.maxBytes;
        host.run.Settings.DownloadMaxSeconds = c.maxSeconds;
        TUpdateRow row = Update(server.Url(c.path));
        row.fSize = c.listSize;
        host.run.memUpdate.Append(row);
        TDownloadStep step;
        step.DownloadUpdate(host);
        WaitPosted(host);
        if (c.lastError.empty()) {
            EXPECT_EQ(host.OnlyPost(), std::make_pair(Step::Package, Failure::None))
                << host.run.LastError;
            EXPECT_TRUE(PackageOf(host) == server.package);
        } else {
            EXPECT_EQ(host.OnlyPost(), std::make_pair(Step::Error, Failure::DownloadFailed));
            EXPECT_EQ(host.run.LastError, c.lastError);
            EXPECT_TRUE(host.run.PackageFile.empty());
        }
    }
}
