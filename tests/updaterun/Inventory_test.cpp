// The module inventory against a test installation on the Firebird server on
// 127.0.0.1 (scripts/firebird-server start).
#include "updaterun/steps/Inventory.h"

#include "FbQueries.h"
#include "FirebirdTestEnv.h"
#include "TempDir.h"
#include "TestHost.h"
#include "TestInstallation.h"
#include "platform/CodePage.h"
#include "platform/FbDatabase.h"
#include "updaterun/core/RunSteps.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

using updaterun::Failure;

namespace {

// The installation's settings in a plain host, the system database path as
// the server configuration would give it.
struct InventoryRun {
    InventoryRun(const TestInstallation& installation, const std::string& path) {
        host.run.Settings = platform::LoadSettings(installation.Config()).settings;
        host.run.SystemDatabasePath = path;
        updaterun::InstallInventory(steps);
    }
    Failure Open() { return steps.OpenInventory(host); }

    TestHost host;
    updaterun::TRunSteps steps;
};

// Runs statements on a database of the installation as its administrator.
void Execute(const std::string& file, const std::vector<std::string>& statements) {
    platform::FbDatabase db;
    db.DatabaseName = "127.0.0.1:" + file;
    updaterun::ApplyConnectionSettings({"SYSDBA", fbtest::ServerPassword(), "WIN1251", 3, ""}, db);
    db.Connect();
    fbtest::ExecuteEach(db, statements);
}

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

} // namespace

