/*
 * Carries out three console commands on the journal of runs: showing it, marking a database as
 * resolved, and restoring what a run changed. Each loads the settings first, because they name the
 * journal folder, then reads the records and returns 1 when there is no journal. Restoring goes
 * through a plan that is checked in full and confirmed before the first change; from then on a
 * failure still leads to the restart of the server program and to the closing entry. Both changing
 * commands add a record of their own to the journal.
 */
#include "updaterun/console/JournalCommands.h"

#include "platform/FileReplace.h"
#include "platform/Settings.h"
#include "platform/Signature.h"
#include "updaterun/console/ConsoleRun.h"
#include "updaterun/core/DatabasePutBack.h"
#include "updaterun/core/JournalRecords.h"
#include "updaterun/core/RunJournal.h"
#include "updaterun/core/RunPreparation.h"
#include "updaterun/core/ServerProgram.h"

#include <QDateTime>
#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <memory>
#include <set>

namespace updaterun {

namespace {

platform::RenovalSettings Settings(std::ostream& Err) {
    const platform::SettingsLoad load = platform::LoadSettings(platform::DefaultSettingsPath());
    if (load.source != platform::SettingsLoad::Source::File)
        Err << "renoval: the settings file " << load.path
            << " cannot be read; the defaults are used\n";
    return load.settings;
}

// The records of the journal, its warnings on Err; nothing when there is no
// journal (said on Err).
std::optional<std::vector<TRunRecord>> LoadRecords(const std::string& Folder, std::ostream& Err) {
    const TJournalRead read = ReadJournal(Folder);
    if (!read.Exists) {
        Err << "renoval: there is no journal of runs (" << JournalFile(Folder)
            << "): no run has been recorded, or it cannot be read\n";
        return std::nullopt;
    }
    for (const std::string& warning : read.Warnings)
        Err << "renoval: warning: " << warning << '\n';
    return JournalRecords(read.Entries);
}

const TRunRecord* FindRecord(const std::vector<TRunRecord>& Records, const std::string& Id) {
    // The number is compared as text, so no parsing can fail: "12" finds record 12, while "012"
    // and "12x" find nothing.
    for (const TRunRecord& r : Records)
        if (std::to_string(r.Id) == Id) return &r;
    return nullptr;
}

// "3 days 4 hours", "25 minutes": the time since an ISO time.
std::string Since(const std::string& Iso) {
    const QDateTime then = QDateTime::fromString(QString::fromStdString(Iso), Qt::ISODate);
    if (!then.isValid()) return "an unknown time";
    // A time in the future counts as zero. For 273600 seconds the result is "3 days 4 hours":
    // 273600 / 86400 is 3, and the remaining 14400 / 3600 is 4.
    const long long s = std::max<long long>(0, then.secsTo(QDateTime::currentDateTimeUtc()));
    if (s >= 86400) return fmt::format("{} days {} hours", s / 86400, s % 86400 / 3600);
    if (s >= 3600) return fmt::format("{} hours {} minutes", s / 3600, s % 3600 / 60);
    return fmt::format("{} minutes", s / 60);
}

// A console host whose visible lines go to Out.
class TCommandHost : public TConsoleHost {
public:
    TCommandHost(std::ostream& Out, std::ostream& Err) : TConsoleHost(Err, false), out_(Out) {}
    // Keeps every line in the run state through the base class and also prints the visible ones.
    void AddLog(const std::string& Text, bool Visible) override {
        TConsoleHost::AddLog(Text, Visible);
        if (Visible) out_ << Text << '\n';
    }

private:
    std::ostream& out_;
};

// What a restore of a record puts back.
struct TPlan {
    std::vector<TExecutableRecord> Executables;
    std::vector<TDatabaseRecord> Databases;
};

// The plan for Record, or the reason it is refused.
std::string Plan(const std::vector<TRunRecord>& Records, const TRunRecord& Record, TPlan& Out) {
    // Out is filled before the checks that follow, so it may be used only when the returned reason
    // is empty.
    if (Record.Kind != "run")
        return fmt::format("record {} is a {}, not a run", Record.Id, Record.Kind);
    // A path is taken once, from its first record. With records in the order written, a file
    // changed from A to B and then from B to C is so put back to A; the second record would stop
    // at B.
    for (const TExecutableRecord& x : Record.Executables)
        if (std::none_of(Out.Executables.begin(), Out.Executables.end(),
                         [&](const TExecutableRecord& y) { return y.Path == x.Path; }))
            Out.Executables.push_back(x);
    for (const TDatabaseRecord& d : Record.Databases)
        if (d.State == "finished") Out.Databases.push_back(d);
    if (Out.Executables.empty() && Out.Databases.empty())
        return fmt::format("run {} did not change any executable or database", Record.Id);
    std::set<std::string> paths, connections;
    for (const auto& x : Out.Executables)
        paths.insert(x.Path);
    for (const auto& d : Out.Databases)
        connections.insert(d.Connection);
    // Restoring over a later change would undo that one as well. The kind of the later record does
    // not matter: run 5 is refused when record 7 wrote one of the same paths, while record 3 is
    // skipped.
    for (const TRunRecord& later : Records) {
        if (later.Id <= Record.Id) continue;
        for (const TExecutableRecord& x : later.Executables)
            if (paths.count(x.Path))
                return fmt::format("record {} changed {} after run {}; undo record {} first",
                                   later.Id, x.Path, Record.Id, later.Id);
        // This test is wider than the one above that picks databases: every state but "untouched"
        // counts as a change.
        for (const TDatabaseRecord& d : later.Databases)
            if (connections.count(d.Connection) && d.State != "untouched")
                return fmt::format("record {} changed the database {} after run {}; undo "
                                   "record {} first",
                                   later.Id, d.Connection, Record.Id, later.Id);
    }
    for (const TExecutableRecord& x : Out.Executables) {
        if (x.OldSha256.empty()) continue; // a new file: it is removed
        std::error_code ec;
        if (x.Kept.empty() || !std::filesystem::is_regular_file(x.Kept, ec))
            return fmt::format("the kept copy of {} is missing ({})", x.Path,
                               x.Kept.empty() ? "none was kept" : x.Kept);
        // The hash is compared before anything is changed, so a damaged copy refuses the whole
        // restore instead of stopping it halfway.
        if (platform::Sha256FileHex(x.Kept) != x.OldSha256)
            return fmt::format("the kept copy {} of {} does not check out (SHA-256)", x.Kept,
                               x.Path);
    }
    for (const TDatabaseRecord& d : Out.Databases) {
        if (d.Backup.empty())
            return fmt::format("no backup was taken before the database {} was changed",
                               d.Connection);
        std::error_code ec;
        // The backup path belongs to the machine of the database server, so only for a local
        // server can its presence be tested; for another one the restore itself has to find out.
        if (IsLocalServer(BackupSourceOf(d.Connection).Server) &&
            !std::filesystem::is_regular_file(d.Backup, ec))
            return fmt::format("the backup {} of the database {} is missing", d.Backup,
                               d.Connection);
    }
    return {};
}

} // namespace

int HistoryCommand(const std::vector<std::string>& Params, std::ostream& Out, std::ostream& Err) {
    const platform::RenovalSettings settings = Settings(Err);
    const auto records = LoadRecords(settings.JournalFolder, Err);
    if (!records) return 1;
    if (Params.empty()) {
        Out << HistoryList(*records);
        return 0;
    }
    const TRunRecord* record = FindRecord(*records, Params.front());
    if (!record) {
        Err << "renoval: the journal has no record " << Params.front() << '\n';
        return 1;
    }
    Out << HistoryRecord(*record);
    return 0;
}

int ResolvedCommand(const std::string& Database, std::ostream& Out, std::ostream& Err) {
    const platform::RenovalSettings settings = Settings(Err);
    const auto records = LoadRecords(settings.JournalFolder, Err);
    if (!records) return 1;
    const auto held = HeldDatabases(*records);
    // The connection as the journal names it, or its path on the server.
    std::string connection;
    for (const auto& [c, text] : held)
        if (c == Database || BackupSourceOf(c).DatabasePath == Database) connection = c;
    if (connection.empty()) {
        Err << "renoval: the database " << Database
            << " is not one that a run left between versions\n";
        return 1;
    }
    TJournal journal(settings.JournalFolder);
    // The four entries form one record, and each is written only when the ones before it gave no
    // notice. Only the journal is changed here; the database itself is not opened.
    std::string notice = journal.Begin("resolved");
    const QString c = QString::fromStdString(connection);
    if (notice.empty()) notice = journal.Add("database", {{"connection", c}});
    if (notice.empty())
        notice = journal.Add("database-end", {{"connection", c},
                                              {"state", "resolved"},
                                              {"text", "marked resolved by the administrator"}});
    if (notice.empty()) notice = journal.Add("end", {{"outcome", "success"}, {"code", 0}});
    if (!notice.empty()) {
        Err << "renoval: " << notice << '\n';
        return 1;
    }
    Out << "The database " << connection
        << " is marked resolved; later runs upgrade it again (record " << journal.Id() << ")\n";
    return 0;
}

int RestoreCommand(const TRestoreOptions& Options, TRunSteps Steps, std::istream& In,
                   std::ostream& Out, std::ostream& Err) {
    TCommandHost host(Out, Err);
    TRunState& run = host.Run();
    run.Settings = Settings(Err);
    const auto records = LoadRecords(run.Settings.JournalFolder, Err);
    if (!records) return 1;
    const TRunRecord* record = FindRecord(*records, Options.Id);
    if (!record) {
        Err << "renoval: the journal has no run " << Options.Id << '\n';
        return 1;
    }
    TPlan plan;
    if (const std::string refused = Plan(*records, *record, plan); !refused.empty()) {
        Err << "renoval: the restore of run " << record->Id << " is refused: " << refused << '\n';
        return 1;
    }

    Out << "The restore of run " << record->Id << " (" << record->Start
        << ") will, with the server program stopped:\n";
    for (const TExecutableRecord& x : plan.Executables)
        if (x.OldSha256.empty())
            Out << "  remove " << x.Path << " (the run added it)\n";
        else
            Out << "  put back " << x.Path << " from " << x.Kept << " (sha256 " << x.OldSha256
                << ")\n";
    for (const TDatabaseRecord& d : plan.Databases)
        Out << "  put back the database " << d.Connection << " (" << d.Name << " " << d.Year << ", "
            << d.To << " -> " << d.From << ") from the backup " << d.Backup << ", taken "
            << Since(d.BackupTime) << " ago: everything entered in it since then is lost\n";
    if (!Options.Yes) {
        // The plan above has been printed by now, so a call without --yes and without a terminal
        // still serves as a preview.
        if (!Options.CanAsk) {
            Err << "renoval: nothing was done; confirm with --yes or answer on a terminal\n";
            return 1;
        }
        Out << "Proceed? [y/N] " << std::flush;
        std::string answer;
        // At the end of input the answer stays empty, which counts as no.
        std::getline(In, answer);
        if (answer != "y" && answer != "Y" && answer != "yes") {
            Out << "Nothing was done.\n";
            return 1;
        }
    }

    // The restore's own record; its entries are written as the run writes
    // them, and a journal that cannot be written is told on Out.
    run.Journal = std::make_shared<TJournal>(run.Settings.JournalFolder);
    TJournal& journal = *run.Journal;
    // Unlike in ResolvedCommand, a notice is only printed: a failed journal entry does not stop
    // the restore.
    const auto note = [&](const std::string& Notice) {
        if (!Notice.empty()) Out << Notice << '\n';
    };
    note(journal.Begin("restore", {{"restores", static_cast<qint64>(record->Id)}}));
    TPrepareOptions prepare;
    prepare.Args = Options.Args;
    // The result is only looked at inside the try block, so that the inventory is closed first and
    // a failed preparation still reaches the restart and the end entry below.
    const Failure prepared = PrepareRun(host, Steps, prepare);
    if (Steps.CloseInventory) Steps.CloseInventory(host);
    bool failed = false;
    try {
        if (prepared != Failure::None)
            throw std::runtime_error(fmt::format("the installation cannot be prepared ({}): {}",
                                                 Number(prepared), run.LastError));
        // The server program is stopped before files and databases are touched, since it may be
        // using both.
        StopServerProgram(host);
        for (const TExecutableRecord& x : plan.Executables) {
            // Hashed before the file is replaced, because the journal entry needs the state being
            // overwritten; a missing file gives an empty hash.
            const std::string current =
                std::filesystem::exists(x.Path) ? platform::Sha256FileHex(x.Path) : "";
            if (x.OldSha256.empty()) {
                // A file that is already gone is no error here: remove then returns false and does
                // not throw.
                std::filesystem::remove(x.Path);
            } else {
                // Read before the copy, so the restored file keeps the mode of the one it
                // replaces; 0755 applies when no mode can be read.
                const auto mode = platform::FileMode(x.Path);
                platform::CopyFileReplacing(x.Path, x.Kept, mode.value_or(0755));
            }
            JournalExecutableWritten(host, {x.Path, current, {}}, x.OldSha256);
            Out << "Put back " << x.Path << '\n';
        }
        for (const TDatabaseRecord& d : plan.Databases) {
            const QString c = QString::fromStdString(d.Connection);
            // From and to are swapped against the run's record: a run that went from 5 to 6 is
            // noted here as 6 to 5.
            note(journal.Add("database", {{"connection", c},
                                          {"name", QString::fromStdString(d.Name)},
                                          {"year", QString::fromStdString(d.Year)},
                                          {"type", d.Type},
                                          {"from", QString::fromStdString(d.To)},
                                          {"to", QString::fromStdString(d.From)}}));
            note(journal.Add("backup",
                             {{"connection", c}, {"file", QString::fromStdString(d.Backup)}}));
            const TPutBack back = PutBackDatabase(
                {run.ClientLibrary, run.Settings.DatabaseUser, run.Settings.DatabasePassword},
                d.Connection, d.Backup);
            // A database that cannot be put back is noted as held and makes the command fail, but
            // the loop goes on with the next one.
            note(journal.Add("database-end", {{"connection", c},
                                              {"state", back.Restored ? "restored" : "held"},
                                              {"text", QString::fromStdString(back.Text)}}));
            Out << "Database " << d.Connection << ": " << back.Text << '\n';
            if (!back.Restored) failed = true;
        }
    } catch (const std::exception& e) {
        // An exception skips the remaining files and databases; those already put back stay as
        // they are.
        Err << "renoval: the restore failed: " << e.what() << '\n';
        failed = true;
    }
    // Reached after success and failure alike, so a failed restore does not leave out the restart.
    RestartServerProgram(host);
    note(
        journal.Add("end", {{"outcome", failed ? "failed" : "success"}, {"code", failed ? 1 : 0}}));
    Out << (failed ? "The restore of run " : "Restored the installation as it was before run ")
        << record->Id << (failed ? " did not complete" : "") << " (record " << journal.Id()
        << ")\n";
    return failed ? 1 : 0;
}

} // namespace updaterun
