#pragma once

// The journal's entries gathered into records (Journal.h), and what the run
// and the commands ask of them: the databases a run left half upgraded or
// that wait for the administrator, the backup that stands for a database's
// version before an update, and the readable forms of --history.

#include "updaterun/core/Journal.h"

#include <map>
#include <string>
#include <vector>

namespace updaterun {

struct TBlockRecord {
    std::string Name; // "before", "metadata", "after"
    std::string Sha256;
    bool Committed = false;
};

struct TDatabaseRecord {
    std::string Connection, Name, Year, From, To;
    int Type = -1;
    std::string Backup, BackupTime;
    std::vector<TBlockRecord> Blocks;
    // "started" until the database-end entry tells how it ended.
    std::string State = "started";
    std::string Text;
    long SettledBy = 0;
    std::string StartTime;
    // Any block was reached that commits as it goes or was committed: the
    // database is no longer as the backup has it.
    bool Changed() const;
};

struct TExecutableRecord {
    std::string Path, OldSha256, NewSha256, Kept;
};

struct TUpdateRecord {
    int Type = -1;
    std::string Name, From, To;
    bool Done = false;
};

struct TRunRecord {
    long Id = 0;
    std::string Kind = "run";
    std::string Start, End, Outcome, Origin;
    int Code = 0;
    bool Ended = false;
    long Restores = 0; // a restore: the record it undid
    std::vector<TUpdateRecord> Updates;
    std::vector<TExecutableRecord> Executables;
    std::vector<TDatabaseRecord> Databases;
    bool Succeeded() const { return Ended && Outcome == "success"; }
};

// Records by id, oldest first.
std::vector<TRunRecord> JournalRecords(const std::vector<QJsonObject>& Entries);

// The databases a record started and never settled (a killed run), by the
// order they were started.
struct TUnsettled {
    long Id = 0;
    TDatabaseRecord Database;
};
std::vector<TUnsettled> UnsettledDatabases(const std::vector<TRunRecord>& Records, long Except);

// Connections left as they were after a failed upgrade without a way back,
// until a restore puts them back or they are marked resolved; the text of
// the entry that marked each.
std::map<std::string, std::string> HeldDatabases(const std::vector<TRunRecord>& Records);

// The backup taken before the first attempt to bring Connection to To
// that has not succeeded since; empty when there is none.
std::string FirstAttemptBackup(const std::vector<TRunRecord>& Records,
                               const std::string& Connection, const std::string& To);

// Every backup some unfinished update still stands on (never pruned).
std::vector<std::string> BackupsInUse(const std::vector<TRunRecord>& Records);

// "renoval --history": one line per record, newest first; and one record whole.
std::string HistoryList(const std::vector<TRunRecord>& Records);
std::string HistoryRecord(const TRunRecord& Record);

} // namespace updaterun
