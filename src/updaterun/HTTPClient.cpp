#include "updaterun/HTTPClient.h"

#include "platform/CurlHandle.h"
#include "platform/FileDescriptor.h"
#include "platform/Termination.h"
#include "updaterun/RangeReply.h"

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
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace updaterun {

namespace {

using Clock = std::chrono::steady_clock;

// How often the worker reports progress while bytes arrive.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// Seconds past a transfer's own time bound after which curl ends it, should
// the transfer's progress calls stop coming.
constexpr long kTimeoutBackstopSeconds = 5;

// The longest validator (ETag, Last-Modified) kept; a longer one is cut and
// then never matches.
constexpr std::size_t kMaxValidatorBytes = 256;

// Where a partial file keeps the validators and size of the reply it was
// started from, so that a later run resumes it only from the same body.
constexpr char kOriginAttribute[] = "user.renoval.origin";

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

// The state of one try of a transfer, for curl's callbacks (below).
struct TTransferSink;

// What the first reply of a transfer said of the body: a resume asks for
// the rest only of that body (If-Range) and of that size.
struct TOrigin {
    std::string ETag;
    std::string LastModified;
    std::uint64_t Total = 0;

    bool operator==(const TOrigin&) const = default;

    // The If-Range header of a resume; empty when there is no validator (a
    // weak ETag is none for a range).
    std::string IfRange() const {
        if (!ETag.empty() && !ETag.starts_with("W/")) return "If-Range: " + ETag;
        if (!LastModified.empty()) return "If-Range: " + LastModified;
        return {};
    }
};

// The origin kept with a partial file (an extended attribute; where the file
// system has none, a resume is tied to the body by its position alone).
TOrigin LoadOrigin(int Fd) {
    char buffer[3 * kMaxValidatorBytes];
    const ssize_t got = ::fgetxattr(Fd, kOriginAttribute, buffer, sizeof buffer);
    TOrigin origin;
    if (got <= 0) return origin;
    const std::string_view text(buffer, static_cast<std::size_t>(got));
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string_view::npos ? first : text.find('\n', first + 1);
    if (second == std::string_view::npos) return origin;
    origin.ETag = text.substr(0, first);
    origin.LastModified = text.substr(first + 1, second - first - 1);
    const std::string_view total = text.substr(second + 1);
    std::from_chars(total.data(), total.data() + total.size(), origin.Total);
    return origin;
}

void SaveOrigin(int Fd, const TOrigin& Origin) {
    const std::string text =
        Origin.ETag + "\n" + Origin.LastModified + "\n" + std::to_string(Origin.Total);
    ::fsetxattr(Fd, kOriginAttribute, text.data(), text.size(), 0);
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
    // The body the file's bytes come from.
    TOrigin Origin;

    void Loop();
    void Transfer(const TJob& Job);
    TEnd Try(const TJob& Job, int Fd, std::uint64_t Offset);
    void NoteOrigin(const TTransferSink& Sink, int Fd);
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
    // Whether the reply may fill the file; TooLarge also when its body
    // grows past MaxBytes.
    TRangeVerdict Verdict = TRangeVerdict::Accept;
    bool Whole = false; // an accepted reply with the whole body
    // The validators of this reply, and the whole body's size as the
    // transfer's first reply gave it (0: unknown).
    std::string ETag;
    std::string LastModified;
    std::uint64_t KnownTotal = 0;
    bool Restarted = false;
    int WriteErrno = 0;
    bool Cancelled = false;
    // Where in the file this try's body starts, and the bytes written since.
    std::uint64_t Offset = 0;
    std::uint64_t Written = 0;
    // The size of the whole body when the reply tells it (0: unknown).
    std::uint64_t Expected = 0;
    // The most bytes the file may have (0: no bound).
    std::uint64_t MaxBytes = 0;
    // The longest the transfer may take from Start (0: no bound), and
    // whether it took longer.
    long MaxSeconds = 0;
    Clock::time_point Start;
    bool TimedOut = false;
    std::int64_t LastTotal = 0;
    std::int64_t LastPosition = -1;
    Clock::time_point LastReport;
};

// Whether the reply may fill the file: a success, and for a partial reply
// exactly the rest of the body from where the file ends. A whole body
// (200) for a Range request starts the file over.
bool CheckReply(TTransferSink& Sink) {
    Sink.Checked = true;
    long status = 0;
    curl_easy_getinfo(Sink.Handle, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(Sink.Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    const TRangeDecision decision = DecideRangeReply(status, Sink.ContentRange, length, Sink.Offset,
                                                     Sink.KnownTotal, Sink.MaxBytes);
    Sink.Verdict = decision.Verdict;
    Sink.Expected = decision.Expected;
    // An error page is not a package, nor a body past the bound: stop before
    // reading it.
    if (decision.Verdict != TRangeVerdict::Accept) return false;
    if (decision.StartOver) {
        if (::ftruncate(Sink.Fd, 0) != 0) {
            Sink.WriteErrno = errno;
            return false;
        }
        Sink.Offset = 0;
        Sink.Restarted = true;
    }
    Sink.Whole = status != 206;
    return true;
}

size_t WriteBody(char* Data, size_t Size, size_t Count, void* User) {
    auto* sink = static_cast<TTransferSink*>(User);
    const size_t bytes = Size * Count;
    if (!sink->Checked && !CheckReply(*sink)) return CURL_WRITEFUNC_ERROR;
    if (sink->MaxBytes != 0 && sink->Offset + sink->Written + bytes > sink->MaxBytes) {
        sink->Verdict = TRangeVerdict::TooLarge;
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
        sink->ETag.clear();
        sink->LastModified.clear();
        return bytes;
    }
    // "Name: value" for a name written in any case: the value, blanks cut.
    const auto value = [line](std::string_view Name) -> std::optional<std::string_view> {
        if (line.size() <= Name.size() || line[Name.size()] != ':' ||
            !std::equal(Name.begin(), Name.end(), line.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            }))
            return std::nullopt;
        std::string_view rest = line.substr(Name.size() + 1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        return rest;
    };
    if (const auto range = value("content-range")) sink->ContentRange.assign(*range);
    if (const auto etag = value("etag")) sink->ETag.assign(etag->substr(0, kMaxValidatorBytes));
    if (const auto modified = value("last-modified"))
        sink->LastModified.assign(modified->substr(0, kMaxValidatorBytes));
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
    Origin = have > 0 ? LoadOrigin(file.get()) : TOrigin{};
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
    // A resume asks for the rest of the first reply's body only: a body
    // changed since comes whole (200) and the file starts over.
    std::vector<std::string> headerLines = Job.Options.Headers;
    if (std::string ifRange = Origin.IfRange(); Offset > 0 && !ifRange.empty())
        headerLines.push_back(std::move(ifRange));
    platform::CurlPtr handle = platform::NewCurlHandle();
    platform::CurlListPtr headers;
    if (!handle || !platform::MakeHeaderList(headerLines, headers)) {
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
    sink.KnownTotal = Offset > 0 ? Origin.Total : 0;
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
    if (sink.Checked && sink.Verdict == TRangeVerdict::Accept && sink.WriteErrno == 0)
        NoteOrigin(sink, Fd);
    if (sink.Verdict == TRangeVerdict::TotalChanged) {
        Result.Error = "the package on the server is no longer the one the partial file was "
                       "started from; the transfer starts over";
        Origin = TOrigin{};
        if (::ftruncate(Fd, 0) != 0) {
            Result.Error = SystemError("cannot write", Job.File);
            return TEnd::Fail;
        }
        return TEnd::Resume;
    }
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
    if (sink.Verdict == TRangeVerdict::TooLarge) {
        Result.Error = "the package is larger than its limit of " +
                       std::to_string(Job.Options.MaxBytes) + " bytes";
        return TEnd::Discard;
    }
    if (sink.Verdict == TRangeVerdict::BadRange) {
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
    if (sink.Verdict == TRangeVerdict::Rejected ||
        (code == CURLE_OK && !IsSuccess(status) && status != 0)) {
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
    Result.Error = platform::TransferError(code, error);
    return IsDrop(code) ? TEnd::Resume : TEnd::Fail;
}

// A whole body sets the origin; a partial one fills in what the origin
// does not know yet.
void THTTPClient::TWorker::NoteOrigin(const TTransferSink& Sink, int Fd) {
    TOrigin origin = Origin;
    if (Sink.Whole) {
        origin = TOrigin{Sink.ETag, Sink.LastModified, Sink.Expected};
    } else {
        if (origin.Total == 0) origin.Total = Sink.Expected;
        if (origin.ETag.empty() && origin.LastModified.empty()) {
            origin.ETag = Sink.ETag;
            origin.LastModified = Sink.LastModified;
        }
    }
    if (origin == Origin) return;
    Origin = origin;
    SaveOrigin(Fd, Origin);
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
