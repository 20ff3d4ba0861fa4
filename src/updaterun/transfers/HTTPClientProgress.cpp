/*
 * Decides which of curl's frequent progress calls become reports and works out the figures sent
 * with them.
 */
#include "updaterun/transfers/HTTPClientProgress.h"

#include <cmath>

namespace updaterun {

double ElapsedSeconds(std::chrono::steady_clock::time_point Start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

bool TProgressThrottle::Due(std::int64_t Total, std::int64_t Position,
                            std::chrono::steady_clock::time_point Now) {
    // Without this exception the size could wait a whole Interval, or longer while the position
    // stands still.
    const bool begins = Total > 0 && LastTotal == 0; // the size became known
    if (!begins && (Position == LastPosition || Now - LastReport < Interval)) return false;
    LastTotal = Total;
    LastPosition = Position;
    LastReport = Now;
    return true;
}

TTransferRate TransferRate(double Elapsed, std::int64_t Fresh, std::int64_t Total,
                           std::int64_t Position) {
    TTransferRate rate;
    rate.Speed = Elapsed > 0 && Fresh > 0 ? static_cast<double>(Fresh) / 1024 / Elapsed : 0;
    // With 2048000 fresh bytes in 4 seconds the speed is 500; 5120000 bytes still to come are 5000
    // KB and take 10 seconds.
    if (Total > 0 && rate.Speed > 0)
        rate.SecondsLeft =
            static_cast<int>(std::trunc(static_cast<double>(Total - Position) / 1024 / rate.Speed));
    return rate;
}

} // namespace updaterun
