#pragma once

// The installation's journal of runs: one file in the journal folder, one
// JSON object per line, each line an entry of one record (a run, a restore,
// a database marked resolved) named by its record id. Lines are appended
// and flushed to the disk one by one, so a killed run leaves every entry it
// wrote, and a later run can tell a database it left half upgraded. Tools
// read the file as JSON lines.
//
// Every entry has "id" (the record), "time" (UTC, ISO 8601) and "event":
//   start        kind ("run", "restore", "resolved"), origin, restores (id)
//   update       type, name, from, to
//   update-done  type, to
//   executable   path, old_sha256, new_sha256, kept (the old file's copy)
//   database     connection, name, year, type, from, to
//   backup       connection, file
//   block        connection, block, sha256, state ("reached", "committed")
//   database-end connection, state ("finished", "untouched", "restored",
//                "held", "resolved"), text; by (the record that wrote it,
//                when a later one settles a database an earlier one left)
//   end          outcome, code

#include <QJsonObject>

#include <string>
#include <vector>

namespace updaterun {

// Folder + "/journal.jsonl".
std::string JournalFile(const std::string& Folder);
// Where the executables a record replaced are kept: Folder/files/ID/.
std::string KeptFilesFolder(const std::string& Folder, long Id);

// The entries of the journal in the order written; a line that is not a
// JSON object with an id and an event is passed over with a warning.
struct TJournalRead {
    bool Exists = false;
    std::vector<QJsonObject> Entries;
    std::vector<std::string> Warnings;
};
TJournalRead ReadJournal(const std::string& Folder);

// Appends the entries of one record. A journal that cannot be written never
// fails what is being recorded: the first failure is returned once as a
// notice for the visible log, later ones are silent.
class TJournal {
public:
    // Opens nothing yet; Begin takes the id after the journal's highest.
    explicit TJournal(std::string Folder);

    // Starts a new record of Kind with the fields given; returns a notice
    // when the journal cannot be written, else empty.
    std::string Begin(const std::string& Kind, QJsonObject Fields = {});
    // One entry of this record (or, with Of, of the earlier record Of).
    std::string Add(const std::string& Event, QJsonObject Fields, long Of = 0);

    long Id() const { return Id_; }
    const std::string& Folder() const { return Folder_; }
    bool Started() const { return Id_ > 0; }
    // The journal as Begin read it and the entries written since, so that
    // the record's holder never reads the file again; the damaged lines
    // Begin passed over.
    const std::vector<QJsonObject>& Entries() const { return Read_.Entries; }
    const std::vector<std::string>& Warnings() const { return Read_.Warnings; }

private:
    std::string Append(const QJsonObject& Entry);

    std::string Folder_;
    TJournalRead Read_;
    long Id_ = 0;
    bool Told_ = false;
};

// The time now as the journal writes it: UTC, "YYYY-MM-DDTHH:MM:SSZ".
std::string JournalTimeNow();

} // namespace updaterun
