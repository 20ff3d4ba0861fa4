// Step::Databases on the Firebird server on 127.0.0.1 (scripts/firebird-server start):
// real databases, real backups through the server's service manager.
#include "updaterun/core/RunSummary.h"
#include "updaterun/steps/DatabaseUpgrade.h"

#include "platform/FbDatabase.h"
#include "platform/FbQuery.h"
#include "platform/FbTransaction.h"
#include "updaterun/core/RunSteps.h"

#include "FbQueries.h"
#include "FirebirdTestEnv.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

using namespace updaterun;

namespace {

// The module type under upgrade; SetUp makes it CurrentType, and rows of another type must stay as
// they are.
constexpr int kModule = 2;

bool Contains(const std::string& Text, const std::string& Part) {
    return Text.find(Part) != std::string::npos;
}

class UpgradeOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_FIREBIRD_SERVER();
        TRunState& run = host.run;
        run.Settings.DatabaseUser = "SYSDBA";
        run.Settings.DatabasePassword = fbtest::ServerPassword();
        run.Settings.BackupFolder = backups.Path();
        // This database is named but not created. Its server part is what rows with a bare path
        // are reached through.
        run.MainDatabase = "127.0.0.1:" + dbs.File("main.fdb");
        // Deliberately below the real server's level: tests further down expect st_FireBird_3x in
        // the log, so the step has to replace this value after attaching.
        run.ServerVersion = engine::st_FireBird_1x;
        run.CurrentType = kModule;
        run.CurrentVersion = "1.1.0.0";
        run.memVers.Open();
        // Fills the entry that RunStep calls through steps.UpdateDatabases.
        InstallDatabaseUpgrade(steps);
    }

    // A database on the server with the table INFO (ID, NOTE).
    std::string CreateDb(const std::string& Name) {
        const std::string path = dbs.File(Name);
        platform::FbDatabase db;
        db.DatabaseName = "127.0.0.1:" + path;
        // The same character set as the connection in Select, so Cyrillic text is not read through
        // another one.
        db.Params.Lines = {"USER 'SYSDBA'", "PASSWORD '" + fbtest::ServerPassword() + "'",
                           "DEFAULT CHARACTER SET WIN1251"};
        db.CreateDatabase();
        fbtest::ExecuteEach(db, {"CREATE TABLE INFO (ID INTEGER NOT NULL, NOTE VARCHAR(40))"});
        return path;
    }

    // Ver1 is the version the database is at; the step raises it to CurrentVersion when the
    // upgrade succeeds. The fixed year is why the expected texts say [2026].
    void AddRow(const std::string& Name, int Type, const std::string& Ver1,
                const std::string& Directory) {
        TVersRow row;
        row.Name = Name;
        row.Year = 2026;
        row.ModuleType = Type;
        row.Ver1 = Ver1;
        row.Directory = Directory;
        host.run.memVers.Append(row);
    }

    // The script is read from memory, and ownership of the stream passes on with the unique_ptr.
    void AddScript(const std::string& Name, const std::string& Text) {
        support::AddScriptStream(host.run.MetaScripts, Name,
                                 std::make_unique<support::ScriptStream>(Text));
    }

    // The rows of a one-column query, as text ("<null>" for null).
    std::vector<std::string> Select(const std::string& Path, const std::string& Sql) {
        return fbtest::SelectColumn(
            "127.0.0.1:" + Path,
            {"user_name=SYSDBA", "password=" + fbtest::ServerPassword(), "lc_ctype=WIN1251"}, Sql);
    }

    std::vector<std::string> BackupFiles() const {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(backups.Path()))
            files.push_back(e.path().string());
        // A directory iterator promises no order. Sorted names let a test take the last one as the
        // newest, as long as the database names also sort in the order they were made.
        std::sort(files.begin(), files.end());
        return files;
    }

    // Only the posted messages are cleared, so that OnlyPost sees this run's alone. The visible
    // lines, LogLines and LastError carry over, and a test that runs the step repeatedly clears
    // what it needs.
    void RunStep() {
        host.posted.clear();
        steps.UpdateDatabases(host);
    }

    std::string VisibleText() const {
        std::string all;
        for (const auto& v : host.visible)
            all += v + "\n";
        return all;
    }

    // The server's own process writes the databases and the backups, so its user needs access to
    // both folders, not just the user running the tests.
    fbtest::TempFolder dbs{true};
    fbtest::TempFolder backups{true};
    TestHost host;
    TRunSteps steps;
};

