// The parts of the database upgrade that need no server: connection
// strings, backup names and their pruning, the engine event handlers.
#include "updaterun/core/Backup.h"
#include "updaterun/log/EngineLog.h"
#include "updaterun/steps/DatabaseUpgrade.h"

#include "TempDir.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace updaterun;

TEST(DatabaseUpgradeParts, ConnectionStringByKind) {
    TempDir dir;
    const std::string db = dir.path().string() + "/firm.fdb";
    // One byte will do: the Use rows need the file to exist, not to be a database.
    std::ofstream(db) << "x";
    const std::string missing = dir.path().string() + "/missing.fdb";
    const struct {
        std::string directory;
        std::string mainServer;
        TConnectionChoice choice;
        std::string connection;
    } cases[] = {
        {db, "127.0.0.1", TConnectionChoice::Use, "127.0.0.1:" + db},
        {db, "dbhost", TConnectionChoice::Use, "dbhost:" + db},
        {missing, "127.0.0.1", TConnectionChoice::PassOver, ""},
        {"127.0.0.1:" + db, "dbhost", TConnectionChoice::Use, "127.0.0.1:" + db},
        {"127.0.0.1:" + missing, "127.0.0.1", TConnectionChoice::PassOver, ""},
        {"LocalHost:" + missing, "127.0.0.1", TConnectionChoice::PassOver, ""},
        {"dbhost:" + missing, "127.0.0.1", TConnectionChoice::Use, "dbhost:" + missing},
        {"dbhost@C:\\db\\x.fdb", "127.0.0.1", TConnectionChoice::Use, "C:\\db\\x.fdb"},
        {"\\\\dbhost\\db\\x.fdb", "127.0.0.1", TConnectionChoice::Use, "db\\x.fdb"},
        {"\\\\dbhost", "127.0.0.1", TConnectionChoice::Invalid, ""},
        {"", "127.0.0.1", TConnectionChoice::Invalid, ""},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(DatabaseConnectionString(c.directory, c.mainServer, out), c.choice)
            << c.directory;
        // The string is part of the contract only with Use; for PassOver and Invalid the caller
        // gets the choice alone.
        if (c.choice == TConnectionChoice::Use) {
            EXPECT_EQ(out, c.connection) << c.directory;
        }
    }
}

// The server part is kept as written, port included, so dbhost/3051 can go in front of other paths
// unchanged.
TEST(DatabaseUpgradeParts, MainServerName) {
    const struct {
        const char* main;
        const char* server;
    } cases[] = {
        {"127.0.0.1:/srv/main.fdb", "127.0.0.1"},
        {"dbhost:/srv/main.fdb", "dbhost"},
        {"dbhost/3051:/srv/main.fdb", "dbhost/3051"},
        // A main database without a server part is reached on this machine.
        {"/srv/main.fdb", "127.0.0.1"},
        {"", "127.0.0.1"},
    };
    for (const auto& c : cases) {
        TRunState run;
        run.MainDatabase = c.main;
        EXPECT_EQ(MainServerName(run), c.server) << c.main;
    }
}

TEST(DatabaseUpgradeParts, BackupNamesKeepTheNewestPerDatabase) {
    TempDir dir;
    const std::string a = "127.0.0.1:/srv/firm 1/2024.fdb";
    const std::string b = "127.0.0.1:/srv/firm2/2024.fdb"; // same file name, other folder
    const std::string prefixA = BackupPrefix(a);
    EXPECT_EQ(prefixA.substr(0, 5), "2024-");
    // The databases differ only in their folder. With the stem 2024 alone they would share a
    // prefix, and pruning one would count and delete the other's backups.
    EXPECT_NE(prefixA, BackupPrefix(b));
    // Spaces, dots and Cyrillic letters must not reach the backup's file name; npos means no
    // character outside the set was found.
    EXPECT_EQ(
        BackupPrefix("db:/x/Фирма ООД.fdb")
            .find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"),
        std::string::npos);

    // Names sort by time; the time goes down to milliseconds.
    const auto t0 = std::chrono::system_clock::now();
    std::vector<std::string> made;
    // The five names are one millisecond apart. A coarser time would repeat a name, and the stream
    // would overwrite the earlier file instead of adding one.
    for (int i = 0; i < 5; ++i) {
        const std::string name =
            BackupFileName(dir.path().string(), a, t0 + std::chrono::milliseconds(i));
        // rfind with position 0 tests for a prefix: folder, slash, database prefix, hyphen, then
        // the time.
        ASSERT_EQ(name.rfind(dir.path().string() + "/" + prefixA + "-", 0), 0u) << name;
        std::ofstream(name) << i;
        made.push_back(name);
    }
    const std::string other = BackupFileName(dir.path().string() + "/", b, t0);
    std::ofstream(other) << "b";
    // This file shares the prefix of the backups but does not have the form of a backup name, so
    // pruning has to look at more than the prefix.
    std::ofstream(dir.path().string() + "/" + prefixA + "-notes.txt") << "kept";

    // Five backups with two to keep: 0, 1 and 2 go, which is the returned 3, and 3 and 4 stay.
    EXPECT_EQ(PruneBackups(a, dir.path().string(), 2), 3);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::filesystem::exists(made[i]), i >= 3) << made[i];
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::exists(dir.path().string() + "/" + prefixA + "-notes.txt"));
    // Keep 0 still keeps the backup just made; a remote server's folder is
    // not touched from here.
    EXPECT_EQ(PruneBackups(a, dir.path().string(), 0), 1);
    EXPECT_TRUE(std::filesystem::exists(made[4]));
    EXPECT_EQ(PruneBackups("dbhost:/srv/firm2/2024.fdb", dir.path().string(), 1), 0);
}

TEST(DatabaseUpgradeParts, RestoreHintNamesFileAndCommand) {
    const std::string hint =
        RestoreHint("/var/backups/renoval/x.fbk", "dbhost:/srv/it's.fdb", "SYSDBA");
    EXPECT_NE(hint.find("\r\nАрхив на базата отпреди актуализирането: /var/backups/renoval/x.fbk"),
              std::string::npos);
    // The server part moves into -se and the database path stands without it. A quote inside a
    // shell's single quotes has to close them, add an escaped quote and open them again, hence
    // it'\''s.
    EXPECT_NE(hint.find("gbak -rep -se 'dbhost:service_mgr' -user 'SYSDBA' "
                        "'/var/backups/renoval/x.fbk' '/srv/it'\\''s.fdb'"),
              std::string::npos)
        << hint;
}

TEST(DatabaseUpgradeParts, EngineTextBecomesUtf8) {
    TestHost host;
    // "Грешка" and "Таблица" in code page 1251.
    IBSQLExecLogNextLine(host, "< Exec SQL >: \xd2\xe0\xe1\xeb\xe8\xf6\xe0: create");
    IBSQLExecErrorMessage(host, "\xc3\xf0\xe5\xf8\xea\xe0 42");
    // This event and the next add nothing: four calls leave two log lines.
    IBSQLExecBeforeStatementExecute(host, 3);
    DBCConnectionFIBLogNextLine(host, "dropped");
    EXPECT_EQ(host.run.LogLines, (std::vector<std::string>{"< Exec SQL >: Таблица: create",
                                                           "IBSQLExecErrorMessage:Грешка 42"}));
    EXPECT_TRUE(host.visible.empty());
    // LastError holds the bare text; the IBSQLExecErrorMessage: prefix belongs to the log line
    // alone.
    EXPECT_EQ(host.run.LastError, "Грешка 42");
}
