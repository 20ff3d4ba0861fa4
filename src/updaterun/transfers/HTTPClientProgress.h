#pragma once

// The progress of a download: when the worker reports it, and the speed and
// the time left that go with each report.

#include <chrono>
#include <cstdint>

namespace updaterun {

// Seconds since Start, with milliseconds.
double ElapsedSeconds(std::chrono::steady_clock::time_point Start);

// Spaces the reports of one try of a transfer: a report as soon as the size
// of the body becomes known, else one when the position moved and Interval
// has passed since the last.
struct TProgressThrottle {
    static constexpr auto Interval = std::chrono::milliseconds(100);

    std::int64_t LastTotal = 0;
    std::int64_t LastPosition = -1;
    std::chrono::steady_clock::time_point LastReport;

    // Whether Total and Position are to be reported at Now; when they are,
    // they become the last report.
    bool Due(std::int64_t Total, std::int64_t Position, std::chrono::steady_clock::time_point Now);
};

struct TTransferRate {
    double Speed = 0;     // KB per second
    int SecondsLeft = -1; // -1: unknown
};

// The speed of Fresh bytes in Elapsed seconds, and the seconds the rest of
// Total from Position takes at that speed (Total 0: unknown).
TTransferRate TransferRate(double Elapsed, std::int64_t Fresh, std::int64_t Total,
                           std::int64_t Position);

} // namespace updaterun