// The procedure body contains semicolons, so the terminator is ^ while it is read. P_MARK is
// created here but called from the after lines; its row 99 therefore proves that those ran after
// the scripts.
const char* const kTablesScript = "SET SQL DIALECT 3;\n"
                                  "CREATE TABLE NEWT (A INTEGER NOT NULL, B VARCHAR(10));\n"
                                  "SET TERM ^ ;\n"
                                  "CREATE PROCEDURE P_MARK AS\n"
                                  "BEGIN\n"
                                  "  INSERT INTO INFO (ID, NOTE) VALUES (99, 'p_mark');\n"
                                  "END ^\n"
                                  "SET TERM ; ^\n";
// Depends on NEWT from kTablesScript and so has to be added after it. The INSERT names the column
// C, which Firebird accepts only once the ALTER has been committed.
const char* const kDataScript = "SET SQL DIALECT 3;\n"
                                "ALTER TABLE NEWT ADD C INTEGER;\n"
                                "INSERT INTO NEWT (A, B, C) VALUES (1, 'one', 10);\n";

} // namespace

// Two of the four rows qualify. The other two are passed over for different reasons, one for its
// module and one for being at the target version already.
TEST_F(UpgradeOnServer, UpgradesEveryDatabaseOfTheModule) {
    const std::string a = CreateDb("a.fdb");
    const std::string b = CreateDb("b.fdb");
    const std::string other = CreateDb("other.fdb");
    AddRow("Firm A", kModule, "1.0.0.0", a);                // local path
    AddRow("Firm B", kModule, "1.0.9.9", "127.0.0.1:" + b); // server:path
    AddRow("Other module", 3, "1.0.0.0", other);            // another module
    // Shares other.fdb with the row above, so one empty INFO table at the end proves that neither
    // row caused an upgrade.
    AddRow("Already new", kModule, "1.1.0.0", "127.0.0.1:" + other);
    // The second line leaves NOTE null; the after line fills it in. Row 2 reading 'after' thus
    // shows both phases in their order.
    host.run.BeforeScript = {"INSERT INTO INFO (ID, NOTE) VALUES (1, 'before')",
                             "insert into INFO (ID) values (2)"};
    AddScript("1_tables.sql", kTablesScript);
    AddScript("2_data.sql", kDataScript);
    // An after line may be a full statement or just the name of a procedure to execute.
    host.run.AfterScript = {"UPDATE INFO SET NOTE = 'after' WHERE ID = 2", "P_MARK"};

    RunStep();

    ASSERT_EQ(host.OnlyPost(), std::make_pair(Step::Done, Failure::None))
        << VisibleText() << host.run.LastError;
    EXPECT_EQ(host.visible.back(), "Актуализирането на базите премина успешно");
    EXPECT_TRUE(host.Logged("Актуализиране на база: Firm A [2026] [1.0.0.0 -> 1.1.0.0]"));
    EXPECT_TRUE(host.Logged("Актуализиране на база: Firm B [2026] [1.0.9.9 -> 1.1.0.0]"));
    // The number after the colon is 0 for success; a failed script logs its failure code less 400.
    EXPECT_TRUE(host.Logged("412:0"));
    EXPECT_TRUE(host.Logged("< Script executed succesfully! >"));
    const auto& rows = host.run.memVers.Rows;
    EXPECT_EQ(rows[0].Ver1, "1.1.0.0");
    EXPECT_EQ(rows[1].Ver1, "1.1.0.0");
    EXPECT_EQ(rows[2].Ver1, "1.0.0.0");
    for (const std::string& path : {a, b}) {
        // Select reads one column, so the two are joined. COALESCE is needed because joining a
        // null would make the whole text null and hide the ID.
        EXPECT_EQ(Select(path, "SELECT ID || ':' || COALESCE(NOTE, '') FROM INFO ORDER BY ID"),
                  (std::vector<std::string>{"1:before", "2:after", "99:p_mark"}))
            << path;
        // 1one10 takes the table from the first script and both the column C and the row from the
        // second.
        EXPECT_EQ(Select(path, "SELECT A || B || C FROM NEWT"), std::vector<std::string>{"1one10"});
    }
    EXPECT_TRUE(Select(other, "SELECT ID FROM INFO").empty());
    // One backup per upgraded database, each named in the visible log.
    const auto files = BackupFiles();
    // Two files for four rows: databases that are passed over are not backed up.
    ASSERT_EQ(files.size(), 2u);
    for (const auto& f : files)
        EXPECT_TRUE(Contains(VisibleText(), "Архив на базата: " + f)) << f;

    // Later runs keep only the newest backups of each database.
    host.run.Settings.BackupKeep = 2;
    // The scripts cannot run twice, since NEWT already exists in both databases. One after line
    // stays, because with nothing to run the step ends without making a backup.
    host.run.BeforeScript.clear();
    host.run.MetaScripts.clear();
    host.run.AfterScript = {"DELETE FROM INFO WHERE ID = 1"};
    for (int i = 0; i < 2; ++i) {
        for (auto& row : host.run.memVers.Rows)
            if (row.Name != "Already new") row.Ver1 = "1.0.0.0";
        RunStep();
        ASSERT_EQ(host.OnlyPost(), std::make_pair(Step::Done, Failure::None)) << host.run.LastError;
    }
    // Two databases with two backups each. Without pruning there would be six: two from the first
    // run and four from the repeats.
    EXPECT_EQ(BackupFiles().size(), 4u);
}

