#include "updaterun/ServerProgram.h"

#include <QProcess>

namespace updaterun {

bool StartServerProgram(const std::string& ServerExe, const QStringList& Arguments,
                        const std::string& ServerDir) {
    return QProcess::startDetached(QString::fromStdString(ServerExe), Arguments,
                                   QString::fromStdString(ServerDir));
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
