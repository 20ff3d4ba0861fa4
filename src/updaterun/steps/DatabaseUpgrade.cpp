#include "updaterun/steps/DatabaseUpgrade.h"
#include "updaterun/steps/Inventory.h"

#include "engine/exec/dbcIBSQLExec.h"
#include "engine/frame/EngineHooks.h"
#include "engine/frame/dbcConnection_FIB.h"
#include "platform/CodePage.h"
#include "platform/FbDatabase.h"
#include "platform/FbTransaction.h"
#include "platform/Signature.h"
#include "support/StringFuncs.h"
#include "updaterun/core/Backup.h"
#include "updaterun/core/ClientLibrary.h"
#include "updaterun/core/RunHost.h"
#include "updaterun/core/RunJournal.h"
#include "updaterun/core/RunStage.h"
#include "updaterun/core/RunSteps.h"
#include "updaterun/log/EngineLog.h"
#include "updaterun/steps/SqlScriptRunner.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fmt/format.h>
#include <memory>
#include <optional>

namespace updaterun {

namespace {

constexpr char kCrLf[] = "\r\n";
constexpr char kLocalServer[] = "127.0.0.1";

// The SHA-256 of the metadata scripts in the order they run.
std::string MetaScriptsSha256(const TRunState& Run) {
    std::string text;
    for (const support::ScriptStreamEntry& item : Run.MetaScripts)
        text += item.Stream ? *item.Stream : std::string();
    return platform::Sha256Hex(text);
}

bool IsFile(const std::string& Path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(Path, ec);
}

// The process-wide engine message pump points at the host for one step.
class PumpThroughHost {
public:
    explicit PumpThroughHost(TRunHost& Host) : Saved_(engine::EngineHooks().ProcessMessages) {
        engine::EngineHooks().ProcessMessages = [&Host] { Host.ProcessMessages(); };
    }
    ~PumpThroughHost() { engine::EngineHooks().ProcessMessages = Saved_; }
    PumpThroughHost(const PumpThroughHost&) = delete;
    PumpThroughHost& operator=(const PumpThroughHost&) = delete;

private:
    std::function<void()> Saved_;
};

// The components of the step: the upgrade connection and its transaction,
// the engine's connection over it, and the executor. They live as long as
// the hook does; each run of the step sets them up anew.
class TDatabaseUpgrade {
public:
    TDatabaseUpgrade() {
        SQLTransaction.Params.Lines = {"write", "read_committed", "rec_version", "nowait"};
        SQLTransaction.SetDefaultDatabase(&SQLDatabase);
        DBCConnectionFIB.Name = "DBCConnectionFIB";
        DBCConnectionFIB.SetDatabase(&SQLDatabase);
        IBSQLExec.Name = "IBSQLExec";
        IBSQLExec.SetDBCConnection(&DBCConnectionFIB);
    }

    void UpdateDatabases(TRunHost& Host);

private:
    // A block of lines through the plain script runner; false at the first
    // line that fails (visible line and LastError written).
    bool RunLines(TRunHost& Host, const std::vector<std::string>& Lines);
    // The metadata scripts through the executor; false at the first script
    // that does not load or run cleanly.
    bool RunMetaScripts(TRunHost& Host, TRunStage& Stage);
    void StartBlock();
    // What a block leaves open is rolled back after a failure or an error
    // text, committed otherwise.
    void EndBlock(const TRunState& Run, bool Failed);
    // Statement level and switches of the executor; the load replaces its
    // options with the script's, so they are set before and after it.
    void ExecutorOptions();
    // The statement level for the database just attached: the level the
    // settings force ([Engine] ServerVersion), else st_FireBird_3x when the
    // client library and the server are Firebird 3 or later, else the level
    // chosen at creation.
    engine::TIBSQLServerVersionType LevelForDatabase(const TRunState& Run);
    // The dialect of the database just attached at its level: at
    // st_FireBird_3x the connection speaks the database's own dialect, as
    // isql does, and scripts are read from it unless they set one; the older
    // levels keep the connection's dialect 3 and read scripts from dialect 1.
    void UseDatabaseDialect();
    void Disconnect();

