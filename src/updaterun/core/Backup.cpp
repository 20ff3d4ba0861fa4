/*
 * Names, makes and thins out the backups of a database, and words the command that restores one.
 * The connection string is split into server and path for the service manager, and a prefix
 * derived from it ties each file to its database. BackupDatabase writes under that prefix and
 * PruneBackups later finds the files by it, so both must be given the same connection string and
 * folder.
 */
#include "updaterun/core/Backup.h"

#include "platform/FbService.h"
#include "support/StringFuncs.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fmt/format.h>
#include <vector>

namespace updaterun {

namespace {

// PruneLocal compares exactly four characters of the ending, so an extension of another length
// needs its numbers changed too.
constexpr char kBackupExt[] = ".fbk";

// An empty folder stays empty, which keeps the file name relative instead of placing it in the
// root.
std::string WithSlash(const std::string& Folder) {
    return Folder.empty() || Folder.back() == '/' ? Folder : Folder + "/";
}

// FNV-1a, 32 bits: a stable short digest, not a security measure.
std::uint32_t Digest(const std::string& Text) {
    // The result is part of the file names: with another digest, PruneLocal would no longer
    // recognise the backups already made.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : Text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// A text as one shell word.
std::string ShellQuote(const std::string& Text) {
    // A quote inside the text closes the word, adds an escaped quote and opens the word again:
    // it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : Text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

// Only these spellings count as local. The machine's own host name or another of its addresses is
// taken as remote, and PruneBackups then removes nothing.
bool IsLocalServer(const std::string& Server) {
    std::string s = Server;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s.empty() || s == "127.0.0.1" || s == "localhost" || s == "::1";
}

// Any string not recognised as the server-and-colon form is passed on whole as the path, with an
// empty server.
TBackupSource BackupSourceOf(const std::string& ConnectionString) {
    support::DatabasePath split;
    if (support::SplitDatabasePath(ConnectionString, split) &&
        split.Kind == support::DatabasePathKind::ColonServer)
        return {split.Server, split.FilePath};
    return {"", ConnectionString};
}

// For "srv:/data/My Base.fdb" the result is "My_Base-" and eight hex digits. The digest covers the
// string as written, so another spelling of the same database gets its own set of backups.
std::string BackupPrefix(const std::string& ConnectionString) {
    const std::string path = BackupSourceOf(ConnectionString).DatabasePath;
    std::string name = path.substr(
        path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    // A leading dot is no extension: ".fdb" is kept and becomes "_fdb".
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    // Works byte by byte, so a letter of several bytes turns into as many underscores.
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) && u < 0x80) && c != '_' && c != '-') c = '_';
    }
    if (name.empty()) name = "database";
    return fmt::format("{}-{:08x}", name, Digest(ConnectionString));
}

std::string BackupFileName(const std::string& Folder, const std::string& ConnectionString,
                           std::chrono::system_clock::time_point When) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(When);
    // The fields have fixed widths with leading zeros, from year down to milliseconds, because
    // PruneLocal orders the files by comparing names as text.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(When.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    return fmt::format("{}{}-{:04}{:02}{:02}-{:02}{:02}{:02}-{:03}{}", WithSlash(Folder),
                       BackupPrefix(ConnectionString), local.tm_year + 1900, local.tm_mon + 1,
                       local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis,
                       kBackupExt);
}

std::string BackupDatabase(const TBackupLogin& Login, const std::string& ConnectionString,
                           const std::string& Folder) {
    const TBackupSource source = BackupSourceOf(ConnectionString);
    const std::string file =
        BackupFileName(Folder, ConnectionString, std::chrono::system_clock::now());
    // The server writes the file, so Folder and the returned path are meant on its machine. An
    // exception from the service goes to the caller and no path is returned.
    platform::FbService service(Login.ClientLibrary, source.Server, Login.User, Login.Password);
    service.Backup(source.DatabasePath, file);
    return file;
}

static int PruneLocal(const std::string& ConnectionString, const std::string& Folder, int Keep,
                      const std::vector<std::string>& Spare);

int PruneBackups(const std::string& ConnectionString, const std::string& Folder, int Keep,
                 const std::vector<std::string>& Spare) {
    // The folder of a remote server cannot be listed from here; the same path on this machine
    // would be a different folder.
    if (!IsLocalServer(BackupSourceOf(ConnectionString).Server)) return 0;
    try {
        return PruneLocal(ConnectionString, Folder, Keep, Spare);
    } catch (const std::exception&) {
        // A folder that cannot be listed keeps its files; the backup is made.
        return 0;
    }
}

static int PruneLocal(const std::string& ConnectionString, const std::string& Folder, int Keep,
                      const std::vector<std::string>& Spare) {
    const std::string prefix = BackupPrefix(ConnectionString) + "-";
    std::vector<std::string> names;
    std::error_code ec;
    // With ec a folder that cannot be opened gives an empty loop. An error while stepping through
    // the entries still throws and is caught in PruneBackups.
    for (const auto& entry : std::filesystem::directory_iterator(Folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Spare is matched as text, so its entries must be spelled as BackupFileName builds them.
        // Spared files are left out of the list and do not use up places of Keep.
        if (name.size() > prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(name.size() - 4, 4, kBackupExt) == 0 &&
            std::find(Spare.begin(), Spare.end(), WithSlash(Folder) + name) == Spare.end())
            names.push_back(name);
    }
    // The time in the name sorts as text; newest first.
    std::sort(names.rbegin(), names.rend());
    int removed = 0;
    // With five names and Keep 2, indexes 2 to 4 are removed. A Keep of zero or less counts as 1,
    // so the newest stays. A file that cannot be removed is just not counted.
    for (std::size_t i = static_cast<std::size_t>(std::max(Keep, 1)); i < names.size(); ++i)
        if (std::filesystem::remove(WithSlash(Folder) + names[i], ec)) ++removed;
    return removed;
}

std::string RestoreHint(const std::string& BackupFile, const std::string& ConnectionString,
                        const std::string& User) {
    const TBackupSource source = BackupSourceOf(ConnectionString);
    // The -rep switch overwrites the existing database. The password is not part of the command,
    // and -se is added only for a named server.
    std::string command = "gbak -rep";
    if (!source.Server.empty()) command += " -se " + ShellQuote(source.Server + ":service_mgr");
    command += " -user " + ShellQuote(User) + " " + ShellQuote(BackupFile) + " " +
               ShellQuote(source.DatabasePath);
    return fmt::format("\r\nАрхив на базата отпреди актуализирането: {}\r\n"
                       "Възстановяване (на сървъра на базата): {}",
                       BackupFile, command);
}

} // namespace updaterun
