#include "updaterun/HTTPClient.h"

#include "platform/CurlHandle.h"
#include "platform/FileDescriptor.h"
#include "platform/Termination.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updaterun {

namespace {

using Clock = std::chrono::steady_clock;

// How often the worker reports progress while bytes arrive.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// Seconds past a transfer's own time bound after which curl ends it, should
// the transfer's progress calls stop coming.
constexpr long kTimeoutBackstopSeconds = 5;

bool IsSuccess(long Status) {
    return Status >= 200 && Status < 300;
}

// Seconds since Start, with milliseconds.
double ElapsedSeconds(Clock::time_point Start) {
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

std::uint64_t FileSize(int Fd) {
    struct stat st {};
    return ::fstat(Fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::string SystemError(const std::string& What, const std::string& File) {
    return What + " " + File + ": " + std::strerror(errno);
}

} // namespace

// What the worker tells the window when a transfer ends.
struct THTTPClient::TResult {
    bool Ok = false;
    std::string Error;
};

// The worker thread and what it shares with the window's thread. The window
// hands a job over under the mutex; the worker hands the result back through
// a queued call on Context, which lives on the window's thread. Destroying
// Context drops calls not yet delivered.
struct THTTPClient::TWorker {
    struct TJob {
        std::uint64_t Serial = 0;
        std::string Url;
        std::string File;
        platform::HttpOptions Options;
        long BufferSize = 0;
        int Retries = 0;
        std::chrono::milliseconds RetryPause{0};
        Clock::time_point Start;
    };

    // How one try of a transfer ended.
    enum class TEnd : int {
        Done = 0,    // the whole body is in the file
        Resume = 1,  // dropped: worth another try
        Fail = 2,    // failed; the file keeps what arrived
        Discard = 3, // failed; the file's bytes cannot be the body's start
    };

    THTTPClient* Client = nullptr;
    QObject Context;
    std::thread Thread;
    std::mutex Mutex;
    std::condition_variable Wake;
    bool HasJob = false;
    bool Quit = false;
    TJob Job;
    std::atomic<bool> Abort{false};
    // Written by the worker during a transfer, read by the window's thread
    // when the end is delivered (the queued call orders the two).
    TResult Result;
    // The bytes the file held when the transfer started (for the speed).
    std::uint64_t FirstOffset = 0;

    void Loop();
    void Transfer(const TJob& Job);
    TEnd Try(const TJob& Job, int Fd, std::uint64_t Offset);
    bool Pause(std::chrono::milliseconds Length);
    void PostProgress(const TJob& Job, std::int64_t Total, std::int64_t Position);
    void PostResume(const TJob& Job, std::int64_t From);
};

namespace {

// The state of one try of a transfer, for curl's callbacks.
struct TTransferSink {
    CURL* Handle = nullptr;
    int Fd = -1;
    std::atomic<bool>* Abort = nullptr;
    std::function<void(std::int64_t Total, std::int64_t Position)> Report;
    std::string StatusLine;
    std::string ContentRange;
    bool Checked = false;
    bool Rejected = false; // the reply's status is not a success
    bool BadRange = false; // its Content-Range does not fit what was asked
    bool Restarted = false;
    int WriteErrno = 0;
    bool Cancelled = false;
    // Where in the file this try's body starts, and the bytes written since.
    std::uint64_t Offset = 0;
    std::uint64_t Written = 0;
    // The size of the whole body when the reply tells it (0: unknown).
    std::uint64_t Expected = 0;
    // The most bytes the file may have (0: no bound), and whether it had more.
    std::uint64_t MaxBytes = 0;
    bool TooLarge = false;
    // The longest the transfer may take from Start (0: no bound), and
    // whether it took longer.
    long MaxSeconds = 0;
    Clock::time_point Start;
    bool TimedOut = false;
    std::int64_t LastTotal = 0;
    std::int64_t LastPosition = -1;
    Clock::time_point LastReport;
};

// "bytes FIRST-LAST/SIZE" (SIZE may be "*"): the first and last byte and
// the size (0 when "*"); nothing for any other text.
std::optional<std::array<std::uint64_t, 3>> ParseContentRange(std::string_view Text) {
    auto number = [&Text](std::uint64_t& Value) {
        const auto* end = Text.data() + Text.size();
        const auto [next, ec] = std::from_chars(Text.data(), end, Value);
        if (ec != std::errc() || next == Text.data()) return false;
        Text.remove_prefix(static_cast<std::size_t>(next - Text.data()));
        return true;
    };
    auto literal = [&Text](std::string_view Part) {
        if (!Text.starts_with(Part)) return false;
        Text.remove_prefix(Part.size());
        return true;
    };
    std::array<std::uint64_t, 3> range{};
    if (!literal("bytes ") || !number(range[0]) || !literal("-") || !number(range[1]) ||
        !literal("/") || range[1] < range[0])
        return std::nullopt;
    if (!literal("*") && !number(range[2])) return std::nullopt;
    if (!Text.empty() || (range[2] != 0 && range[1] >= range[2])) return std::nullopt;
    return range;
}

// Whether the reply may fill the file: a success, and for a partial reply
// exactly the rest of the body from where the file ends. A whole body
// (200) for a Range request starts the file over.
bool CheckReply(TTransferSink& Sink) {
    Sink.Checked = true;
    long status = 0;
    curl_easy_getinfo(Sink.Handle, CURLINFO_RESPONSE_CODE, &status);
    if (!IsSuccess(status)) {
        // An error page is not a package: stop before reading it.
        Sink.Rejected = true;
        return false;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(Sink.Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (status == 206) {
        const auto range = ParseContentRange(Sink.ContentRange);
        if (!range || (*range)[0] != Sink.Offset ||
            ((*range)[2] != 0 && (*range)[1] + 1 != (*range)[2]) ||
            (length >= 0 && static_cast<std::uint64_t>(length) != (*range)[1] - (*range)[0] + 1)) {
            Sink.BadRange = true;
            return false;
        }
        Sink.Expected = (*range)[1] + 1;
    } else {
        if (Sink.Offset > 0) {
            if (::ftruncate(Sink.Fd, 0) != 0) {
                Sink.WriteErrno = errno;
                return false;
            }
            Sink.Offset = 0;
            Sink.Restarted = true;
        }
        Sink.Expected = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    }
    // A size past the bound is refused before its first byte is kept.
    if (Sink.MaxBytes != 0 && Sink.Expected > Sink.MaxBytes) {
        Sink.TooLarge = true;
        return false;
    }
    return true;
}

size_t WriteBody(char* Data, size_t Size, size_t Count, void* User) {
    auto* sink = static_cast<TTransferSink*>(User);
    const size_t bytes = Size * Count;
    if (!sink->Checked && !CheckReply(*sink)) return CURL_WRITEFUNC_ERROR;
    if (sink->MaxBytes != 0 && sink->Offset + sink->Written + bytes > sink->MaxBytes) {
        sink->TooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    for (size_t done = 0; done < bytes;) {
        const ssize_t w = ::pwrite(sink->Fd, Data + done, bytes - done,
                                   static_cast<off_t>(sink->Offset + sink->Written));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            sink->WriteErrno = w < 0 ? errno : ENOSPC;
            return CURL_WRITEFUNC_ERROR;
        }
        done += static_cast<size_t>(w);
        sink->Written += static_cast<std::uint64_t>(w);
    }
    return bytes;
}

// Keeps the last status line of the reply ("HTTP/1.1 404 Not Found") and
// its Content-Range.
size_t ReadHeader(char* Data, size_t Size, size_t Count, void* User) {
    auto* sink = static_cast<TTransferSink*>(User);
    const size_t bytes = Size * Count;
    std::string_view line(Data, bytes);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        sink->StatusLine.assign(line);
        sink->ContentRange.clear();
        return bytes;
    }
    constexpr std::string_view kRange = "content-range:";
    if (line.size() >= kRange.size() &&
        std::equal(kRange.begin(), kRange.end(), line.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        })) {
        line.remove_prefix(kRange.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        sink->ContentRange.assign(line);
    }
    return bytes;
}

// Called by curl often while bytes arrive and about once a second while
// none do: the place to abort, and to report progress now and then.
int TransferInfo(void* User, curl_off_t Total, curl_off_t Now, curl_off_t, curl_off_t) {
    auto* sink = static_cast<TTransferSink*>(User);
    if (sink->Abort->load() || platform::TerminationRequested()) {
        sink->Cancelled = true;
        return 1;
    }
    if (sink->MaxSeconds > 0 &&
        ElapsedSeconds(sink->Start) >= static_cast<double>(sink->MaxSeconds)) {
        sink->TimedOut = true;
        return 1;
    }
    // Positions in the file: the bytes before this try's body count.
    const auto offset = static_cast<std::int64_t>(sink->Offset);
    const std::int64_t total = Total > 0 ? offset + Total : 0;
    const std::int64_t position = offset + Now;
    const auto now = Clock::now();
    const bool begins = total > 0 && sink->LastTotal == 0; // the size became known
    if (begins || (position != sink->LastPosition && now - sink->LastReport >= kProgressInterval)) {
        sink->LastTotal = total;
        sink->LastPosition = position;
        sink->LastReport = now;
        sink->Report(total, position);
    }
    return 0;
}

// The failures of curl that mean the connection went away mid-transfer.
bool IsDrop(CURLcode Code) {
    switch (Code) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return true;
    default:
        return false;
    }
}

} // namespace

void THTTPClient::TWorker::Loop() {
    for (;;) {
        TJob job;
        {
            std::unique_lock lock(Mutex);
            Wake.wait(lock, [this] { return HasJob || Quit; });
            if (Quit) return;
            job = std::move(Job);
            HasJob = false;
        }
        Transfer(job);
        THTTPClient* client = Client;
        const std::uint64_t serial = job.Serial;
        QMetaObject::invokeMethod(
            &Context, [client, serial] { client->Deliver(serial); }, Qt::QueuedConnection);
    }
}

void THTTPClient::TWorker::PostProgress(const TJob& Job, std::int64_t Total,
                                        std::int64_t Position) {
    // KB per second since the start, and the seconds the rest takes at that speed.
    const double elapsed = ElapsedSeconds(Job.Start);
    const auto fresh = Position - static_cast<std::int64_t>(FirstOffset);
    const double speed = elapsed > 0 && fresh > 0 ? static_cast<double>(fresh) / 1024 / elapsed : 0;
    int left = -1;
    if (Total > 0 && speed > 0)
        left = static_cast<int>(std::trunc(static_cast<double>(Total - Position) / 1024 / speed));
    THTTPClient* client = Client;
    const std::uint64_t serial = Job.Serial;
    QMetaObject::invokeMethod(
        &Context,
        [client, serial, Total, Position, speed, left] {
            client->Progress(serial, Total, Position, speed, left);
        },
        Qt::QueuedConnection);
}

void THTTPClient::TWorker::PostResume(const TJob& Job, std::int64_t From) {
    THTTPClient* client = Client;
    const std::uint64_t serial = Job.Serial;
    QMetaObject::invokeMethod(
        &Context, [client, serial, From] { client->Resumed(serial, From); }, Qt::QueuedConnection);
}

bool THTTPClient::TWorker::Pause(std::chrono::milliseconds Length) {
    const auto end = Clock::now() + Length;
    while (Clock::now() < end) {
        if (Abort.load() || platform::TerminationRequested()) return false;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(std::chrono::milliseconds(50), end - Clock::now()));
    }
    return !Abort.load() && !platform::TerminationRequested();
}

void THTTPClient::TWorker::Transfer(const TJob& Job) {
    Result = TResult{};
    // No address: a failure without a message.
    if (Job.Url.empty()) return;
    // Never through a link: the file is ours, beside its kind.
    const platform::UniqueFd file(
        ::open(Job.File.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.get() < 0) {
        Result.Error = SystemError("cannot open", Job.File);
        return;
    }
    // Two processes never write one file.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        Result.Error = "another process is writing " + Job.File;
        return;
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Result.Error = Job.File + " is not a regular file";
        return;
    }
    std::uint64_t have = static_cast<std::uint64_t>(st.st_size);
    // Bytes past the bound cannot be the start of this package.
    if (Job.Options.MaxBytes != 0 && have > Job.Options.MaxBytes) {
        if (::ftruncate(file.get(), 0) != 0) {
            Result.Error = SystemError("cannot write", Job.File);
            return;
        }
        have = 0;
    }
    FirstOffset = have;
    for (int attempt = 0;; ++attempt) {
        if (have > 0) PostResume(Job, static_cast<std::int64_t>(have));
        const TEnd end = Try(Job, file.get(), have);
        if (end == TEnd::Done) {
            Result.Ok = true;
            return;
        }
        have = FileSize(file.get());
        if (end == TEnd::Discard) {
            ::unlink(Job.File.c_str());
            return;
        }
        if (end == TEnd::Fail || attempt >= Job.Retries) {
            if (have == 0) ::unlink(Job.File.c_str());
            return;
        }
        // A short pause, longer with each try; an abort ends it at once.
        if (!Pause(Job.RetryPause * (attempt + 1))) {
            Result.Error = "the download was cancelled";
            return;
        }
    }
}

THTTPClient::TWorker::TEnd THTTPClient::TWorker::Try(const TJob& Job, int Fd,
                                                     std::uint64_t Offset) {
    if (Job.Options.TotalTimeoutSeconds > 0 &&
        ElapsedSeconds(Job.Start) >= static_cast<double>(Job.Options.TotalTimeoutSeconds)) {
        Result.Error = "the package did not arrive within its limit of " +
                       std::to_string(Job.Options.TotalTimeoutSeconds) + " seconds";
        return TEnd::Fail;
    }
    platform::CurlPtr handle = platform::NewCurlHandle();
    platform::CurlListPtr headers;
    if (!handle || !platform::MakeHeaderList(Job.Options.Headers, headers)) {
        Result.Error = "cannot start an HTTP transfer";
        return TEnd::Fail;
    }
    CURL* curl = handle.get();
    char error[CURL_ERROR_SIZE];
    platform::SetTransferOptions(curl, Job.Url, Job.Options, headers.get(), error);
    TTransferSink sink;
    sink.Handle = curl;
    sink.Fd = Fd;
    sink.Abort = &Abort;
    sink.Offset = Offset;
    sink.MaxBytes = Job.Options.MaxBytes;
    // The time bound is kept here rather than by curl, so that its end is
    // told apart from curl's other time-outs; curl's own bound stays as a
    // backstop a little later.
    sink.MaxSeconds = Job.Options.TotalTimeoutSeconds;
    sink.Start = Job.Start;
    if (sink.MaxSeconds > 0) {
        const auto left = sink.MaxSeconds - static_cast<long>(ElapsedSeconds(Job.Start));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, std::max(left, 1L) + kTimeoutBackstopSeconds);
    }
    sink.LastReport = Clock::now();
    sink.Report = [this, &Job](std::int64_t Total, std::int64_t Position) {
        PostProgress(Job, Total, Position);
    };
    const std::string range = std::to_string(Offset) + "-";
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    if (Offset > 0) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, Job.BufferSize);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, TransferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);

    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A reply without a body never reached the write callback.
    if (code == CURLE_OK && !sink.Checked && !CheckReply(sink)) code = CURLE_WRITE_ERROR;
    const std::uint64_t size = sink.Offset + sink.Written;
    if (code == CURLE_OK && IsSuccess(status) && (sink.Expected == 0 || size == sink.Expected)) {
        const auto position = static_cast<std::int64_t>(size);
        if (position != sink.LastPosition)
            PostProgress(Job, std::max(sink.LastTotal, position), position);
        return TEnd::Done;
    }
    if (sink.Cancelled) {
        Result.Error = "the download was cancelled";
        return TEnd::Fail;
    }
    if (sink.TimedOut) {
        Result.Error = "the package did not arrive within its limit of " +
                       std::to_string(Job.Options.TotalTimeoutSeconds) + " seconds";
        return TEnd::Fail;
    }
    if (sink.TooLarge) {
        Result.Error = "the package is larger than its limit of " +
                       std::to_string(Job.Options.MaxBytes) + " bytes";
        return TEnd::Discard;
    }
    if (sink.BadRange) {
        Result.Error = "the server answered the request for the bytes from " +
                       std::to_string(Offset) + " on with the range \"" + sink.ContentRange +
                       "\", which does not fit; the partial package is dropped";
        return TEnd::Discard;
    }
    if (sink.WriteErrno != 0) {
        errno = sink.WriteErrno;
        Result.Error = SystemError("cannot write", Job.File);
        return TEnd::Fail;
    }
    if (sink.Rejected || (code == CURLE_OK && !IsSuccess(status) && status != 0)) {
        Result.Error =
            !sink.StatusLine.empty() ? sink.StatusLine : "HTTP status " + std::to_string(status);
        // The file is as long as the server's body or longer: the next try
        // starts it over.
        if (status == 416 && Offset > 0 && ::ftruncate(Fd, 0) == 0) return TEnd::Resume;
        return TEnd::Fail;
    }
    if (code == CURLE_OK) {
        Result.Error = "the transfer ended after " + std::to_string(size) + " of " +
                       std::to_string(sink.Expected) + " bytes";
        return TEnd::Resume;
    }
    Result.Error = error[0] ? error : curl_easy_strerror(code);
    return IsDrop(code) ? TEnd::Resume : TEnd::Fail;
}

