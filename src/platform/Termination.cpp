/*
 * Records the first termination signal in an atomic and signals waiting code through a byte left
 * unread in a pipe. PrepareTermination makes the pipe, RequestTermination writes to it, and the
 * remaining functions only read the shared state.
 */
#include "platform/Termination.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<int> gSignal{0};
// The wake-up pipe; its write end is written once, its read end never read.
std::atomic<int> gWakeRead{-1};
std::atomic<int> gWakeWrite{-1};

static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

} // namespace

TerminationError::TerminationError()
    : std::runtime_error("the run was ended by a termination request") {}

void PrepareTermination() {
    static std::once_flag once;
    std::call_once(once, [] {
        int fds[2];
        // If the pipe cannot be made, both descriptors stay -1 and requests are still recorded.
        // O_NONBLOCK keeps the write in the signal handler from blocking.
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
        gWakeWrite = fds[1];
        gWakeRead = fds[0];
    });
}

void RequestTermination(int Signal) noexcept {
    int expected = 0;
    // Only the change from 0 succeeds, so a SIGINT after a SIGTERM neither replaces the recorded
    // signal nor writes a second byte.
    if (!gSignal.compare_exchange_strong(expected, Signal)) return; // already requested
    const int fd = gWakeWrite.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
}

bool TerminationRequested() noexcept {
    return gSignal.load() != 0;
}

int TerminationSignal() noexcept {
    return gSignal.load();
}

int TerminationWakeFd() noexcept {
    return gWakeRead.load();
}

void ThrowIfTerminating() {
    if (TerminationRequested()) throw TerminationError();
}

} // namespace platform
