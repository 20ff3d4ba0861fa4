#include "updaterun/HTTPClient.h"

#include "platform/CurlHandle.h"
#include "platform/Termination.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>

#include <sys/mman.h>

namespace updaterun {

namespace {

using Clock = std::chrono::steady_clock;

// How often the worker reports progress while bytes arrive.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// Seconds past a transfer's own time bound after which curl ends it, should
// the transfer's progress calls stop coming.
constexpr long kTimeoutBackstopSeconds = 5;

// The largest announced size reserved up front.
constexpr curl_off_t kMaxReserve = curl_off_t{1} << 30;

bool IsSuccess(long Status) {
    return Status >= 200 && Status < 300;
}

// Seconds since Start, with milliseconds.
double ElapsedSeconds(Clock::time_point Start) {
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

} // namespace

// What the worker tells the window when a transfer ends.
struct THTTPClient::TResult {
    bool Ok = false;
    std::string Error;
    std::string Body;
};

// The worker thread and what it shares with the window's thread. The window
// hands a job over under the mutex; the worker hands the result back through
// a queued call on Context, which lives on the window's thread. Destroying
// Context drops calls not yet delivered.
struct THTTPClient::TWorker {
    struct TJob {
        std::uint64_t Serial = 0;
        std::string Url;
        platform::HttpOptions Options;
        long BufferSize = 0;
        Clock::time_point Start;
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

