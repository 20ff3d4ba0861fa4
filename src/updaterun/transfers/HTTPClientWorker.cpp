/*
 * Runs downloads on the worker thread, one job at a time. Loop sleeps until there is a job or Quit
 * is set, hands the job to Transfer and queues Deliver when it returns. Transfer opens and locks
 * the file and calls Try until the body is complete, a failure is final or the retries are used
 * up. Try runs one curl request and maps its outcome to a TEnd, which decides whether the file is
 * kept, removed or resumed. Between tries the file's length and Origin tell where and from which
 * body to go on.
 */
#include "updaterun/transfers/HTTPClientWorker.h"

#include "platform/CurlHandle.h"
#include "platform/FileDescriptor.h"
#include "platform/Termination.h"
#include "updaterun/transfers/HTTPClientProgress.h"
#include "updaterun/transfers/HTTPClientSink.h"

#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updaterun {

namespace {

using Clock = std::chrono::steady_clock;

// Seconds past a transfer's own time bound after which curl ends it, should
// the transfer's progress calls stop coming.
constexpr long kTimeoutBackstopSeconds = 5;

bool IsSuccess(long Status) {
    return Status >= 200 && Status < 300;
}

std::uint64_t FileSize(int Fd) {
    struct stat st {};
    return ::fstat(Fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Reads errno, so nothing that may change it can come between the failed call and this one.
std::string SystemError(const std::string& What, const std::string& File) {
    return What + " " + File + ": " + std::strerror(errno);
}

// The failures of curl that mean the connection went away mid-transfer.
bool IsDrop(CURLcode Code) {
    switch (Code) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    // curl gives this code for a connect that takes too long and for a transfer below its
    // low-speed limit, so both are retried.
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
            // Quit goes first, so a job still waiting when the client is destroyed is never
            // started.
            if (Quit) return;
            job = std::move(Job);
            HasJob = false;
        }
        Transfer(job);
        THTTPClient* client = Client;
        const std::uint64_t serial = job.Serial;
        // Queued calls run in the order they were posted, so Deliver comes after the progress of
        // the same job. The lambda holds copies because job may be gone by then.
        QMetaObject::invokeMethod(
            &Context, [client, serial] { client->Deliver(serial); }, Qt::QueuedConnection);
    }
}

// Bytes the file held before this job are taken off the speed: at position 900 with FirstOffset
// 600, only 300 count.
void THTTPClient::TWorker::PostProgress(const TJob& Job, std::int64_t Total,
                                        std::int64_t Position) {
    // KB per second since the start, and the seconds the rest takes at that speed.
    const TTransferRate rate =
        TransferRate(ElapsedSeconds(Job.Start), Position - static_cast<std::int64_t>(FirstOffset),
                     Total, Position);
    THTTPClient* client = Client;
    const std::uint64_t serial = Job.Serial;
    QMetaObject::invokeMethod(
        &Context,
        [client, serial, Total, Position, rate] {
            client->Progress(serial, Total, Position, rate.Speed, rate.SecondsLeft);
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
        // Sleeping in slices of at most 50 milliseconds lets an abort end even a long pause
        // quickly.
        if (Abort.load() || platform::TerminationRequested()) return false;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(std::chrono::milliseconds(50), end - Clock::now()));
    }
    // An abort during the last slice, or with a Length of 0, is seen only here.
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
        // LOCK_NB fails at once where a blocking lock would hold the worker out of reach of
        // Cancel. The file is left in place for the process that holds the lock.
        Result.Error = "another process is writing " + Job.File;
        return;
    }
    struct stat st {};
    // open can also succeed on a FIFO or a device, where size, truncation and positioned writes do
    // not work as the rest needs.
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
    // Retries counts the tries after the first: 3 allows four, with pauses of 1, 2 and 3 times
    // RetryPause between them.
    for (int attempt = 0;; ++attempt) {
        if (have > 0) PostResume(Job, static_cast<std::int64_t>(have));
        const TEnd end = Try(Job, file.get(), have);
        if (end == TEnd::Done) {
            Result.Ok = true;
            return;
        }
        // Taken from the file, because a try may have cut it to nothing as well as added to it.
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
    // Earlier tries and pauses count, since Start is the job's; a retry that comes too late ends
    // here without a request.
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
    // A try from position 0 may meet a body of another size, so a total from earlier tries is not
    // passed on.
    sink.KnownTotal = Offset > 0 ? Origin.Total : 0;
    sink.MaxBytes = Job.Options.MaxBytes;
    // The time bound is kept here rather than by curl, so that its end is
    // told apart from curl's other time-outs; curl's own bound stays as a
    // backstop a little later.
    sink.MaxSeconds = Job.Options.TotalTimeoutSeconds;
    sink.Start = Job.Start;
    if (sink.MaxSeconds > 0) {
        // With a limit of 600 seconds and 590.4 gone, left is 10 and curl itself stops after 15.
        const auto left = sink.MaxSeconds - static_cast<long>(ElapsedSeconds(Job.Start));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, std::max(left, 1L) + kTimeoutBackstopSeconds);
    }
    sink.Progress.LastReport = Clock::now();
    sink.Report = [this, &Job](std::int64_t Total, std::int64_t Position) {
        PostProgress(Job, Total, Position);
    };
    const std::string range = std::to_string(Offset) + "-";
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    if (Offset > 0) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, Job.BufferSize);
    sink.Attach();

    // Blocks until the try is over. The sink's callbacks run inside it on this thread, so Abort is
    // the only sink state shared with the window.
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A reply without a body never reached the write callback.
    if (code == CURLE_OK && !sink.Checked && !sink.CheckReply()) code = CURLE_WRITE_ERROR;
    // An error page can have validators too, so only an accepted reply counts. This also runs
    // after a drop, so that the next try can name the body it continues.
    if (sink.Checked && sink.Verdict == TRangeVerdict::Accept && sink.WriteErrno == 0)
        NoteOrigin(TOrigin{sink.ETag, sink.LastModified, sink.Expected}, sink.Whole, Fd);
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
    // Counts from sink.Offset, which CheckReply sets to 0 when the file starts over; the Offset
    // argument would then be wrong.
    const std::uint64_t size = sink.Offset + sink.Written;
    if (code == CURLE_OK && IsSuccess(status) && (sink.Expected == 0 || size == sink.Expected)) {
        const auto position = static_cast<std::int64_t>(size);
        // The throttle may have held back the last bytes. This report brings the position to the
        // end, and the size stands in for a total never told.
        if (position != sink.Progress.LastPosition)
            PostProgress(Job, std::max(sink.Progress.LastTotal, position), position);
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
        // Discard removes the file, so no later run resumes from bytes that belong to a body past
        // the bound.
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
    // curl saw no error but the size misses Expected, say 700 of 1000 bytes; the next try then
    // asks from byte 700 on.
    if (code == CURLE_OK) {
        Result.Error = "the transfer ended after " + std::to_string(size) + " of " +
                       std::to_string(sink.Expected) + " bytes";
        return TEnd::Resume;
    }
    Result.Error = platform::TransferError(code, error);
    // A drop is tried again; other failures, such as an unknown host, end the job and leave the
    // bytes received so far.
    return IsDrop(code) ? TEnd::Resume : TEnd::Fail;
}

// Keeps the origin with the file when the reply changed it.
void THTTPClient::TWorker::NoteOrigin(const TOrigin& Reply, bool Whole, int Fd) {
    const TOrigin origin = MergeOrigin(Origin, Reply, Whole);
    // A reply that adds nothing new leaves the attribute unwritten.
    if (origin == Origin) return;
    Origin = origin;
    SaveOrigin(Fd, Origin);
}

} // namespace updaterun
