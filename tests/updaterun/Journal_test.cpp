/*
 * Tests the run journal at two levels. The first two tests write through TJournal into a temporary
 * folder and check what ReadJournal gives back, damaged lines and an unwritable place included.
 * The other two skip the disk: they hand JournalRecords entries built by the small helpers below,
 * then question the resulting records through UnsettledDatabases, HeldDatabases,
 * FirstAttemptBackup and HistoryList. Entries that share an id form one record, and their order in
 * the list is the order of events.
 */
#include "updaterun/core/Journal.h"
#include "updaterun/core/JournalRecords.h"

#include "TempDir.h"

#include <QJsonObject>
#include <fstream>
#include <gtest/gtest.h>

using namespace updaterun;

namespace {

// Fields is a copy, and insert replaces a key that is already there, so these three values win
// over whatever the caller passed. The fixed time is what the history test expects to see as
// "2026-12-18 06:00".
QJsonObject E(long Id, const char* Event, QJsonObject Fields = {}) {
    Fields.insert("id", static_cast<qint64>(Id));
    Fields.insert("event", Event);
    Fields.insert("time", "2026-12-18T06:00:00Z");
    return Fields;
}

// The default target "1.1" has to match the version given to FirstAttemptBackup in
// DatabasesAcrossRecords, or the backup expectations there lose their meaning.
QJsonObject Db(const char* Connection, const char* To = "1.1") {
    return {{"connection", Connection}, {"to", To}, {"type", 1}};
}

QJsonObject End(const char* Connection, const char* State) {
    return {{"connection", Connection}, {"state", State}, {"text", State}};
}

QJsonObject Block(const char* Connection, const char* Name, const char* State) {
    return {{"connection", Connection}, {"block", Name}, {"state", State}};
}

QJsonObject Backup(const char* Connection, const char* File) {
    return {{"connection", Connection}, {"file", File}};
}

// A first attempt at the update put back from its backup b1, then a second
// one (backup b2) that ended as Second.
std::vector<QJsonObject> TwoAttempts(const char* Connection, const char* Second) {
    // Both attempts aim at the same version under different ids. With Second "restored" the
    // expected backup is b1, not b2, since b2 was taken after the first attempt; with "finished"
    // none is expected.
    return {E(1, "database", Db(Connection)),
            E(1, "backup", Backup(Connection, "b1")),
            E(1, "database-end", End(Connection, "restored")),
            E(2, "database", Db(Connection)),
            E(2, "backup", Backup(Connection, "b2")),
            E(2, "database-end", End(Connection, Second))};
}

} // namespace

TEST(Journal, RecordsGetRisingIdsAndDamagedLinesArePassedOver) {
    TempDir dir;
    const std::string folder = dir / "var/lib/renoval";
    {
        // The inner scope ends this journal before raw text is appended. The second journal is a
        // new object, so it can reach id 2 only from what the file holds.
        TJournal first(folder);
        EXPECT_EQ(first.Begin("run", {{"origin", "UPDATE.XML"}}), "");
        EXPECT_EQ(first.Id(), 1);
        EXPECT_EQ(first.Add("end", {{"outcome", "success"}, {"code", 0}}), "");
    }
    // A line cut off by a crash, one that is no JSON object, one without an id.
    {
        std::ofstream out(JournalFile(folder), std::ios::app);
        // Four lines are appended: three damaged ones and a blank one. Three warnings are
        // expected, so the blank line has to pass silently.
        out << "{\"id\":1,\"event\":\"upd\n[1,2]\n{\"event\":\"end\"}\n\n";
    }
    TJournal second(folder);
    EXPECT_EQ(second.Begin("restore", {{"restores", 1}}), "");
    EXPECT_EQ(second.Id(), 2);

    const TJournalRead read = ReadJournal(folder);
    EXPECT_TRUE(read.Exists);
    // The three good entries are the two that Begin wrote and the one from Add.
    ASSERT_EQ(read.Entries.size(), 3u);
    EXPECT_EQ(read.Warnings.size(), 3u);
    const std::vector<TRunRecord> records = JournalRecords(read.Entries);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].Succeeded());
    EXPECT_EQ(records[0].Origin, "UPDATE.XML");
    EXPECT_EQ(records[1].Kind, "restore");
    EXPECT_EQ(records[1].Restores, 1);
    EXPECT_FALSE(records[1].Ended);
}

TEST(Journal, AJournalThatCannotBeWrittenIsToldOnceAndNeverThrows) {
    TempDir dir;
    // A regular file stands where the parent folder should be, so the journal's folder cannot be
    // created whatever rights the test runs with.
    const std::string blocked = dir / "file";
    std::ofstream(blocked) << "not a folder";
    TJournal journal(blocked + "/journal");
    EXPECT_NE(journal.Begin("run"), "");
    // After a failed Begin, Add returns the empty text although nothing is stored; an empty result
    // from Add is therefore no proof of a written entry.
    EXPECT_EQ(journal.Add("end", {{"outcome", "success"}}), "");
    EXPECT_FALSE(ReadJournal(blocked + "/journal").Exists);
}