    void Loop();
    void Transfer(const TJob& Job);
    void PostProgress(const TJob& Job, std::int64_t Total, std::int64_t Position);
};

namespace {

// The state of one running transfer, for curl's callbacks.
struct TTransferSink {
    CURL* Handle = nullptr;
    std::string* Body = nullptr;
    std::atomic<bool>* Abort = nullptr;
    std::function<void(std::int64_t Total, std::int64_t Position)> Report;
    std::string StatusLine;
    bool Checked = false;
    bool Rejected = false; // the reply's status is not a success
    bool OutOfMemory = false;
    bool Cancelled = false;
    // The most bytes the body may have (0: no bound), and whether it had more.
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

// Asks for large pages under the body's storage: a package is written once
// from start to end, and faulting it in 4 KB at a time costs more than the
// transfer itself on some machines. Only advice; the memory stays the
// allocator's.
void AdviseLargePages(std::string& Body) {
    constexpr std::uintptr_t kLarge = 2 * 1024 * 1024;
    const auto begin = reinterpret_cast<std::uintptr_t>(Body.data());
    const std::uintptr_t end = begin + Body.capacity();
    const std::uintptr_t first = (begin + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t last = end & ~(kLarge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

size_t WriteBody(char* Data, size_t Size, size_t Count, void* User) {
    auto* sink = static_cast<TTransferSink*>(User);
    const size_t bytes = Size * Count;
    if (!sink->Checked) {
        sink->Checked = true;
        long status = 0;
        curl_easy_getinfo(sink->Handle, CURLINFO_RESPONSE_CODE, &status);
        if (!IsSuccess(status)) {
            // An error page is not a package: stop before reading it.
            sink->Rejected = true;
            return CURL_WRITEFUNC_ERROR;
        }
        // The announced size is taken in one piece, so the body is never
        // moved while it grows; a size past any package is not trusted, and
        // one past the bound is refused before its first byte is kept.
        curl_off_t length = -1;
        curl_easy_getinfo(sink->Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (sink->MaxBytes != 0 && length > 0 &&
            static_cast<std::uint64_t>(length) > sink->MaxBytes) {
            sink->TooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        if (length > 0 && length <= kMaxReserve) {
            try {
                sink->Body->reserve(static_cast<size_t>(length));
                AdviseLargePages(*sink->Body);
            } catch (const std::exception&) {
                // Too large to take at once: the body grows as bytes come.
            }
        }
    }
    if (sink->MaxBytes != 0 && sink->Body->size() + bytes > sink->MaxBytes) {
        sink->TooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    try {
        const char* before = sink->Body->data();
        sink->Body->append(Data, bytes);
        if (sink->Body->data() != before) AdviseLargePages(*sink->Body);
    } catch (const std::bad_alloc&) {
        sink->OutOfMemory = true;
        return CURL_WRITEFUNC_ERROR;
    } catch (const std::length_error&) {
        sink->OutOfMemory = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return bytes;
}

// Keeps the last status line of the reply ("HTTP/1.1 404 Not Found").
size_t ReadHeader(char* Data, size_t Size, size_t Count, void* User) {
    auto* sink = static_cast<TTransferSink*>(User);
    const size_t bytes = Size * Count;
    std::string_view line(Data, bytes);
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
            line.remove_suffix(1);
        sink->StatusLine.assign(line);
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
    const auto now = Clock::now();
    const bool begins = Total > 0 && sink->LastTotal == 0; // the size became known
    if (begins || (Now != sink->LastPosition && now - sink->LastReport >= kProgressInterval)) {
        sink->LastTotal = Total;
        sink->LastPosition = Now;
        sink->LastReport = now;
        sink->Report(Total, Now);
    }
    return 0;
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
    const double speed = elapsed > 0 ? static_cast<double>(Position) / 1024 / elapsed : 0;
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

void THTTPClient::TWorker::Transfer(const TJob& Job) {
    Result = TResult{};
    // No address: a failure without a message.
    if (Job.Url.empty()) return;
    platform::CurlPtr handle = platform::NewCurlHandle();
    platform::CurlListPtr headers;
    if (!handle || !platform::MakeHeaderList(Job.Options.Headers, headers)) {
        Result.Error = "cannot start an HTTP transfer";
        return;
    }
    CURL* curl = handle.get();
    char error[CURL_ERROR_SIZE];
    platform::SetTransferOptions(curl, Job.Url, Job.Options, headers.get(), error);
    TTransferSink sink;
    sink.Handle = curl;
    sink.Body = &Result.Body;
    sink.Abort = &Abort;
    sink.MaxBytes = Job.Options.MaxBytes;
    // The time bound is kept here rather than by curl, so that its end is
    // told apart from curl's other time-outs; curl's own bound stays as a
    // backstop a little later.
    sink.MaxSeconds = Job.Options.TotalTimeoutSeconds;
    sink.Start = Job.Start;
    if (sink.MaxSeconds > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, sink.MaxSeconds + kTimeoutBackstopSeconds);
    sink.LastReport = Job.Start;
    sink.Report = [this, &Job](std::int64_t Total, std::int64_t Position) {
        PostProgress(Job, Total, Position);
    };
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, Job.BufferSize);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, TransferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_OK && IsSuccess(status)) {
        const auto size = static_cast<std::int64_t>(Result.Body.size());
        if (size != sink.LastPosition) PostProgress(Job, std::max(sink.LastTotal, size), size);
        Result.Ok = true;
        return;
    }
    std::string body;
    Result.Body.swap(body); // a failed transfer keeps nothing
    if (sink.Rejected || (code == CURLE_OK && status != 0)) {
        Result.Error =
            !sink.StatusLine.empty() ? sink.StatusLine : "HTTP status " + std::to_string(status);
    } else if (sink.Cancelled) {
        Result.Error = "the download was cancelled";
    } else if (sink.TooLarge) {
        Result.Error = "the package is larger than its limit of " +
                       std::to_string(Job.Options.MaxBytes) + " bytes";
    } else if (sink.TimedOut) {
        Result.Error = "the package did not arrive within its limit of " +
                       std::to_string(Job.Options.TotalTimeoutSeconds) + " seconds";
    } else if (sink.OutOfMemory) {
        Result.Error = "out of memory for the download";
    } else {
        Result.Error = error[0] ? error : curl_easy_strerror(code);
    }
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

void THTTPClient::Download(const std::string& URL, std::string& Target) {
    if (Busy) return;
    this->URL = URL;
    Target_ = &Target;
    Busy = true;
    Succeeded = false;
    Failed = false;
    ErrorText.clear();
    TotalSize = 0;
    Speed = 0;
    SecondsLeft = -1;
    StartTime = Clock::now();
    {
        std::lock_guard lock(Worker_->Mutex);
        Worker_->Job = {++Serial_, URL, Options, RecvBufferSize, StartTime};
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
            Target_ = nullptr;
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
    if (OnProgress) OnProgress(TotalSize, BaseOffset + Position);
}

void THTTPClient::Deliver(std::uint64_t Serial) {
    if (!Busy || Serial != Serial_) return;
    TResult& result = Worker_->Result;
    Busy = false;
    Succeeded = result.Ok;
    if (Succeeded) {
        *Target_ = std::move(result.Body);
        result.Body = std::string();
        if (OnDone) OnDone();
        return;
    }
    ErrorText = std::move(result.Error);
    Failed = true;
    if (OnError) OnError();
    Failed = false;
}

} // namespace updaterun
