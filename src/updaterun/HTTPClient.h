#pragma once

// The download client of the run: fetches one update package at a time over
// HTTP into memory on its own worker thread, so the window stays responsive.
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

    // The events reach the thread that calls the constructor; it must run a
    // Qt event loop (or process events) for them to arrive.
    THTTPClient();
    // Aborts a running transfer and waits for the worker; no event follows.
    ~THTTPClient();
    THTTPClient(const THTTPClient&) = delete;
    THTTPClient& operator=(const THTTPClient&) = delete;

    // Starts the transfer of URL; on success the body is moved into Target
    // just before OnDone (Target must live until then; it is left alone on
    // failure). Ignored while Busy. Returns at once. Throws (and stays idle,
    // with no event to follow) when the worker thread cannot be started.
    void Download(const std::string& URL, std::string& Target);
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

    // The state of the current or last transfer.
    std::chrono::steady_clock::time_point StartTime;
    bool Succeeded = false;
    bool Busy = false;
    bool Failed = false;
    // The expected size (0 while unknown), the speed in KB/s and the
    // estimated seconds left (-1 while unknown), as of the last progress.
    std::int64_t TotalSize = 0;
    std::int64_t BaseOffset = 0;
    double Speed = 0;
    int SecondsLeft = -1;
    // Why the last transfer failed; empty when it had no address.
    std::string ErrorText;
    std::string URL;

    TNotifyEvent OnDone;
    TNotifyEvent OnError;
    // Position is BaseOffset plus the bytes received so far.
    TProgressEvent OnProgress;

private:
    struct TWorker;
    struct TResult;

    void Deliver(std::uint64_t Serial);
    void Progress(std::uint64_t Serial, std::int64_t Total, std::int64_t Position, double Speed,
                  int SecondsLeft);

    std::string* Target_ = nullptr;
    std::uint64_t Serial_ = 0;
    std::unique_ptr<TWorker> Worker_;
};

} // namespace updaterun