    platform::FbDatabase SQLDatabase;
    platform::FbTransaction SQLTransaction;
    engine::TDBCConnectionFIB DBCConnectionFIB;
    engine::TIBSQLExec IBSQLExec;
    // The statement level of the database being upgraded.
    engine::TIBSQLServerVersionType Level = engine::st_FireBird_1x;
};

void TDatabaseUpgrade::StartBlock() {
    if (!SQLTransaction.Active()) SQLTransaction.StartTransaction();
}

void TDatabaseUpgrade::EndBlock(const TRunState& Run, bool Failed) {
    if (!SQLTransaction.Active()) return;
    if (Failed || !Run.LastError.empty())
        SQLTransaction.Rollback();
    else
        SQLTransaction.Commit();
}

void TDatabaseUpgrade::Disconnect() {
    if (!SQLDatabase.Connected()) return;
    if (SQLTransaction.Active()) SQLTransaction.Rollback();
    SQLDatabase.Disconnect();
}

engine::TIBSQLServerVersionType TDatabaseUpgrade::LevelForDatabase(const TRunState& Run) {
    engine::TIBSQLServerVersionType forced{};
    if (!Run.Settings.EngineServerVersion.empty() &&
        engine::ParseServerVersion(Run.Settings.EngineServerVersion, forced))
        return forced;
    std::string client, server;
    try {
        client = ClientVersionFromText(SQLDatabase.Client().Version().Text);
        server = ClientVersionFromText(SQLDatabase.ServerVersion());
    } catch (const std::exception&) {
        // A server that does not tell its version keeps the creation's level.
    }
    if (ServerVersionFor(client, server) == engine::st_FireBird_3x) return engine::st_FireBird_3x;
    return Run.ServerVersion;
}

void TDatabaseUpgrade::UseDatabaseDialect() {
    if (Level == engine::st_FireBird_3x) {
        const int own = SQLDatabase.DatabaseSQLDialect();
        if (own >= 1 && own <= 3) SQLDatabase.SQLDialect = own;
        DBCConnectionFIB.EngineOptions().SQLDialect =
            static_cast<engine::TIBSQLDialectType>(SQLDatabase.SQLDialect);
    }
    IBSQLExec.LoadDialect = engine::LoadDialectFor(Level, 0, SQLDatabase.SQLDialect);
}

void TDatabaseUpgrade::ExecutorOptions() {
    IBSQLExec.IBServerOptions->SQLServerVersion = Level;
    IBSQLExec.IBServerOptions->IBCompareOptions().ModifySystemTables = true;
}

bool TDatabaseUpgrade::RunLines(TRunHost& Host, const std::vector<std::string>& Lines) {
    for (const std::string& line : Lines) {
        Host.ProcessMessages();
        std::string error;
        if (!ExecSQLStatement(SQLDatabase, SQLTransaction, line, error)) {
            // Lines and server texts are code page 1251; the log is UTF-8.
            Host.AddLog(std::string("Грешка при изпълнение на ") + kCrLf +
                            platform::Cp1251ToUtf8(line) + kCrLf,
                        true);
            Host.Run().LastError = platform::Cp1251ToUtf8(error);
            return false;
        }
    }
    SQLTransaction.Commit();
    return true;
}

bool TDatabaseUpgrade::RunMetaScripts(TRunHost& Host, TRunStage& Stage) {
    TRunState& run = Host.Run();
    for (const support::ScriptStreamEntry& item : run.MetaScripts) {
        Host.ProcessMessages();
        ExecutorOptions();
        // The script's text as the package holds it (a copy: every database
        // of the module loads it), so that its statements reach the server
        // with the script's own line breaks.
        IBSQLExec.LoadFromText(item.Stream ? *item.Stream : std::string());
        ExecutorOptions();
        Host.ProcessMessages();
        Stage.Reach(6);
        // A script the parser could not read completely is not run: its
        // unread statements would be missing from a database that is then
        // recorded as upgraded. The parser's first error is in LastError.
        const bool loaded = !IBSQLExec.Messages.HasErrors();
        if (!loaded || !IBSQLExec.Execute()) {
            Host.AddLog("Възникнали са грешки при изпълнението на актуализиращия файл", true);
            return false;
        }
    }
    return true;
}

void TDatabaseUpgrade::UpdateDatabases(TRunHost& Host) {
    TRunState& run = Host.Run();
    Host.AddLog("401", false);
    if (run.MetaScripts.empty() && run.BeforeScript.empty() && run.AfterScript.empty()) {
        Host.PostStep(Step::Done);
        return;
    }
    PumpThroughHost pump(Host);
    ConnectEngineEvents(Host, IBSQLExec, DBCConnectionFIB);

    Host.AddLog("402", false);
    TRunStage stage(Host, FailureBase::Databases);
    // An exception posts the error step at once: nothing is posted after it.
    bool errorPosted = false;
    run.LastError.clear();
    std::string connection; // of the database being upgraded
    std::string backupFile; // its backup, once made
    // Its account in the journal, from its start to its end.
    std::optional<TDatabaseJournal> journal;
    // The error text of a failure names the backup to restore from: the one
    // taken before the first attempt at this update.
    const auto withHint = [&](const std::string& Text) {
        const std::string first = journal ? journal->FirstBackup() : backupFile;
        return first.empty() ? Text
                             : Text + RestoreHint(first, connection, run.Settings.DatabaseUser);
    };
    try {
        const std::string mainServer = MainServerName(run);
        ConfigureUpgradeConnection(run, SQLDatabase);
        Host.AddLog("403", false);
        bool failed = false;
        // By index: the message pump runs inside, and the row is taken anew
        // where it is written.
        for (std::size_t index = 0; index < run.memVers.Rows.size(); ++index) {
            Host.ProcessMessages();
            if (index >= run.memVers.Rows.size()) break;
            const TVersRow row = run.memVers.Rows[index];
            if (row.ModuleType != run.CurrentType ||
                support::CompareVersion(row.Ver1, run.CurrentVersion) != -1)
                continue;
            // An update written for one version of the module is applied
            // only to the databases at that version: another database of
            // the module keeps its version and waits for its own update.
            if (!run.CurrentRequired.empty() && row.Ver1 != run.CurrentRequired) {
                Host.AddLog(fmt::format("Базата {} [{}] е пропусната: версията ѝ е {}, а "
                                        "актуализацията е за версия {}",
                                        row.Name, row.Year, row.Ver1, run.CurrentRequired),
                            true);
                run.PassedOver.push_back({row.ModuleType, row.Directory, run.CurrentVersion});
                continue;
            }
            connection.clear();
            backupFile.clear();
            journal.reset();

            stage.Reach(1);
            Host.AddLog(fmt::format("Актуализиране на база: {} [{}] [{} -> {}]", row.Name, row.Year,
                                    row.Ver1, run.CurrentVersion),
                        true);
            Disconnect();

            stage.Enter(2, "404");
            Host.ProcessMessages();
            const TConnectionChoice choice =
                DatabaseConnectionString(row.Directory, mainServer, connection);
            if (choice == TConnectionChoice::Invalid) {
                failed = true;
                break;
            }
            if (choice == TConnectionChoice::PassOver) continue;
            if (TDatabaseJournal::Held(Host, connection)) continue;
            journal.emplace(Host, connection, row.Name, std::to_string(row.Year), row.Ver1);

            if (run.Settings.BackupEnabled) {
                stage.Reach(Failure::BackupFailed);
                Host.AddLog("Архивиране на базата преди актуализирането", true);
                backupFile = BackupDatabase(
                    {run.ClientLibrary, run.Settings.DatabaseUser, run.Settings.DatabasePassword},
                    connection, run.Settings.BackupFolder);
                Host.AddLog("Архив на базата: " + backupFile, true);
                journal->Backup(backupFile);
                PruneBackups(connection, run.Settings.BackupFolder, run.Settings.BackupKeep,
                             journal->Spared());
            }

            stage.Enter(3, "405");
            Host.ProcessMessages();
            // Anew for each database: a script's SET NAMES changes the
            // character set of the next attachment.
            ConfigureUpgradeConnection(run, SQLDatabase);
            DBCConnectionFIB.KeepCharSet = false;
            SQLDatabase.DatabaseName = connection;
            SQLDatabase.Connect();
            Level = LevelForDatabase(run);
            Host.AddLog(std::string("ServerVersion:") + engine::ServerVersionName(Level), false);
            UseDatabaseDialect();

            if (!run.BeforeScript.empty()) {
                Host.AddLog("406", false);
                StartBlock();
                stage.Reach(4);
                journal->Reached("before", BlockSha256(run.BeforeScript));
                failed = !RunLines(Host, run.BeforeScript);
                EndBlock(run, failed);
                if (failed) break;
                journal->Committed("before");
            }
            if (!run.MetaScripts.empty()) {
                Host.AddLog("407", false);
                StartBlock();
                stage.Reach(5);
                journal->Reached("metadata", MetaScriptsSha256(run));
                failed = !RunMetaScripts(Host, stage);
                EndBlock(run, failed);
                if (failed) break;
                journal->Committed("metadata");
            }
            if (!run.AfterScript.empty()) {
                Host.AddLog("408", false);
                StartBlock();
                stage.Reach(7);
                journal->Reached("after", BlockSha256(run.AfterScript));
                failed = !RunLines(Host, run.AfterScript);
                EndBlock(run, failed);
                if (failed) break;
                journal->Committed("after");
            }

            SQLDatabase.Disconnect();
            Host.AddLog("409", false);
            journal->Finished();
            if (index < run.memVers.Rows.size()) run.memVers.Rows[index].Ver1 = run.CurrentVersion;
            if (run.memVers.OnDataChange && !run.memVers.ControlsDisabled())
                run.memVers.OnDataChange();
        }
        if (!failed) stage.Complete();
    } catch (const std::exception& e) {
        Host.AddLog("410", false);
        run.LastError = withHint(ErrorText(e.what()));
        Host.PostStep(Step::Error, stage.Code());
        errorPosted = true;
    } catch (...) {
        Host.AddLog("411", false);
        run.LastError = withHint(ErrorText("unknown exception"));
        Host.PostStep(Step::Error, stage.Code());
        errorPosted = true;
    }

    // The marker gives -1 after an exception.
    Host.AddLog(fmt::format("412:{}", errorPosted ? -1 : stage.Number()), false);
    // What is still open after a failure is rolled back; the connection ends.
    bool succeeded = !errorPosted && stage.Completed();
    try {
        if (SQLTransaction.Active()) {
            if (succeeded)
                SQLTransaction.Commit();
            else
                SQLTransaction.Rollback();
        }
        if (SQLDatabase.Connected()) SQLDatabase.Disconnect();
    } catch (const std::exception& e) {
        if (succeeded) {
            Host.AddLog("410", false);
            run.LastError = ErrorText(e.what());
            stage.Reach(Failure::DatabaseUpgrade);
            succeeded = false;
        }
    }
    // A database the failure left between versions is put back, with the
    // connection closed; the error step reads the text.
    if (!succeeded && journal) {
        try {
            if (SQLDatabase.Connected()) Disconnect();
        } catch (const std::exception&) {
            // The put-back below reports what the server says.
        }
        if (const std::string back = journal->Failed(); !back.empty())
            run.LastError += std::string(kCrLf) + back;
    }
    if (succeeded) {
        Host.AddLog("Актуализирането на базите премина успешно", true);
        Host.PostStep(Step::Done);
    } else if (!errorPosted) {
        run.LastError = withHint(run.LastError);
        Host.PostStep(Step::Error, stage.Code());
    }
}

} // namespace

void ConfigureUpgradeConnection(const TRunState& Run, platform::FbDatabase& Database) {
    // The same settings as the inventory connection.
    ApplyConnectionSettings(InventoryConnectionSettings(Run), Database);
}

std::string MainServerName(const TRunState& Run) {
    support::DatabasePath split;
    if (support::SplitDatabasePath(Run.MainDatabase, split) && !split.Server.empty())
        return split.Server;
    return kLocalServer;
}

// Connection strings by the kind of Directory:
//   local path        the main server + ":" + the path; a missing file is passed over
//   \\server\path,
//   server@path       the path alone
//   server:path       unchanged; for the local server a missing file is passed over
TConnectionChoice DatabaseConnectionString(const std::string& Directory,
                                           const std::string& MainServer, std::string& Out) {
    support::DatabasePath split;
    if (!support::SplitDatabasePath(Directory, split)) return TConnectionChoice::Invalid;
    switch (split.Kind) {
    case support::DatabasePathKind::Local:
        if (!IsFile(split.FilePath)) return TConnectionChoice::PassOver;
        Out = (MainServer != kLocalServer ? MainServer : std::string(kLocalServer)) + ":" +
              split.FilePath;
        return TConnectionChoice::Use;
    case support::DatabasePathKind::UncServer:
    case support::DatabasePathKind::AtServer:
        Out = split.FilePath;
        return TConnectionChoice::Use;
    case support::DatabasePathKind::ColonServer:
        if ((split.Server == kLocalServer || support::SameText(split.Server, "localhost")) &&
            !IsFile(split.FilePath))
            return TConnectionChoice::PassOver;
        Out = Directory;
        return TConnectionChoice::Use;
    }
    return TConnectionChoice::Invalid;
}

void InstallDatabaseUpgrade(TRunSteps& Steps) {
    auto upgrade = std::make_shared<TDatabaseUpgrade>();
    Steps.UpdateDatabases = [upgrade](TRunHost& Host) { upgrade->UpdateDatabases(Host); };
}

} // namespace updaterun
