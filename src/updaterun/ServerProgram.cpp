#include "updaterun/ServerProgram.h"

#include "platform/ChildProcess.h"
#include "support/StringFuncs.h"
#include "updaterun/RunHost.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <fmt/format.h>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

namespace updaterun {

namespace {

// Under systemd a process the run starts belongs to the run's unit: systemd
// ends it together with the unit (a oneshot service ends when renoval does)
// and it shares the unit's private /tmp. The server program runs on after
// the run, so under systemd its start goes through systemd-run, as a
// transient unit of its own. A service's processes carry INVOCATION_ID.
std::string SystemdRun() {
    const char* invocation = std::getenv("INVOCATION_ID");
    if (!invocation || !*invocation) return {};
    return platform::FindProgram("systemd-run");
}

// How long the server program's "quit" request may take before the run goes
// on; a request that takes longer is left running.
constexpr int kQuitWaitMs = 5000;
// How long a stopped unit may stay "deactivating" after systemctl has
// returned; systemd's own stop timeout is 90 s.
constexpr int kUnitStopWaitMs = 120000;

// systemctl with Args and the unit's name as its last argument, run to its
// end; its exit status and standard output.
struct TSystemctl {
    int ExitCode = -1;
    std::string Output;
    std::string Error;
};

TSystemctl Systemctl(std::vector<std::string> Args, const std::string& Unit) {
    const std::string program = platform::FindProgram("systemctl");
    if (program.empty()) return {-1, {}, "systemctl is not installed"};
    Args.insert(Args.begin(), "systemctl");
    Args.push_back("--");
    Args.push_back(Unit);
    TSystemctl result;
    platform::ChildProcess child;
    const auto ran = child.Run(program, Args, {}, {},
                               [&result](std::string_view Chunk) { result.Output += Chunk; });
    if (ran.StartError != 0) return {-1, {}, "systemctl cannot be started"};
    result.ExitCode = ran.ExitCode;
    result.Output = support::Trimmed(result.Output);
    result.Error = support::Trimmed(ran.Error);
    return result;
}

// Whether systemctl says the unit is running or on its way there or out.
bool UnitBusy(const std::string& Unit) {
    const std::string state = Systemctl({"is-active"}, Unit).Output;
    return state == "active" || state == "activating" || state == "deactivating" ||
           state == "reloading";
}

} // namespace

void StopServerProgram(TRunHost& Host) {
    const TRunState& run = Host.Run();
    const std::string& unit = run.Settings.ServerUnit;
    if (unit.empty()) {
        StartServerProgram(run.ServerExe, {"quit"}, run.ServerDir, kQuitWaitMs);
        return;
    }
    Host.AddLog(fmt::format("Спиране на услугата на сървъра {}", unit), true);
    const TSystemctl stop = Systemctl({"stop"}, unit);
    if (stop.ExitCode != 0)
        throw std::runtime_error(fmt::format("systemctl stop {} failed: {}", unit,
                                             stop.Error.empty() ? "no reason given" : stop.Error));
    // systemctl waits for the stop job; a unit whose processes are still
    // going (another job, a slow stop) is waited for, within bounds.
    const QDeadlineTimer deadline(kUnitStopWaitMs);
    while (UnitBusy(unit)) {
        if (deadline.hasExpired())
            throw std::runtime_error(
                fmt::format("the server program's unit {} has not stopped", unit));
        Host.ProcessMessages();
        QThread::msleep(200);
    }
}

void RestartServerProgram(TRunHost& Host) {
    TRunState& run = Host.Run();
    if (run.ServerExe.empty() || run.ServerStarted) return;
    run.ServerStarted = true;
    const std::string& unit = run.Settings.ServerUnit;
    if (unit.empty()) {
        if (!StartServerProgram(run.ServerExe, {"start", "min"}, run.ServerDir))
            Host.AddLog(fmt::format("Сървърът {} не може да бъде стартиран", run.ServerExe), true);
        return;
    }
    const TSystemctl start = Systemctl({"start"}, unit);
    if (start.ExitCode != 0)
        Host.AddLog(
            fmt::format("Услугата на сървъра {} не може да бъде стартирана: {}", unit, start.Error),
            true);
    else
        Host.AddLog(fmt::format("Услугата на сървъра {} е стартирана", unit), true);
}

bool StartServerProgram(const std::string& ServerExe, const QStringList& Arguments,
                        const std::string& ServerDir, int WaitMs) {
    // The server program runs on long after the run: it gets none of our
    // descriptors (sockets, the log file, lock files, the database client's
    // connections) but its standard streams.
    platform::CloseOnExecAll();
    QString program = QString::fromStdString(ServerExe);
    QStringList arguments = Arguments;
    // A start that is waited for ("quit") ends within the run.
    if (const std::string systemdRun = WaitMs > 0 ? std::string() : SystemdRun();
        !systemdRun.empty()) {
        arguments = QStringList{"--quiet",
                                "--collect",
                                "--description=Server program, started by renoval",
                                "--working-directory=" + QString::fromStdString(ServerDir),
                                "--",
                                program} +
                    Arguments;
        program = QString::fromStdString(systemdRun);
    }
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, QString::fromStdString(ServerDir), &pid))
        return false;
    // The detached child belongs to init: it is gone once its pid is.
    const QDeadlineTimer deadline(WaitMs);
    while (WaitMs > 0 && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0 &&
           !deadline.hasExpired())
        QThread::msleep(10);
    return true;
}

} // namespace updaterun