THTTPClient::THTTPClient() : Worker_(std::make_unique<TWorker>()) {
    Worker_->Client = this;
    Options.UserAgent = "Mozilla/3.0 (compatible)";
    Options.Headers = {"Accept: text/html, */*"};
    Options.ConnectTimeoutSeconds = 30;
    Options.LowSpeedSeconds = 60;
    Options.FollowRedirects = false;
}

THTTPClient::~THTTPClient() {
    if (Worker_->Thread.joinable()) {
        {
            std::lock_guard lock(Worker_->Mutex);
            Worker_->Quit = true;
            Worker_->Abort = true;
        }
        Worker_->Wake.notify_one();
        Worker_->Thread.join();
    }
    // Worker_ goes with its Context, and with it any call not yet delivered.
}

void THTTPClient::Download(const std::string& URL, const std::string& File) {
    if (Busy) return;
    this->URL = URL;
    this->File = File;
    Busy = true;
    Succeeded = false;
    Failed = false;
    ErrorText.clear();
    TotalSize = 0;
    BaseOffset = 0;
    Speed = 0;
    SecondsLeft = -1;
    StartTime = Clock::now();
    {
        std::lock_guard lock(Worker_->Mutex);
        Worker_->Job = {++Serial_,      URL,     File,       Options,
                        RecvBufferSize, Retries, RetryPause, StartTime};
        Worker_->HasJob = true;
        Worker_->Abort = false;
    }
    // The worker starts with the first transfer and serves every later one.
    // A worker that cannot start leaves the client idle: no event follows,
    // and the caller gets the exception.
    if (!Worker_->Thread.joinable()) {
        try {
            Worker_->Thread = std::thread([w = Worker_.get()] { w->Loop(); });
        } catch (...) {
            {
                std::lock_guard lock(Worker_->Mutex);
                Worker_->HasJob = false;
            }
            Busy = false;
            throw;
        }
    }
    Worker_->Wake.notify_one();
}

void THTTPClient::Cancel() {
    if (Busy) Worker_->Abort = true;
}

void THTTPClient::Progress(std::uint64_t Serial, std::int64_t Total, std::int64_t Position,
                           double CurrentSpeed, int Left) {
    if (!Busy || Serial != Serial_) return;
    TotalSize = Total;
    Speed = CurrentSpeed;
    SecondsLeft = Left;
    if (OnProgress) OnProgress(TotalSize, Position);
}

void THTTPClient::Resumed(std::uint64_t Serial, std::int64_t From) {
    if (!Busy || Serial != Serial_) return;
    BaseOffset = From;
    if (OnResume) OnResume(From);
}

void THTTPClient::Deliver(std::uint64_t Serial) {
    if (!Busy || Serial != Serial_) return;
    TResult& result = Worker_->Result;
    Busy = false;
    Succeeded = result.Ok;
    if (Succeeded) {
        if (OnDone) OnDone();
        return;
    }
    ErrorText = std::move(result.Error);
    Failed = true;
    if (OnError) OnError();
    Failed = false;
}

} // namespace updaterun
