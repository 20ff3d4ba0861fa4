/*
 * Turns a call on the window's thread into a job for the worker, and the worker's results back
 * into field changes and events. Download copies the settings into the worker's Job under its
 * Mutex, and the worker answers with queued calls of Resumed, Progress and finally Deliver. Those
 * run on the window's thread, carry the job's serial number and are dropped when Busy is off or
 * the number is not the current one.
 */
#include "updaterun/transfers/HTTPClient.h"

#include "updaterun/transfers/HTTPClientWorker.h"

#include <mutex>
#include <thread>

namespace updaterun {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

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
            // Abort ends a running transfer or pause; Quit alone would be seen only after the job
            // had finished.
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
        // The settings are copied, so changing the fields during a transfer affects only the next
        // one.
        Worker_->Job = {++Serial_,      URL,     File,       Options,
                        RecvBufferSize, Retries, RetryPause, StartTime};
        Worker_->HasJob = true;
        // A Cancel leaves Abort set after its transfer has ended; left standing, it would end this
        // one at once.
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
    // The worker filled Result before it queued this call and leaves it alone until the next
    // Download. Busy goes off before the handlers, so that one of them can start the next
    // transfer.
    Busy = false;
    Succeeded = result.Ok;
    if (Succeeded) {
        if (OnDone) OnDone();
        return;
    }
    ErrorText = std::move(result.Error);
    Failed = true;
    if (OnError) OnError();
    // Failed is on only while OnError runs.
    Failed = false;
}

} // namespace updaterun
