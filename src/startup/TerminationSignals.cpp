/*
 * Brings a process signal into the event loop: OnSignal writes its number as one byte to a pipe,
 * the notifier sees the read end become readable, and Wake emits Terminate once per byte. The pipe
 * outlives the object and is reused by a later one.
 */
#include "startup/TerminationSignals.h"

#include "platform/Termination.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace startup {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe of the process; the handler only writes the signal number to it.
int gPipe[2] = {-1, -1};

extern "C" void OnSignal(int signal) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    platform::RequestTermination(signal);
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TTerminationSignals::TTerminationSignals(QObject* Parent) : QObject(Parent) {
    platform::PrepareTermination();
    // Non-blocking, so a full pipe cannot hang the handler and Wake's loop ends once the pipe is
    // empty.
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TTerminationSignals::Wake);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TTerminationSignals::~TTerminationSignals() {
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
}

void TTerminationSignals::Wake() {
    unsigned char byte = 0;
    while (::read(gPipe[0], &byte, 1) == 1)
        emit Terminate(byte);
}

} // namespace startup
