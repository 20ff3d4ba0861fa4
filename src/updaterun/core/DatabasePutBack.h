#pragma once

// Putting a database back as its backup has it, through the database
// server's service manager. The backup is restored as a new database beside
// the current one, so a restore that fails leaves the current database as it
// is; where this machine reaches the database's file (the local server), the
// restored file is then moved into its place. A database on another server
// is restored beside itself on that server and left for the administrator
// to move into place: its file cannot be replaced from here.

#include "updaterun/core/Backup.h"

#include <string>

namespace updaterun {

struct TPutBack {
    // The database is as the backup has it.
    bool Restored = false;
    // What was done, or why not (for the log, the dialog and the journal).
    std::string Text;
};

// The path the backup is restored to beside the database (on its server).
std::string PutBackBeside(const std::string& DatabasePath);

TPutBack PutBackDatabase(const TBackupLogin& Login, const std::string& Connection,
                         const std::string& BackupFile);

} // namespace updaterun
