/*
 * Writes the run's progress into a journal that outlasts the process, and uses earlier records to
 * decide what to repair, pass over or keep. JournalRunStart creates the journal, shared through
 * the run state, and settles databases an interrupted run left; until then the other hooks find no
 * journal and write nothing. For one database a TDatabaseJournal follows the backup, the blocks
 * and the end, and its flags decide whether a failure needs the backup put back. A put-back that
 * fails is recorded as held; databases found held in the records make JournalPassesOverUpdate and
 * Held skip them.
 */
#include "updaterun/core/RunJournal.h"

#include "platform/Signature.h"
#include "updaterun/core/DatabasePutBack.h"
#include "updaterun/core/RunHost.h"
#include "updaterun/core/ServerProgram.h"

#include <QJsonValue>
#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <memory>

namespace updaterun {

namespace {

QString Q(const std::string& Text) {
    return QString::fromStdString(Text);
}

TJournal* JournalOf(TRunHost& Host) {
    return Host.Run().Journal.get();
}

// Writes an entry; a notice of a journal that cannot be written goes to the
// visible log.
void Add(TRunHost& Host, const std::string& Event, QJsonObject Fields, long Of = 0) {
    TJournal* journal = JournalOf(Host);
    // A missing journal makes this a no-op, so the hooks can call it without checking first. Of is
    // the earlier record's id when Settle closes a database there; other callers leave it 0.
    if (!journal) return;
    if (const std::string notice = journal->Add(Event, std::move(Fields), Of); !notice.empty())
        Host.AddLog(notice, true);
}

// The records of the journal as the run's record began on it and went on.
std::vector<TRunRecord> Records(TRunHost& Host) {
    const TJournal* journal = JournalOf(Host);
    return journal ? JournalRecords(journal->Entries()) : std::vector<TRunRecord>{};
}

TBackupLogin LoginOf(const TRunState& Run) {
    return {Run.ClientLibrary, Run.Settings.DatabaseUser, Run.Settings.DatabasePassword};
}

// Settles a database an interrupted record left: put back from its backup
// when a block had changed it, else only recorded as untouched.
void Settle(TRunHost& Host, const TUnsettled& Left) {
    const TDatabaseRecord& d = Left.Database;
    // No block had changed the database, so nothing is put back and the server program is not
    // stopped; the entry alone closes it under the earlier record's id.
    if (!d.Changed()) {
        Add(Host, "database-end", {{"connection", Q(d.Connection)}, {"state", "untouched"}},
            Left.Id);
        return;
    }
    Host.AddLog(fmt::format("Актуализирането на базата {} [{}] е прекъснато при запис {}; "
                            "базата се възстановява от архива отпреди него",
                            d.Name, d.Year, Left.Id),
                true);
    // Nothing may use the database while it is replaced.
    StopServerProgram(Host);
    const TPutBack back = PutBackDatabase(LoginOf(Host.Run()), d.Connection, d.Backup);
    Host.AddLog(fmt::format("База {}: {}", d.Connection, back.Text), true);
    // Written after the attempt, so an interruption during the put-back leaves no end entry that
    // would claim a result.
    Add(Host, "database-end",
        {{"connection", Q(d.Connection)},
         {"state", back.Restored ? "restored" : "held"},
         {"text", Q(back.Text)}},
        Left.Id);
}

} // namespace

void JournalRunStart(TRunHost& Host) {
    TRunState& run = Host.Run();
    if (run.Journal) return;
    run.Journal = std::make_shared<TJournal>(run.Settings.JournalFolder);
    const std::string origin = !run.UpdateFile.empty() ? run.UpdateFile : run.ListURL;
    if (const std::string notice = run.Journal->Begin("run", {{"origin", Q(origin)}});
        !notice.empty())
        Host.AddLog(notice, true);
    for (const std::string& warning : run.Journal->Warnings())
        Host.AddLog(warning, true);
    for (const TUnsettled& left : UnsettledDatabases(Records(Host), run.Journal->Id()))
        Settle(Host, left);
}

void JournalUpdateStart(TRunHost& Host) {
    TRunState& run = Host.Run();
    std::string from;
    for (const TVersRow& row : run.memVers.Rows)
        if (row.ModuleType == run.CurrentType &&
            (from.empty() || support::CompareVersion(row.Ver1, from) == -1))
            from = row.Ver1;
    const std::string name =
        run.memUpdate.Rows.empty() ? std::string() : run.memUpdate.Rows.front().fName;
    Add(Host, "update",
        {{"type", run.CurrentType},
         {"name", Q(name)},
         {"from", Q(from)},
         {"to", Q(run.CurrentVersion)}});
}

void JournalUpdateDone(TRunHost& Host) {
    Add(Host, "update-done",
        {{"type", Host.Run().CurrentType}, {"to", Q(Host.Run().CurrentVersion)}});
}

void JournalRunEnd(TRunHost& Host, std::optional<Failure> Outcome) {
    TRunState& run = Host.Run();
    if (!run.Journal) return;
    std::string outcome = "success";
    // No outcome means success. NoUpdatesNeeded is written as "nothing" with code 109; a failed
    // download is written as "failed" with code 0, because DownloadFailed has that number, so the
    // code must be read together with the outcome text.
    if (Outcome && *Outcome == Failure::NoUpdatesNeeded)
        outcome = "nothing";
    else if (Outcome)
        outcome = "failed";
    Add(Host, "end", {{"outcome", Q(outcome)}, {"code", Outcome ? Number(*Outcome) : 0}});
    // NoUpdatesNeeded returns here too, so a run with nothing to install leaves the old
    // executables of earlier records in place.
    if (Outcome) return;
    // The old executables of earlier records are no longer needed: this run
    // succeeded after them. Its own stay, for undoing it.
    std::error_code ec;
    const std::filesystem::path files = std::filesystem::path(run.Journal->Folder()) / "files";
    // With ec a missing folder gives an empty loop instead of an exception. Folder names are
    // compared with this run's id as text: in run 12, folder 11 is removed and folder 12 stays.
    for (const auto& entry : std::filesystem::directory_iterator(files, ec)) {
        const std::string name = entry.path().filename().string();
        if (name != std::to_string(run.Journal->Id()))
            std::filesystem::remove_all(entry.path(), ec);
    }
}

bool JournalPassesOverUpdate(TRunHost& Host) {
    TRunState& run = Host.Run();
    if (!run.Journal || run.memUpdate.Rows.empty()) return false;
    const int type = run.memUpdate.Rows.front().fSubID;
    const std::vector<TRunRecord> records = Records(Host);
    const auto held = HeldDatabases(records);
    if (held.empty()) return false;
    // The connections of the module's databases are those earlier records
    // started for that module type.
    for (const TRunRecord& r : records)
        for (const TDatabaseRecord& d : r.Databases)
            if (d.Type == type && held.count(d.Connection)) {
                Host.AddLog(fmt::format("Актуализацията {} {} е пропусната: базата {} е останала "
                                        "между две версии ({}); възстановете я с renoval "
                                        "--restore или я отбележете с renoval --resolved {}",
                                        run.memUpdate.Rows.front().fName,
                                        run.memUpdate.Rows.front().fVersion, d.Connection,
                                        held.at(d.Connection), d.Connection),
                            true);
                run.HeldPassedOver = true;
                return true;
            }
    return false;
}

TKeptExecutable JournalKeepExecutable(TRunHost& Host, const std::string& Target) {
    TKeptExecutable kept{Target, {}, {}};
    TJournal* journal = JournalOf(Host);
    std::error_code ec;
    // A target that does not exist yet, or is no regular file, has nothing to keep: the result
    // carries only the path, and no warning is logged.
    if (!journal || !std::filesystem::is_regular_file(Target, ec)) return kept;
    try {
        kept.OldSha256 = platform::Sha256FileHex(Target);
        const std::string folder = KeptFilesFolder(journal->Folder(), journal->Id());
        std::filesystem::create_directories(folder, ec);
        const std::string copy = folder + std::filesystem::path(Target).filename().string();
        // The first copy of a run is the file as it was before the run.
        if (std::filesystem::exists(copy, ec)) return kept;
        std::filesystem::copy_file(Target, copy, std::filesystem::copy_options::none, ec);
        if (!ec) kept.Kept = copy;
    } catch (const std::exception&) {
        // Without a copy the entry says so (kept is empty); the run goes on.
    }
    if (kept.Kept.empty())
        Host.AddLog("Старият файл " + Target + " не може да бъде запазен в дневника", true);
    return kept;
}

void JournalExecutableWritten(TRunHost& Host, const TKeptExecutable& Old,
                              const std::string& NewSha256) {
    Add(Host, "executable",
        {{"path", Q(Old.Path)},
         {"old_sha256", Q(Old.OldSha256)},
         {"new_sha256", Q(NewSha256)},
         {"kept", Q(Old.Kept)}});
}

// Each line gets CR LF, the last one too, so the line ends keep the one line "ab" apart from the
// two lines "a" and "b". An empty list gives the hash of an empty text.
std::string BlockSha256(const std::vector<std::string>& Lines) {
    std::string text;
    for (const std::string& line : Lines)
        text += line + "\r\n";
    return platform::Sha256Hex(text);
}

TDatabaseJournal::TDatabaseJournal(TRunHost& Host, const std::string& Connection,
                                   const std::string& Name, const std::string& Year,
                                   const std::string& From)
    : Host_(Host), Connection_(Connection) {
    const TRunState& run = Host.Run();
    const std::vector<TRunRecord> records = Records(Host);
    First_ = FirstAttemptBackup(records, Connection, run.CurrentVersion);
    InUse_ = BackupsInUse(records);
    Add("database", {{"name", Q(Name)},
                     {"year", Q(Year)},
                     {"type", run.CurrentType},
                     {"from", Q(From)},
                     {"to", Q(run.CurrentVersion)}});
}

// Static, so that the step can ask before it constructs an object, whose constructor already
// writes a "database" entry.
bool TDatabaseJournal::Held(TRunHost& Host, const std::string& Connection) {
    if (!JournalOf(Host)) return false;
    const auto held = HeldDatabases(Records(Host));
    const auto it = held.find(Connection);
    if (it == held.end()) return false;
    Host.AddLog(fmt::format("Базата {} е пропусната: тя е останала между две версии ({}); "
                            "възстановете я с renoval --restore или я отбележете с renoval "
                            "--resolved {}",
                            Connection, it->second, Connection),
                true);
    Host.Run().HeldPassedOver = true;
    return true;
}

std::vector<std::string> TDatabaseJournal::Spared() const {
    return InUse_;
}

// Puts the connection into each event of this database, the key that ties its entries together.
// The call below needs updaterun:: because this member hides the free Add of the same name.
void TDatabaseJournal::Add(const std::string& Event, QJsonObject Fields) {
    Fields.insert("connection", Q(Connection_));
    updaterun::Add(Host_, Event, std::move(Fields));
}

void TDatabaseJournal::Backup(const std::string& File) {
    Backup_ = File;
    // First_ keeps the backup found from an earlier attempt; only without one does this attempt's
    // file take its place. Backup_ takes the new file in either case.
    if (First_.empty()) First_ = File;
    Add("backup", {{"file", Q(File)}});
}

void TDatabaseJournal::Reached(const std::string& Block, const std::string& Sha256) {
    // The metadata block commits each statement as it runs.
    if (Block == "metadata") Changed_ = true;
    Add("block", {{"block", Q(Block)}, {"sha256", Q(Sha256)}, {"state", "reached"}});
}

void TDatabaseJournal::Committed(const std::string& Block) {
    // Outside the metadata block a change counts only from its commit: a block that was reached
    // but not committed does not by itself cause a put-back in Failed.
    Changed_ = true;
    Add("block", {{"block", Q(Block)}, {"state", "committed"}});
}

void TDatabaseJournal::Finished() {
    Settled_ = true;
    Add("database-end", {{"state", "finished"}});
}

std::string TDatabaseJournal::Failed() {
    if (Settled_) return {};
    // Set before the put-back, so a repeated call returns an empty text and does not replace the
    // database twice. Finished sets the same flag, which keeps a finished database from being put
    // back.
    Settled_ = true;
    if (!Changed_) {
        Add("database-end", {{"state", "untouched"}});
        return {};
    }
    // Uses Backup_, not First_: the database returns to its state before this attempt, which may
    // differ from the one before the first attempt.
    const TPutBack back = PutBackDatabase(LoginOf(Host_.Run()), Connection_, Backup_);
    const std::string text =
        back.Restored ? "Базата " + Connection_ +
                            " е върната в състоянието си отпреди актуализирането: " + back.Text
                      : "Базата " + Connection_ +
                            " НЕ е върната в състоянието си отпреди "
                            "актуализирането (" +
                            back.Text + "); следващите актуализации ще я пропускат";
    Host_.AddLog(text, true);
    Add("database-end", {{"state", back.Restored ? "restored" : "held"}, {"text", Q(back.Text)}});
    return text;
}

} // namespace updaterun
