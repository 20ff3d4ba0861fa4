// The plain script runner on an embedded database.
#include "updaterun/steps/SqlScriptRunner.h"

#include "platform/FbQuery.h"

#include "FbQueries.h"
#include "FirebirdTestEnv.h"

#include <gtest/gtest.h>

using namespace updaterun;
using platform::FbValue;

// A line is taken as a statement when its first seven characters, in either letter case, are
// SELECT, UPDATE, INSERT or DELETE with the blank after it. Anything else becomes a procedure
// call, so "SELECT" alone (six characters), "SELECT*" and a leading blank all get the EXECUTE
// prefix.
TEST(SqlLineText, KindByTheFirstSevenCharacters) {
    const struct {
        const char* line;
        // How many values are to be bound. They become parameters numbered from zero, so 3 gives
        // (?P0,?P1,?P2), while 0 adds no brackets.
        std::size_t values;
        const char* text;
    } cases[] = {
        {"SELECT 1 FROM RDB$DATABASE", 0, "SELECT 1 FROM RDB$DATABASE"},
        {"select 1 from rdb$database", 0, "select 1 from rdb$database"},
        {"UpDaTe T SET A = 1", 0, "UpDaTe T SET A = 1"},
        {"INSERT INTO T VALUES (1)", 0, "INSERT INTO T VALUES (1)"},
        {"delete from T", 0, "delete from T"},
        {"SELECT* FROM T", 0, "EXECUTE  PROCEDURE SELECT* FROM T"},
        {"SELECT", 0, "EXECUTE  PROCEDURE SELECT"},
        {" SELECT 1", 0, "EXECUTE  PROCEDURE  SELECT 1"},
        {"P_FIX(1, 'a')", 0, "EXECUTE  PROCEDURE P_FIX(1, 'a')"},
        {"P_FIX", 1, "EXECUTE  PROCEDURE P_FIX(?P0)"},
        {"P_FIX", 3, "EXECUTE  PROCEDURE P_FIX(?P0,?P1,?P2)"},
        {"", 0, "EXECUTE  PROCEDURE "},
    };
    // The line is printed on a mismatch, since the cases have no names.
    for (const auto& c : cases)
        EXPECT_EQ(SqlLineText(c.line, c.values), c.text) << c.line;
}

namespace {

// Gives each test a new database file with an open transaction. The file is made through a
// separate connection, which is closed before the tested one opens it.
class RunnerDb : public ::testing::Test {
protected:
    void SetUp() override {
        fbtest::UseOwnLockFolder();
        platform::FbDatabase creator;
        creator.DatabaseName = dir.File("r.fdb");
        creator.Params.Lines = {"USER 'SYSDBA'", "DEFAULT CHARACTER SET WIN1251"};
        creator.CreateDatabase();
        fbtest::ExecuteEach(
            creator,
            {
                "CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20))",
                "CREATE PROCEDURE P_ADD (N INTEGER) AS BEGIN INSERT INTO T (ID) VALUES (:N); END",
                "CREATE PROCEDURE P_ADD2 (A INTEGER, B INTEGER) AS BEGIN "
                "INSERT INTO T (ID) VALUES (:A + :B); END",
                "CREATE PROCEDURE P_TEN AS BEGIN INSERT INTO T (ID) VALUES (10); END",
            });
        creator.Disconnect();

        db.DatabaseName = dir.File("r.fdb");
        db.Params.Lines = {"user_name=SYSDBA", "lc_ctype=WIN1251"};
        db.Connect();
        tr.SetDefaultDatabase(&db);
        tr.StartTransaction();
    }

    // Reads through the test's own transaction, so rows that are not committed yet are seen too.
    std::vector<std::int64_t> Ids() {
        platform::FbQuery q;
        q.SetDatabase(&db);
        q.SetTransaction(&tr);
        q.SetSQL("SELECT ID FROM T ORDER BY ID");
        q.ExecQuery();
        std::vector<std::int64_t> ids;
        for (; !q.Eof(); q.Next())
            ids.push_back(q.Field(0).AsInt64());
        return ids;
    }

    // Declared first so that it is destroyed last, after the transaction and the connection that
    // use the file in it.
    fbtest::TempFolder dir;
    platform::FbDatabase db;
    platform::FbTransaction tr;
};

} // namespace

TEST_F(RunnerDb, RunsLinesInTheCallersTransaction) {
    const struct {
        const char* line;
        std::vector<FbValue> values;
        bool ok;
        const char* error; // part of the server's message for a failing line
    } cases[] = {
        {"INSERT INTO T (ID) VALUES (1)", {}, true, ""},
        {"insert into T (ID, NAME) values (2, '\xe4\xe2\xe0')", {}, true, ""},
        {"UPDATE T SET NAME = 'x' WHERE ID = 1", {}, true, ""},
        {"SELECT * FROM T", {}, true, ""},
        {"P_ADD(3)", {}, true, ""},
        {"P_TEN", {}, true, ""},
        {"P_ADD", {FbValue::Integer(4)}, true, ""},
        {"P_ADD2", {FbValue::Integer(2), FbValue::Integer(3)}, true, ""},
        {"SELECT* FROM T", {}, false, "Token unknown"},
        {"CREATE TABLE X (A INTEGER)", {}, false, "Token unknown"},
        {"", {}, false, "Unexpected end of command"},
        {"P_MISSING", {}, false, "P_MISSING"},
        {"INSERT INTO T (ID) VALUES ('abc')", {}, false, "conversion error"},
        {"DELETE FROM NO_SUCH_TABLE", {}, false, "NO_SUCH_TABLE"},
    };
    // The cases share one transaction, so a failing line must also leave the rows of the earlier
    // lines in place.
    for (const auto& c : cases) {
        // A text set beforehand shows that a successful line clears the error instead of leaving
        // it as it was.
        std::string error = "stale";
        EXPECT_EQ(ExecSQLStatement(db, tr, c.line, error, c.values), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(error, "") << c.line;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.line << ": " << error;
        }
        // The runner never ends the caller's transaction.
        EXPECT_TRUE(tr.Active()) << c.line;
    }
    // Row 4 comes from the value bound to P_ADD, 5 from P_ADD2 adding 2 and 3, and 10 from P_TEN.
    EXPECT_EQ(Ids(), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 10}));
    // Nothing was committed: the caller's rollback takes every line back.
    tr.Rollback();
    // Ids() reads in this transaction, so it has to be started again after the rollback.
    tr.StartTransaction();
    EXPECT_TRUE(Ids().empty());
}

// Without a connection the call returns false before it touches the error text, unlike a line the
// server refuses. The transaction is ended before the disconnect.
TEST_F(RunnerDb, NotConnectedLeavesTheErrorTextAlone) {
    tr.Rollback();
    db.Disconnect();
    std::string error = "earlier";
    EXPECT_FALSE(ExecSQLStatement(db, tr, "INSERT INTO T (ID) VALUES (1)", error));
    EXPECT_EQ(error, "earlier");
}