// An update that requires a version is applied only to the databases at that
// version; another database of the module keeps its own and is named.
TEST_F(UpgradeOnServer, OnlyDatabasesAtTheRequiredVersionAreUpgraded) {
    const std::string older = CreateDb("older.fdb");
    const std::string required = CreateDb("required.fdb");
    AddRow("Older", kModule, "1.0.0.0", older);
    AddRow("At required", kModule, "1.0.5.0", required);
    host.run.CurrentRequired = "1.0.5.0";
    AddScript("1_tables.sql", kTablesScript);

    RunStep();

    // Passing over a database at the wrong version is not a failure; the step goes on to the next
    // row and ends as Done.
    ASSERT_EQ(host.OnlyPost(), std::make_pair(Step::Done, Failure::None)) << host.run.LastError;
    EXPECT_EQ(host.run.memVers.Rows[0].Ver1, "1.0.0.0");
    EXPECT_EQ(host.run.memVers.Rows[1].Ver1, host.run.CurrentVersion);
    EXPECT_TRUE(Contains(VisibleText(), "Базата Older [2026] е пропусната: версията ѝ е 1.0.0.0, а "
                                        "актуализацията е за версия 1.0.5.0"))
        << VisibleText();
    // The end of the run names it as still behind.
    EXPECT_EQ(updaterun::StillPassedOver(host.run),
              std::vector<std::string>{"Older [2026] 1.0.0.0"});
    // The system table tells whether the script ran here, without a query on NEWT that would
    // itself fail when the table is absent.
    EXPECT_TRUE(Select(older, "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE "
                              "RDB$RELATION_NAME = 'NEWT'")
                    .empty());
    // Firebird pads this system column with blanks, so TRIM is needed for the text to equal NEWT.
    EXPECT_EQ(Select(required, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                               "RDB$RELATION_NAME = 'NEWT'"),
              std::vector<std::string>{"NEWT"});
}

