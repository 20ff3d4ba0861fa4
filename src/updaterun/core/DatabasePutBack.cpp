/*
 * Restores a backup into a new file beside the current database and, where that database is a
 * regular file on this machine, renames the copy over it. The rename is the one step here that
 * replaces the current file, so an earlier failure return leaves it in place. Errors thrown by the
 * service are turned into the result's text.
 */
#include "updaterun/core/DatabasePutBack.h"

#include "platform/FbService.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fmt/format.h>

namespace updaterun {

std::string PutBackBeside(const std::string& DatabasePath) {
    return DatabasePath + ".restored";
}

TPutBack PutBackDatabase(const TBackupLogin& Login, const std::string& Connection,
                         const std::string& BackupFile) {
    if (BackupFile.empty()) return {false, "няма архив, от който базата да бъде възстановена"};
    const TBackupSource source = BackupSourceOf(Connection);
    const std::string beside = PutBackBeside(source.DatabasePath);
    std::error_code ec;
    // The server test comes first because a remote server's path could also name an unrelated file
    // on this machine.
    const bool reached =
        IsLocalServer(source.Server) && std::filesystem::is_regular_file(source.DatabasePath, ec);
    // A copy left by an earlier attempt that did not finish.
    if (reached) std::filesystem::remove(beside, ec);
    try {
        platform::FbService service(Login.ClientLibrary, source.Server, Login.User, Login.Password);
        service.Restore(BackupFile, beside);
    } catch (const std::exception& e) {
        if (reached) std::filesystem::remove(beside, ec);
        return {false,
                fmt::format("възстановяването от архива {} не успя: {}", BackupFile, e.what())};
    }
    // Restored stays false although the restore worked, since the database itself is still the old
    // one.
    if (!reached)
        return {false, fmt::format("архивът {} е възстановен като {} на сървъра {}; базата "
                                   "трябва да бъде заменена с него там",
                                   BackupFile, beside, source.Server)};
    // Both paths share a folder, so the rename stays within it.
    if (std::rename(beside.c_str(), source.DatabasePath.c_str()) != 0) {
        // The reason is taken before the removal below, which may change errno.
        const std::string why = std::strerror(errno);
        std::filesystem::remove(beside, ec);
        return {false, fmt::format("възстановената база {} не може да замени {}: {}", beside,
                                   source.DatabasePath, why)};
    }
    return {true, fmt::format("базата е възстановена от архива {}", BackupFile)};
}

} // namespace updaterun