// What earlier records tell a run about a database: whether an interrupted
// run left it unsettled (and changed), whether it waits for the
// administrator, and which backup stands for it before the update.
TEST(Journal, DatabasesAcrossRecords) {
    struct Case {
        const char* name;
        std::vector<QJsonObject> entries;
        // The value of changed is compared only in cases where unsettled is true.
        bool unsettled, changed, held;
        const char* firstBackup;
    };
    const char* x = "127.0.0.1:/data/x.fdb";
    // A later database-end overrides an earlier one for the same connection, whether it stands in
    // the same record ("held", then "restored" with by 2) or in a later one ("held" in 1,
    // "resolved" in 2).
    const std::vector<Case> cases = {
        {"killed after the before lines were committed",
         {E(1, "database", Db(x)), E(1, "backup", Backup(x, "b1")),
          E(1, "block", Block(x, "before", "reached")),
          E(1, "block", Block(x, "before", "committed"))},
         true,
         true,
         false,
         "b1"},
        {"killed before any block",
         {E(1, "database", Db(x)), E(1, "backup", Backup(x, "b1"))},
         true,
         false,
         false,
         "b1"},
        {"a metadata block reached changes the database",
         {E(1, "database", Db(x)), E(1, "block", Block(x, "metadata", "reached"))},
         true,
         true,
         false,
         ""},
        {"left held by a failure without a backup",
         {E(1, "database", Db(x)), E(1, "block", Block(x, "metadata", "reached")),
          E(1, "database-end", End(x, "held"))},
         false,
         true,
         true,
         ""},
        {"held, then put back by a later record",
         {E(1, "database", Db(x)), E(1, "database-end", End(x, "held")),
          E(1, "database-end", QJsonObject{{"connection", x}, {"state", "restored"}, {"by", 2}})},
         false,
         false,
         false,
         ""},
        {"held, then marked resolved",
         {E(1, "database", Db(x)), E(1, "database-end", End(x, "held")), E(2, "database", Db(x)),
          E(2, "database-end", End(x, "resolved"))},
         false,
         false,
         false,
         ""},
        {"the first attempt's backup stands until the update succeeds", TwoAttempts(x, "restored"),
         false, false, false, "b1"},
        {"an update that succeeded closes its attempts", TwoAttempts(x, "finished"), false, false,
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TRunRecord> records = JournalRecords(c.entries);
        const std::vector<TUnsettled> unsettled = UnsettledDatabases(records, 99);
        // A fatal assertion, because unsettled[0] is read next; a wrong size also ends the test
        // before the remaining cases.
        ASSERT_EQ(unsettled.size(), c.unsettled ? 1u : 0u);
        if (c.unsettled) {
            EXPECT_EQ(unsettled[0].Id, 1);
            EXPECT_EQ(unsettled[0].Database.Changed(), c.changed);
        }
        EXPECT_EQ(HeldDatabases(records).count(x), c.held ? 1u : 0u);
        EXPECT_EQ(FirstAttemptBackup(records, x, "1.1"), c.firstBackup);
    }
}

TEST(Journal, HistoryListsNewestFirstWithTheIdFirst) {
    // Record 3 has a start but no end, which the list must show as interrupted.
    const std::vector<TRunRecord> records = JournalRecords(
        {E(1, "start", {{"kind", "run"}}),
         E(1, "update", {{"type", 1}, {"name", "Trade"}, {"from", "1.0"}, {"to", "1.1"}}),
         E(1, "update-done", {{"type", 1}, {"to", "1.1"}}),
         E(1, "end", {{"outcome", "success"}, {"code", 0}}), E(2, "start", {{"kind", "run"}}),
         E(2, "end", {{"outcome", "failed"}, {"code", 406}}), E(3, "start", {{"kind", "run"}})});
    const std::string list = HistoryList(records);
    const auto at = [&](const char* text) { return list.find(text); };
    ASSERT_NE(at("    3 | 2026-12-18 06:00 | run       | interrupted"), std::string::npos) << list;
    ASSERT_NE(at("    2 | 2026-12-18 06:00 | run       | failed 406"), std::string::npos) << list;
    ASSERT_NE(at("    1 | 2026-12-18 06:00 | run       | success     | Trade 1.0 -> 1.1\n"),
              std::string::npos)
        << list;
    // Smaller offsets mean earlier lines. The assertions above have already proved that these
    // texts occur, so no npos enters the comparison.
    EXPECT_LT(at("    3 |"), at("    2 |"));
    EXPECT_LT(at("    2 |"), at("    1 |"));
}
