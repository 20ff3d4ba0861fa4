#include "updaterun/ServerProgram.h"

#include "platform/ChildProcess.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <sys/types.h>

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

} // namespace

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

std::string ChangeFileExt(const std::string& Path, const std::string& Ext) {
    const size_t slash = Path.find_last_of('/');
    const size_t dot = Path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return Path.substr(0, dot) + Ext;
    return Path + Ext;
}

std::string IncludeTrailingSlash(const std::string& Path) {
    return Path.empty() || Path.back() == '/' ? Path : Path + "/";
}

} // namespace updaterun
