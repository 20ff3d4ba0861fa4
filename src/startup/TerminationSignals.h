#pragma once

// Ends the program in an orderly way on SIGTERM, SIGINT and SIGHUP: the
// signal only wakes the event loop (through a pipe), which then quits, so the
// window is destroyed and the instance record released as on a normal end.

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