TEST_F(UpgradeOnServer, FailuresStopTheRunAndNameTheBackup) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        // Null when the case has no metadata script.
        const char* script;
        std::vector<std::string> after;
        Failure code;
        std::string visible;           // a visible line of the failure
        std::string lastError;         // part of LastError
        std::vector<std::string> info; // INFO afterwards
    };
    // The cases fail on a before line, a definition, a data statement, an after line and a script
    // that cannot be parsed. CREATE TABLE INFO fails because CreateDb has already made that table.
    // Lines placed after the failing one, such as the inserts of 4 and 5, would show in INFO if
    // the run went on.
    const Case cases[] = {
        {"third before line",
         {"INSERT INTO INFO (ID) VALUES (1)", "INSERT INTO INFO (ID) VALUES (2)",
          "INSERT INTO NO_SUCH_TABLE (ID) VALUES (3)", "INSERT INTO INFO (ID) VALUES (4)"},
         nullptr,
         {},
         Failure::BeforeScript,
         "Грешка при изпълнение на \r\nINSERT INTO NO_SUCH_TABLE (ID) VALUES (3)\r\n",
         "NO_SUCH_TABLE",
         {}},
        {"metadata statement",
         {"INSERT INTO INFO (ID) VALUES (1)"},
         "CREATE TABLE OK1 (A INTEGER);\nCREATE TABLE INFO (X INTEGER);\n"
         "CREATE TABLE OK2 (A INTEGER);\n",
         {"INSERT INTO INFO (ID) VALUES (5)"},
         Failure::MetadataScript,
         "Възникнали са грешки при изпълнението на актуализиращия файл",
         "INFO",
         // The committed before line goes with the put-back database.
         {}},
        // The data statements since the last definition go with the one
        // that failed, also on a Firebird 3 server.
        {"third data statement of a metadata script",
         {},
         "INSERT INTO INFO (ID) VALUES (10);\nINSERT INTO INFO (ID) VALUES (11);\n"
         "INSERT INTO NO_SUCH_TABLE (ID) VALUES (12);\n",
         {},
         Failure::MetadataScript,
         "Възникнали са грешки при изпълнението на актуализиращия файл",
         "NO_SUCH_TABLE",
         {}},
        {"after line",
         {},
         nullptr,
         {"INSERT INTO INFO (ID) VALUES (7)", "P_NOT_THERE"},
         Failure::AfterScript,
         "Грешка при изпълнение на \r\nP_NOT_THERE\r\n",
         "P_NOT_THERE",
         {}},
        {"unreadable script",
         {},
         "CREATE TABLE OK1 (A INTEGER);\nCREATE TABLE ( ;\n",
         {},
         Failure::MetadataScript,
         "Възникнали са грешки при изпълнението на актуализиращия файл",
         "",
         {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The host serves all the cases. Text left in the visible lines or the log could satisfy
        // the checks of a later case, and an old row would be upgraded again.
        host.run.memVers.Rows.clear();
        host.run.MetaScripts.clear();
        host.visible.clear();
        host.run.LogLines.clear();
        const std::string path = CreateDb("f" + std::to_string(n++) + ".fdb");
        AddRow("Firm", kModule, "1.0.0.0", path);
        host.run.BeforeScript = c.before;
        if (c.script) AddScript("s.sql", c.script);
        host.run.AfterScript = c.after;
        // Backups of earlier cases stay in the folder, so the test looks for one file more than
        // before, not for a single file.
        const auto before = BackupFiles();

        RunStep();

        EXPECT_EQ(host.OnlyPost(), std::make_pair(Step::Error, c.code));
        EXPECT_TRUE(Contains(VisibleText(), c.visible)) << VisibleText();
        EXPECT_TRUE(Contains(host.run.LastError, c.lastError)) << host.run.LastError;
        EXPECT_EQ(host.run.memVers.Rows[0].Ver1, "1.0.0.0");
        EXPECT_EQ(Select(path, "SELECT ID FROM INFO ORDER BY ID"), c.info);
        // The error text names the backup made before, and how to restore it.
        const auto after = BackupFiles();
        // Must stop the test here: back() on an empty list is undefined.
        ASSERT_EQ(after.size(), before.size() + 1);
        // The databases are f0, f1 and so on, so the last name in sorted order belongs to this
        // case. That holds for up to ten cases; f10 would sort before f9.
        const std::string backup = after.back();
        EXPECT_TRUE(
            Contains(host.run.LastError, "\r\nАрхив на базата отпреди актуализирането: " + backup))
            << host.run.LastError;
        EXPECT_TRUE(Contains(host.run.LastError, "gbak -rep -se '127.0.0.1:service_mgr' -user "
                                                 "'SYSDBA' '" +
                                                     backup + "' '" + path + "'"))
            << host.run.LastError;
        // The command shows the user but must not show the password, since LastError is text for
        // people to read.
        EXPECT_FALSE(Contains(host.run.LastError, fbtest::ServerPassword()));
        // For example, a failed metadata script is code 406 and logs 412:6.
        EXPECT_TRUE(host.Logged("412:" + std::to_string(Number(c.code) - 400)));
    }
}

TEST_F(UpgradeOnServer, MetadataFailureCarriesTheEngineText) {
    const std::string path = CreateDb("m.fdb");
    AddRow("Firm", kModule, "1.0.0.0", path);
    // OK1 is created before INFO fails as a duplicate, so the absence of OK1 afterwards shows that
    // the database was put back and not merely left where it stopped.
    AddScript("s.sql", "CREATE TABLE OK1 (A INTEGER);\nCREATE TABLE INFO (X INTEGER);\n");
    RunStep();
    ASSERT_EQ(host.OnlyPost(), std::make_pair(Step::Error, Failure::MetadataScript));
    // The engine's error reached the log and LastError; statements committed
    // before the failing one went when the database was put back from its
    // backup, which the error text says.
    bool engineLine = false;
    // The prefix IBSQLExecErrorMessage: is 22 characters long, so substr(22) is the engine's text
    // alone, and LastError must contain that same text.
    for (const auto& l : host.run.LogLines)
        engineLine =
            engineLine || (l.rfind("IBSQLExecErrorMessage:", 0) == 0 && Contains(l, "INFO") &&
                           Contains(host.run.LastError, l.substr(22)));
    EXPECT_TRUE(engineLine) << host.run.LastError;
    const std::string countOk1 =
        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'OK1'";
    // COUNT returns one row even when nothing matches, so the expected result is the text 0, not
    // an empty list.
    EXPECT_EQ(Select(path, countOk1), std::vector<std::string>{"0"});
    EXPECT_TRUE(Contains(host.run.LastError, "е върната в състоянието си отпреди актуализирането"))
        << host.run.LastError;

    // The command of the error text brings the database back as it was.
    const std::string marker = "Възстановяване (на сървъра на базата): ";
    const auto at = host.run.LastError.find(marker);
    // Without the marker, npos plus its length would wrap round and cut the command from a wrong
    // place.
    ASSERT_NE(at, std::string::npos) << host.run.LastError;
    // The command is taken up to the end of LastError, so the error text must not put anything
    // after it.
    const std::string command = host.run.LastError.substr(at + marker.size());
    ASSERT_EQ(command.rfind("gbak ", 0), 0u) << command;
    // The command carries no password; gbak takes it from ISC_PASSWORD. The variable is removed
    // before the status is checked, so that a failed assertion does not leave it set for later
    // tests.
    setenv("ISC_PASSWORD", fbtest::ServerPassword().c_str(), 1);
    const int status = std::system((command + " > /dev/null 2>&1").c_str());
    unsetenv("ISC_PASSWORD");
    ASSERT_EQ(status, 0) << command;
    // The database had already been put back by the step, so this shows that the printed command
    // works over an existing file and gives the same state.
    EXPECT_EQ(Select(path, countOk1), std::vector<std::string>{"0"});
}

// One bare path and one with localhost: both mean this machine, so the files are looked for and
// the rows passed over. The step still ends as Done, but the versions must not rise, as nothing
// was upgraded.
TEST_F(UpgradeOnServer, MissingLocalFilesArePassedOver) {
    AddRow("Gone", kModule, "1.0.0.0", dbs.File("gone.fdb"));
    AddRow("Gone too", kModule, "1.0.0.0", "localhost:" + dbs.File("gone2.fdb"));
    // Gives the step something to run; otherwise it would end before looking at any database and
    // the test would prove nothing about missing files.
    host.run.BeforeScript = {"INSERT INTO INFO (ID) VALUES (1)"};
    RunStep();
    EXPECT_EQ(host.OnlyPost(), std::make_pair(Step::Done, Failure::None));
    EXPECT_EQ(host.visible.back(), "Актуализирането на базите премина успешно");
    EXPECT_EQ(host.run.memVers.Rows[0].Ver1, "1.0.0.0");
    EXPECT_EQ(host.run.memVers.Rows[1].Ver1, "1.0.0.0");
    EXPECT_TRUE(BackupFiles().empty());
}

TEST_F(UpgradeOnServer, NothingToRunTouchesNothing) {
    AddRow("Firm", kModule, "1.0.0.0", dbs.File("never.fdb"));
    RunStep();
    EXPECT_EQ(host.OnlyPost(), std::make_pair(Step::Done, Failure::None));
    EXPECT_EQ(host.run.LogLines, std::vector<std::string>{"401"});
    EXPECT_EQ(host.run.memVers.Rows[0].Ver1, "1.0.0.0");
}

// A failed backup must stop the upgrade before the first statement, because there would be nothing
// to go back to. With backups switched off the same folder does not matter and the upgrade goes
// through.
TEST_F(UpgradeOnServer, BackupFolderTheServerCannotWrite) {
    // Root's private folder: the server (user firebird) cannot write there.
    fbtest::TempFolder closed;
    // Mode 0700 shuts out everyone but the owner. The test relies on the server running as another
    // user than the tests.
    ASSERT_EQ(chmod(closed.Path().c_str(), 0700), 0);
    const struct {
        bool enabled;
        Step step;
        Failure code;
        std::vector<std::string> info;
    } cases[] = {
        {true, Step::Error, Failure::BackupFailed, {}},
        {false, Step::Done, Failure::None, {"1"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enabled);
        host.run.memVers.Rows.clear();
        const std::string path = CreateDb("c" + std::to_string(n++) + ".fdb");
        AddRow("Firm", kModule, "1.0.0.0", path);
        host.run.Settings.BackupEnabled = c.enabled;
        // Replaces the writable folder from SetUp.
        host.run.Settings.BackupFolder = closed.Path();
        host.run.BeforeScript = {"INSERT INTO INFO (ID) VALUES (1)"};
        RunStep();
        EXPECT_EQ(host.OnlyPost(), std::make_pair(c.step, c.code)) << host.run.LastError;
        EXPECT_EQ(Select(path, "SELECT ID FROM INFO"), c.info);
        EXPECT_EQ(host.run.memVers.Rows[0].Ver1, c.enabled ? "1.0.0.0" : "1.1.0.0");
        if (c.enabled) {
            // The server's own text, after the usual prefix; nothing to restore.
            EXPECT_EQ(host.run.LastError.rfind("Грешка: ", 0), 0u);
            // The prefix is 14 bytes in UTF-8, six Cyrillic letters of two bytes each plus a colon
            // and a space, so more than 24 bytes are needed. A bare prefix without the server's
            // reason does not pass.
            EXPECT_GT(host.run.LastError.size(), std::string("Грешка: ").size() + 10);
            EXPECT_FALSE(Contains(host.run.LastError, "gbak -rep"));
            EXPECT_TRUE(host.Logged("412:-1"));
        }
        // Neither case may leave a file behind: the failed backup no partial one, the disabled one
        // none at all.
        EXPECT_TRUE(std::filesystem::is_empty(closed.Path()));
    }
}

// The level follows the attached server: the script's forms run on this
// Firebird 3 server, and at st_FireBird_2x, which takes what Firebird 2.5
// takes, when the settings force it; forced to a level older still they are
// load errors and the script fails with 406.
TEST_F(UpgradeOnServer, TheServersVersionChoosesTheStatementLevel) {
    // The value 3 reaches R3 only if all three forms ran: the table recreated, the procedure
    // created and then executed. SET TERM shields the semicolon in the procedure's body.
    const char* const script =
        "RECREATE TABLE R3 (A INTEGER);\n"
        "SET TERM ^ ;\n"
        "CREATE OR ALTER PROCEDURE P3 AS BEGIN INSERT INTO R3 VALUES (3); END^\n"
        "SET TERM ; ^\n"
        "EXECUTE PROCEDURE P3;\n";
    const struct {
        const char* forced;
        Failure code;
        const char* level;
        std::vector<std::string> rows;
    } cases[] = {
        {"", Failure::None, "ServerVersion:st_FireBird_3x", {"3"}},
        {"st_FireBird_2x", Failure::None, "ServerVersion:st_FireBird_2x", {"3"}},
        {"st_FireBird_15", Failure::MetadataScript, "ServerVersion:st_FireBird_15", {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.forced);
        host.run.memVers.Rows.clear();
        host.run.MetaScripts.clear();
        host.run.LogLines.clear();
        // A level named here takes precedence over the one found from the attached server.
        host.run.Settings.EngineServerVersion = c.forced;
        const std::string path = CreateDb("level" + std::to_string(n++) + ".fdb");
        AddRow("Firm", kModule, "1.0.0.0", path);
        AddScript("s.sql", script);

        RunStep();

        EXPECT_EQ(host.OnlyPost().second, c.code) << host.run.LastError;
        EXPECT_TRUE(host.Logged(c.level));
        // Asks the system table first, because selecting from R3 would itself be an error in the
        // case where the script failed. There not even the first statement may have left a table.
        const bool created =
            Select(path, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'R3'") ==
            std::vector<std::string>{"1"};
        EXPECT_EQ(created, c.code == Failure::None);
        if (created) {
            EXPECT_EQ(Select(path, "SELECT A FROM R3"), c.rows);
        }
    }
}

// At st_FireBird_3x the metadata scripts are read and run in the dialect of
// the database they upgrade, as isql runs them: on a dialect 1 database a
// double-quoted text is a string and NUMERIC(15,2) is stored as a double; on
// a dialect 3 database a double-quoted text is a name.
TEST_F(UpgradeOnServer, ScriptsRunInTheDatabasesDialect) {
    const struct {
        int dialect;
        const char* script;
        const char* check;
        std::vector<std::string> rows;
    } cases[] = {
        {1,
         "CREATE TABLE D1 (A NUMERIC(15,2), B VARCHAR(10) DEFAULT \"one\");\n"
         "INSERT INTO D1 (A) VALUES (1.5);\n",
         "SELECT F.RDB$FIELD_TYPE || ':' || D.B FROM D1 D, RDB$RELATION_FIELDS R "
         "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
         "WHERE R.RDB$RELATION_NAME = 'D1' AND R.RDB$FIELD_NAME = 'A'",
         {"27:one"}},
        {3,
         "CREATE TABLE \"D3\" (\"A\" NUMERIC(15,2));\n"
         "INSERT INTO D3 (A) VALUES (1.5);\n",
         "SELECT F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS R "
         "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
         "WHERE R.RDB$RELATION_NAME = 'D3' AND R.RDB$FIELD_NAME = 'A'",
         {"16"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialect);
        host.run.memVers.Rows.clear();
        host.run.MetaScripts.clear();
        const std::string path = dbs.File("dialect" + std::to_string(c.dialect) + ".fdb");
        {
            // CreateDb does not set a dialect, so the database is made here, without INFO. The
            // inner block destroys this connection object before the step attaches to the same
            // file.
            platform::FbDatabase db;
            db.DatabaseName = "127.0.0.1:" + path;
            db.SQLDialect = c.dialect;
            db.Params.Lines = {"USER 'SYSDBA'", "PASSWORD '" + fbtest::ServerPassword() + "'",
                               "DEFAULT CHARACTER SET WIN1251"};
            db.CreateDatabase();
        }
        AddRow("Firm", kModule, "1.0.0.0", path);
        AddScript("s.sql", c.script);

        RunStep();

        ASSERT_EQ(host.OnlyPost(), std::make_pair(Step::Done, Failure::None))
            << VisibleText() << host.run.LastError;
        EXPECT_TRUE(host.Logged("ServerVersion:st_FireBird_3x"));
        // In Firebird's system tables type 27 is a double and 16 a 64-bit integer. So 27:one shows
        // dialect 1 storage together with "one" taken as a string, and 16 shows dialect 3, where
        // the quoted "D3" was taken as a name.
        EXPECT_EQ(Select(path, c.check), c.rows);
    }
}

// A metadata script reaches the server with its own line breaks: the stored
// source of a procedure is the script's text as isql stores it, LF for a
// script written with LF, CR LF for one written with CR LF.
TEST_F(UpgradeOnServer, StoredSourcesKeepTheScriptsLineBreaks) {
    const struct {
        const char* name;
        const char* lineBreak;
    } cases[] = {{"LF", "\n"}, {"CRLF", "\r\n"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.run.memVers.Rows.clear();
        host.run.MetaScripts.clear();
        const std::string path = CreateDb("breaks" + std::to_string(n++) + ".fdb");
        AddRow("Firm", kModule, "1.0.0.0", path);
        std::string script;
        // Every line gets the case's break, the last one included, so the script does not mix the
        // two kinds.
        for (const char* line : {"SET TERM ^ ;", "CREATE PROCEDURE P_SRC AS", "BEGIN", "  EXIT;",
                                 "END ^", "SET TERM ; ^"})
            script += std::string(line) + c.lineBreak;
        AddScript("s.sql", script);

        RunStep();

        ASSERT_EQ(host.OnlyPost(), std::make_pair(Step::Done, Failure::None))
            << VisibleText() << host.run.LastError;
        const std::string br = c.lineBreak;
        // The stored source starts at BEGIN, after the break that follows AS, and ends at END,
        // without the blank before the terminator. With LF that is 17 characters, with CR LF 19; a
        // break converted on the way would change the text.
        EXPECT_EQ(Select(path, "SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                               "WHERE RDB$PROCEDURE_NAME = 'P_SRC'"),
                  std::vector<std::string>{"BEGIN" + br + "  EXIT;" + br + "END"});
    }
}
