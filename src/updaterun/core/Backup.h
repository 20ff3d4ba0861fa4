#pragma once

// The backup of a database before its upgrade: made by the database server
// through its service manager into the backup folder on the server's side,
// named after the database and the time. The newest few per database are
// kept where the folder can be seen from here. Nothing is ever restored
// automatically; after a failure the run names the file and the command
// that restores it.

#include <chrono>
#include <string>
#include <vector>

namespace updaterun {

// Where a connection string points: the server ("" for the local engine)
// and the database's path on it.
struct TBackupSource {
    std::string Server;
    std::string DatabasePath;
};

TBackupSource BackupSourceOf(const std::string& ConnectionString);

// Whether Server ("" included) is this machine.
bool IsLocalServer(const std::string& Server);

// The backup files of one database begin with this: the database file's
// name without extension (characters other than letters, digits, "_" and
// "-" become "_") and a short digest of the whole connection string, so
// that equally named databases of different folders never mix.
std::string BackupPrefix(const std::string& ConnectionString);

// Folder + prefix + "-YYYYMMDD-HHMMSS-mmm.fbk" (local time).
std::string BackupFileName(const std::string& Folder, const std::string& ConnectionString,
                           std::chrono::system_clock::time_point When);

struct TBackupLogin {
    std::string ClientLibrary;
    std::string User;
    std::string Password;
};

// Backs the database up into Folder; returns the backup file's path on the
// server. Throws with the server's text when the backup fails.
std::string BackupDatabase(const TBackupLogin& Login, const std::string& ConnectionString,
                           const std::string& Folder);

// Removes all but the newest Keep (at least 1) backups of the database from
// Folder when the server is this machine; returns how many were removed.
// The files in Spare are never removed (nor counted).
int PruneBackups(const std::string& ConnectionString, const std::string& Folder, int Keep,
                 const std::vector<std::string>& Spare = {});

// The lines appended to the error text after a failure: the backup file and
// the gbak command that restores it (run on the database server).
std::string RestoreHint(const std::string& BackupFile, const std::string& ConnectionString,
                        const std::string& User);

} // namespace updaterun
