#pragma once

// The process's termination request (SIGTERM, SIGINT or SIGHUP, as a service
// manager or a terminal sends it). The signal handler only records it here;
// every long piece of work looks at it at its natural stops and ends as a
// failure: a transfer aborts, a child program is killed, the message pump of
// a step throws TerminationError. The run then goes through its error and
// finish steps as after any other failure.

#include <stdexcept>

namespace platform {

// What a piece of work throws when it stops for a termination request.
class TerminationError : public std::runtime_error {
public:
    TerminationError();
};

// Makes the wake-up descriptor; called once before the signal handlers are
// installed (TerminationWakeFd stays -1 without it).
void PrepareTermination();

// Records the request of Signal and wakes whoever waits on TerminationWakeFd.
// Safe in a signal handler.
void RequestTermination(int Signal) noexcept;

bool TerminationRequested() noexcept;
// The signal of the request; 0 when there was none.
int TerminationSignal() noexcept;

// A descriptor that becomes readable once termination is requested and
// stays readable (for poll; never read from it). -1 before PrepareTermination.
int TerminationWakeFd() noexcept;

// Throws TerminationError when termination was requested.
void ThrowIfTerminating();

} // namespace platform
