#include "updaterun/ServerProgram.h"

#include "platform/ChildProcess.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <sys/types.h>

namespace updaterun {

bool StartServerProgram(const std::string& ServerExe, const QStringList& Arguments,
                        const std::string& ServerDir, int WaitMs) {
    // The server program runs on long after the run: it gets none of our
    // descriptors (sockets, the log file, lock files, the database client's
    // connections) but its standard streams.
    platform::CloseOnExecAll();
    qint64 pid = 0;
    if (!QProcess::startDetached(QString::fromStdString(ServerExe), Arguments,
                                 QString::fromStdString(ServerDir), &pid))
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
