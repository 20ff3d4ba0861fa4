#include "startup/DesktopEntry.h"

#include "platform/IniFile.h"
#include "startup/Registration.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <cstdlib>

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

bool SaveText(const QString& path, const std::string& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(text.data(), static_cast<qint64>(text.size()));
    return file.commit();
}

bool SaveIni(const std::string& path, const platform::IniFile& ini) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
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
    if (list.Load(listPath) || !QFileInfo::exists(QString::fromStdString(listPath))) {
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
