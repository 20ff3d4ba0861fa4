#pragma once

// The download client of the run: fetches one update package at a time over
// HTTP into a file on its own worker thread, so the window stays responsive;
// the package is never held in memory.
// Every transfer runs on the worker; its end is reported on the thread that
// created the client (the window's) through exactly one of OnDone and
// OnError, its progress through OnProgress. All public fields belong to that
// thread: the worker keeps its own state and hands results over with the
// events, so the window reads the fields without locks.
//
// A dead server cannot hold a run up: connecting has a time-out and a
// transfer ends when no bytes arrive for LowSpeedSeconds. Destroying the
// client (the window goes on SIGTERM) or Cancel aborts a transfer within
// about a second; a destroyed client delivers nothing more.
//
// A transfer resumes: bytes already in the file (left by an earlier run) are
// taken as the start of the body and only the rest is asked for with a Range
// request, and a transfer that drops is resumed the same way up to Retries
// times after a short pause that grows with each try. A server that answers
// a Range request with the whole body (200) has the file started over; one
// whose Content-Range does not start where the file ends fails the transfer
// and the file is dropped. The bounds of Options hold for the whole file
// across every try.

#include "platform/Http.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace updaterun {

class THTTPClient {
public:
    using TNotifyEvent = std::function<void()>;
    using TProgressEvent = std::function<void(std::int64_t Total, std::int64_t Position)>;
    using TResumeEvent = std::function<void(std::int64_t From)>;

    // The events reach the thread that calls the constructor; it must run a
    // Qt event loop (or process events) for them to arrive.
    THTTPClient();
    // Aborts a running transfer and waits for the worker; no event follows.
    ~THTTPClient();
    THTTPClient(const THTTPClient&) = delete;
    THTTPClient& operator=(const THTTPClient&) = delete;

    // Starts the transfer of URL into File (created mode 0600 when missing;
    // what it holds is resumed after). On success File holds the whole body
    // when OnDone comes. On failure it keeps what arrived for a later
    // transfer to resume, unless nothing did or its bytes cannot be the
    // start of the body (then it is removed). Ignored while Busy. Returns at
    // once. Throws (and stays idle, with no event to follow) when the worker
    // thread cannot be started.
    void Download(const std::string& URL, const std::string& File);
    // Aborts the running transfer, which then ends through OnError.
    void Cancel();

    // Request settings, read when a transfer starts: User-Agent "Mozilla/3.0
    // (compatible)", Accept "text/html, */*", no redirects, TLS verified, a
    // connect time-out and the low-speed abort. MaxBytes bounds the body and
    // TotalTimeoutSeconds the whole transfer (0: no bound); a transfer past
    // either fails with a text that names the bound.
    platform::HttpOptions Options;
    // The receive buffer of the transfer.
    long RecvBufferSize = 65536;
    // How often a dropped transfer is resumed, and the pause before the
    // first resume (the n-th waits n times as long).
    int Retries = 3;
    std::chrono::milliseconds RetryPause{1000};

    // The state of the current or last transfer.
    std::chrono::steady_clock::time_point StartTime;
    bool Succeeded = false;
    bool Busy = false;
    bool Failed = false;
    // The expected size (0 while unknown), the speed in KB/s and the
    // estimated seconds left (-1 while unknown), as of the last progress;
    // the bytes the last resume started after (0: not resumed).
    std::int64_t TotalSize = 0;
    std::int64_t BaseOffset = 0;
    double Speed = 0;
    int SecondsLeft = -1;
    // Why the last transfer failed; empty when it had no address.
    std::string ErrorText;
    std::string URL;
    std::string File;

    TNotifyEvent OnDone;
    TNotifyEvent OnError;
    // Position is the bytes in the file so far, those of a resumed
    // transfer's start included; Total the whole body's size (0: unknown).
    TProgressEvent OnProgress;
    // A transfer resumes after From bytes already in the file.
    TResumeEvent OnResume;

private:
    struct TWorker;
    struct TResult;

    void Deliver(std::uint64_t Serial);
    void Progress(std::uint64_t Serial, std::int64_t Total, std::int64_t Position, double Speed,
                  int SecondsLeft);
    void Resumed(std::uint64_t Serial, std::int64_t From);

    std::uint64_t Serial_ = 0;
    std::unique_ptr<TWorker> Worker_;
};

} // namespace updaterun
