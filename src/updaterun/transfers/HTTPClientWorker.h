#pragma once

// The download client's worker thread: it takes one transfer at a time from
// the client, runs its tries (a dropped transfer resumes after a pause) and
// hands progress, resumes and the end back to the client's thread.

#include "updaterun/transfers/HTTPClient.h"
#include "updaterun/transfers/HTTPClientOrigin.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace updaterun {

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
        std::chrono::steady_clock::time_point Start;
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
    void NoteOrigin(const TOrigin& Reply, bool Whole, int Fd);
    bool Pause(std::chrono::milliseconds Length);
    void PostProgress(const TJob& Job, std::int64_t Total, std::int64_t Position);
    void PostResume(const TJob& Job, std::int64_t From);
};

} // namespace updaterun
