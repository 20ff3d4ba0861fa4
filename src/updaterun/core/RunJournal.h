#pragma once

// The run's entries in the installation's journal (Journal.h), written from
// small hooks of the steps, and what the run does with what earlier runs
// recorded: a database an interrupted run left half upgraded is put back
// before anything else, a database left between versions is passed over
// until it is put back or marked resolved, the backup of the first attempt
// at an update is kept, and the old executables of a run are kept until a
// later run has succeeded.

#include "updaterun/core/Journal.h"
#include "updaterun/core/JournalRecords.h"

#include <optional>
#include <string>

namespace updaterun {

class TRunHost;
enum class Failure : int;

// The first step: starts the run's record and settles the databases an
// interrupted run left (the server program is stopped by then).
void JournalRunStart(TRunHost& Host);
// The package of the current update is about to be installed.
void JournalUpdateStart(TRunHost& Host);
// The current update is done.
void JournalUpdateDone(TRunHost& Host);
// The last step: how the run ended. A run that succeeded releases the old
// executables earlier records kept.
void JournalRunEnd(TRunHost& Host, std::optional<Failure> Outcome);

// The module of the current update has a database left between versions:
// the update is passed over with a visible line (true).
bool JournalPassesOverUpdate(TRunHost& Host);

// An executable about to be replaced: a copy of the old file kept beside the
// journal, its SHA-256; then the entry once the new file is in place.
struct TKeptExecutable {
    std::string Path, OldSha256, Kept;
};
TKeptExecutable JournalKeepExecutable(TRunHost& Host, const std::string& Target);
void JournalExecutableWritten(TRunHost& Host, const TKeptExecutable& Old,
                              const std::string& NewSha256);

// One database of the database step, from its start to its end.
class TDatabaseJournal {
public:
    TDatabaseJournal(TRunHost& Host, const std::string& Connection, const std::string& Name,
                     const std::string& Year, const std::string& From);
    // A database left between versions: true, with a visible line; the
    // step passes it over.
    static bool Held(TRunHost& Host, const std::string& Connection);
    // The backup that stands for the database before this update (the one
    // before the first attempt, when an earlier attempt failed), and the
    // backups the prune must spare.
    std::string FirstBackup() const { return First_; }
    std::vector<std::string> Spared() const;
    void Backup(const std::string& File);
    void Reached(const std::string& Block, const std::string& Sha256);
    void Committed(const std::string& Block);
    void Finished();
    // The upgrade failed: puts the database back from its backup when a
    // block changed it; returns the text for the error (empty when nothing
    // was changed).
    std::string Failed();

private:
    void Add(const std::string& Event, QJsonObject Fields);
    TRunHost& Host_;
    std::string Connection_, Backup_, First_;
    std::vector<std::string> InUse_;
    bool Changed_ = false;
    bool Settled_ = false;
};

// The SHA-256 of a block of lines as the run holds them.
std::string BlockSha256(const std::vector<std::string>& Lines);

} // namespace updaterun
