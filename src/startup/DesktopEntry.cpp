#include "startup/DesktopEntry.h"

#include "platform/IniFile.h"
#include "startup/Registration.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace startup {

namespace {

std::string EnvDir(const char* name, const char* homeRelative) {
    const char* value = std::getenv(name);
    if (value && *value == '/') return value;
    return QDir::homePath().toStdString() + "/" + homeRelative;
}

std::string MimePackage() {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"") +
           kUpdateFileMimeType + "\">\n    <comment>" + kUpdateFileDescription +
           "</comment>\n    <glob pattern=\"*" + kUpdateFileExt +
           "\"/>\n  </mime-type>\n</mime-info>\n";
}

// Whether a folder of Path's chain may be trusted: this user's or root's,
// and nobody else may write to it (a sticky folder such as /tmp aside).
bool TrustedLink(const struct stat& St) {
    if (St.st_uid != 0 && St.st_uid != ::geteuid()) return false;
    return (St.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (St.st_mode & S_ISVTX) != 0;
}

// Makes Dir (and what is missing of its parents, mode 0755) when every
// folder it lies in is trusted; false otherwise, with nothing made. Root
// started with another user's HOME (sudo -E) thus never writes into that
// user's folders, where links of the user's could lead it anywhere.
bool TrustedFolder(const std::string& Dir) {
    std::filesystem::path path = std::filesystem::path(Dir).lexically_normal();
    if (!path.is_absolute()) return false;
    std::vector<std::filesystem::path> missing;
    struct stat st {};
    while (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT || !path.has_relative_path()) return false;
        missing.push_back(path);
        path = path.parent_path();
    }
    // The existing part, links resolved: every folder on the way trusted.
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    if (ec) return false;
    std::filesystem::path walked = "/";
    if (::stat("/", &st) != 0 || !TrustedLink(st)) return false;
    for (const auto& part : real.relative_path()) {
        walked /= part;
        if (::lstat(walked.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !TrustedLink(st))
            return false;
    }
    // The folder that is written must be this user's alone.
    if (missing.empty() && (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))))
        return false;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (::lstat(it->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            return false;
    }
    return true;
}

bool SaveText(const QString& path, const std::string& text) {
    if (!TrustedFolder(QFileInfo(path).absolutePath().toStdString())) return false;
    // A new file beside the old one, renamed over it: a link in its place is
    // replaced, never followed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(text.data(), static_cast<qint64>(text.size()));
    return file.commit();
}

bool SaveIni(const std::string& path, const platform::IniFile& ini) {
    if (!TrustedFolder(QFileInfo(QString::fromStdString(path)).absolutePath().toStdString()))
        return false;
    return ini.Save(path, 0644);
}

// Runs a cache tool of the desktop when it is installed; its outcome does not
// matter to the association itself.
void RunTool(const char* tool, const std::string& dir) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) return;
    QProcess process;
    process.start(program, {QString::fromStdString(dir)});
    if (process.waitForStarted(5000) && !process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
    }
}

} // namespace

DesktopPaths UserDesktopPaths() {
    return {EnvDir("XDG_DATA_HOME", ".local/share"), EnvDir("XDG_CONFIG_HOME", ".config")};
}

DesktopPaths SystemDesktopPaths() {
    return {"/usr/local/share", "/etc/xdg"};
}

std::optional<std::string> DesktopExecLine(const std::string& ExePath) {
    std::string quoted = "\"";
    for (char c : ExePath) {
        if (c == '\n' || c == '\r') return std::nullopt;
        // Inside a quoted argument these four take a backslash.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += "\" %f";
    // The value itself is a desktop entry string, whose escape character is
    // the backslash as well.
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

bool WriteDesktopAssociation(const std::string& ExePath, const DesktopPaths& Paths) {
    const std::optional<std::string> exec = DesktopExecLine(ExePath);
    if (!exec) return false;
    const std::string mimeDir = Paths.DataDir + "/mime";
    const std::string appDir = Paths.DataDir + "/applications";
    bool ok = SaveText(QString::fromStdString(mimeDir + "/packages/" + kMimePackageFileName),
                       MimePackage());

    platform::IniFile entry;
    const char* group = "Desktop Entry";
    entry.Write(group, "Type", "Application");
    entry.Write(group, "Name", "VX Renoval");
    entry.Write(group, "Comment", kUpdateFileDescription);
    entry.Write(group, "Exec", *exec);
    entry.Write(group, "MimeType", std::string(kUpdateFileMimeType) + ";");
    entry.Write(group, "Terminal", "false");
    entry.Write(group, "NoDisplay", "true");
    ok = SaveIni(appDir + "/" + kDesktopFileName, entry) && ok;

    // The entry becomes the default application of the type; the other
    // associations of the list stay as they are.
    const std::string listPath = Paths.ConfigDir + "/mimeapps.list";
    platform::IniFile list;
    // The list is read only as a file of this user's own in a trusted
    // folder: a link could have a root-only file copied where others read it.
    struct stat st {};
    const bool exists = ::lstat(listPath.c_str(), &st) == 0;
    const bool own = exists && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    if (!TrustedFolder(Paths.ConfigDir)) {
        ok = false;
    } else if (!exists || (own && list.Load(listPath))) {
        list.Write("Default Applications", kUpdateFileMimeType, kDesktopFileName);
        ok = SaveIni(listPath, list) && ok;
    } else {
        ok = false; // never replace a list that cannot be read
    }

    RunTool("update-mime-database", mimeDir);
    RunTool("update-desktop-database", appDir);
    return ok;
}

bool WriteDesktopAssociation(const std::string& ExePath, bool SystemWide) {
    return WriteDesktopAssociation(ExePath, SystemWide ? SystemDesktopPaths() : UserDesktopPaths());
}

} // namespace startup
