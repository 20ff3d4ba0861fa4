#pragma once

// Termination requests (SIGTERM, SIGINT, SIGHUP) end the run in an orderly
// way. The handler records the request (platform/Termination.h), which stops
// whatever is busy at its next natural stop even while the event loop does
// not run (a child program, a transfer, a step between two pumps), and wakes
// the event loop through a pipe, which then emits Terminate.

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace startup {

class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TTerminationSignals(QObject* Parent = nullptr);
    ~TTerminationSignals() override; // restores the default handlers

signals:
    void Terminate(int Signal);

private:
    void Wake();

    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace startup