// Every form of the path on POSIX: kind 0 local files, kind 1 "\\server\path"
// and kind 2 "server@path" losing their server part, kind 3 "server:path"
// unchanged with a file check for the loopback names only.
TEST(Inventory, PathKindsAndTheirRejections) {
    REQUIRE_FIREBIRD_SERVER();
    TempDir dir;
    const TestInstallation installation(dir.path());
    const std::string main = installation.MainDatabase();
    const std::string missing = dir / "missing.fdb";
    struct Case {
        std::string path;
        Failure code;
        std::string connection; // MainDatabase when connected
    };
    const Case cases[] = {
        {main, Failure::None, "127.0.0.1:" + main},
        {missing, Failure::InventoryDatabaseNotFound, ""},
        {"C:\\data\\main.fdb", Failure::InventoryDatabaseNotFound, ""},
        {"127.0.0.1:" + main, Failure::None, "127.0.0.1:" + main},
        {"LocalHost:" + main, Failure::None, "LocalHost:" + main},
        {"localhost:" + missing, Failure::InventoryDatabaseNotFound, ""},
        {"localhost:C:\\data\\main.fdb", Failure::InventoryDatabaseNotFound, ""},
        {"127.0.0.1:" + missing, Failure::InventoryDatabaseNotFound, ""},
        // Another server name: used unchanged, no file check here.
        {"127.0.0.1/3050:" + main, Failure::None, "127.0.0.1/3050:" + main},
        {"127.0.0.1/3050:" + missing, Failure::InventoryConnect, "127.0.0.1/3050:" + missing},
        {"srv@127.0.0.1:" + main, Failure::None, "127.0.0.1:" + main},
        {"\\\\srv\\127.0.0.1:" + main, Failure::None, "127.0.0.1:" + main},
        {"\\\\srv", Failure::InventoryConfig, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        InventoryRun run(installation, c.path);
        EXPECT_EQ(run.Open(), c.code);
        EXPECT_EQ(run.host.run.MainDatabase, c.connection);
        const bool connected = c.code == Failure::None;
        EXPECT_EQ(run.host.run.memVers.Rows.size(), connected ? 4u : 0u);
        // A rejected path is no exception: there is no text to show.
        if (c.code == Failure::InventoryConfig || c.code == Failure::InventoryDatabaseNotFound) {
            EXPECT_EQ(run.host.run.LastError, "");
        }
        if (c.code == Failure::InventoryConnect) {
            EXPECT_TRUE(run.host.run.LastError.starts_with("Грешка: ")) << run.host.run.LastError;
        }
        EXPECT_TRUE(run.host.posted.empty());
    }
}

// Every field of every listed row, Cyrillic texts in UTF-8; the removed
// database (exist = 0) is not listed. The upgrade's connection, made with
// the inventory's settings, reads a firm database's Cyrillic text intact.
TEST(Inventory, RowsArriveIntact) {
    REQUIRE_FIREBIRD_SERVER();
    TempDir dir;
    const TestInstallation installation(dir.path());
    InventoryRun run(installation, installation.MainDatabase());
    ASSERT_EQ(run.Open(), Failure::None) << run.host.run.LastError;
    const auto& memVers = run.host.run.memVers;
    EXPECT_TRUE(memVers.IsOpen());
    ASSERT_EQ(memVers.Rows.size(), std::size(TestInstallation::kBases));
    for (size_t i = 0; i < memVers.Rows.size(); ++i) {
        const updaterun::TVersRow& row = memVers.Rows[i];
        const TestInstallation::Base& base = TestInstallation::kBases[i];
        SCOPED_TRACE(base.file);
        EXPECT_EQ(row.RecNo, static_cast<int>(i) + 1);
        EXPECT_EQ(row.ID, static_cast<int>(i) + 1);
        EXPECT_EQ(row.Name, base.name);
        EXPECT_EQ(row.Year, 2026);
        EXPECT_EQ(row.Directory, installation.DataDir() + base.file);
        EXPECT_EQ(row.ModuleName, base.moduleName);
        EXPECT_EQ(row.ModuleType, base.moduleType);
        EXPECT_EQ(row.Ver1, "1.0.0.0");
        EXPECT_EQ(row.Ver2, "1.0.0.0");
        EXPECT_EQ(row.Exist, 1);
        EXPECT_TRUE(run.host.Logged(fmt::format("{} ({}): {} [2026] версия 1.0.0.0",
                                                base.moduleName, base.moduleType, base.name)));
    }
    EXPECT_TRUE(run.host.Logged("Инсталирани бази: 4"));

    platform::FbDatabase upgrade;
    updaterun::ApplyConnectionSettings(updaterun::InventoryConnectionSettings(run.host.run),
                                       upgrade);
    upgrade.DatabaseName = "127.0.0.1:" + memVers.Rows[3].Directory;
    const std::vector<std::string> names = fbtest::SelectColumn(upgrade, "select NAME from FIRM");
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(platform::Cp1251ToUtf8(names[0]), "Гама и синове АД");
}

// A refused login (12), a failing procedure (13) and an empty result (the
// run goes on); the server's text reaches LastError, the password no log
// line. A second build of the installation starts afresh.
TEST(Inventory, ConnectionAndQueryFailures) {
    REQUIRE_FIREBIRD_SERVER();
    TempDir dir;
    TestInstallation installation(dir.path());
    const std::string password = fbtest::ServerPassword();
    const std::string wrongPassword = "wrong-" + password;
    struct Case {
        const char* name;
        std::vector<std::string> prepare; // statements on the system database first
        std::string password;
        Failure code;
        const char* serverText; // in LastError
        size_t rows;
    };
    const Case cases[] = {
        {"wrong password",
         {},
         wrongPassword,
         Failure::InventoryConnect,
         "Your user name and password are not defined",
         0},
        {"empty result", {"update MODULEBASES set EXIST = 0"}, password, Failure::None, "", 0},
        {"failing procedure",
         {"alter procedure GETBASEYEARSDIRECTORY returns (ID integer, NAME varchar(100), "
          "\"YEAR\" integer, DIRECTORY varchar(255), MODULENAME varchar(100), MODULETYPE "
          "integer, VER1 varchar(15), VER2 varchar(15), EXIST smallint) as "
          "begin ID = 1; EXIST = 1; suspend; ID = 1 / 0; suspend; end"},
         password,
         Failure::InventoryQuery,
         "divide by zero",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.prepare.empty()) Execute(installation.MainDatabase(), c.prepare);
        InventoryRun run(installation, installation.MainDatabase());
        run.host.run.Settings.DatabasePassword = c.password;
        EXPECT_EQ(run.Open(), c.code);
        const std::string& lastError = run.host.run.LastError;
        if (c.code == Failure::None) {
            EXPECT_EQ(lastError, "");
            EXPECT_TRUE(run.host.run.memVers.IsOpen());
        } else {
            EXPECT_TRUE(lastError.starts_with("Грешка: ")) << lastError;
            EXPECT_NE(lastError.find(c.serverText), std::string::npos) << lastError;
        }
        EXPECT_EQ(run.host.run.memVers.Rows.size(), c.rows);
        EXPECT_FALSE(AnyLineHas(run.host.run.LogLines, password));
        EXPECT_EQ(lastError.find(password), std::string::npos);
        // What the error step does with the inventory.
        run.steps.CloseInventory(run.host);
    }
    // Built again on the same folder: afresh, the changes above are gone.
    installation = TestInstallation(dir.path());
    InventoryRun again(installation, installation.MainDatabase());
    EXPECT_EQ(again.Open(), Failure::None) << again.host.run.LastError;
    EXPECT_EQ(again.host.run.memVers.Rows.size(), 4u);
}
