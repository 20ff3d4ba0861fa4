// The executor at st_FireBird_3x beside the older levels: the records of
// COMMIT, ROLLBACK and SET AUTODDL, the load's errors as errors of the run,
// script lines of the records and the text of a failed statement.
#include "ExecTestDb.h"

using namespace engine;
using exectest::ExecDb;

using Lines = std::vector<std::string>;

namespace {

// Type, object name and sub-name of each record, one text per record.
Lines Records(const TIBSQLExec& exec) {
    Lines r;
    for (const auto& st : exec.Statements)
        r.push_back(std::to_string(int(st->StatementType)) + " " + st->ObjName + " " + st->SubName +
                    " @" + std::to_string(st->Line));
    return r;
}

} // namespace

TEST_F(ExecDb, TransactionStatementsAreRecordsOnlyAtFirebird3) {
    const std::string script = "CREATE TABLE T (A INTEGER);\n"
                               "COMMIT;\n"
                               "\n"
                               "SET AUTODDL OFF;\n"
                               "ROLLBACK WORK;\n";
    exec.IBServerOptions->SQLServerVersion = st_FireBird_3x;
    Load(script);
    EXPECT_EQ(Records(exec), (Lines{"6 T  @1", "19   @2", "3 AUTODDL OFF @4", "20   @5"}));
    EXPECT_FALSE(exec.Messages.HasErrors());

    // The older levels as before: COMMIT makes no record, ROLLBACK is an
    // unknown statement (a record the parser could not read) and SET AUTODDL
    // a plain setting.
    exec.IBServerOptions->SQLServerVersion = st_FireBird_2x;
    Load(script);
    EXPECT_EQ(Records(exec), (Lines{"6 T  @1", "3   @4", "21   @5"}));
    ASSERT_TRUE(exec.Messages.HasErrors());
    EXPECT_EQ(exec.Messages[0].Text, "Unknown statement: <Ident>");
}

TEST_F(ExecDb, LoadErrorsCountInTheRunOnlyAtFirebird3) {
    const std::string script = "CREATE TABLE A (X INTEGER);\nFROBNICATE;\n";
    for (const auto level : {st_FireBird_2x, st_FireBird_3x}) {
        SCOPED_TRACE(ServerVersionName(level));
        const std::string file = dir.File(std::string(ServerVersionName(level)) + ".fdb");
        CreateDb(file);
        database.DatabaseName = file;
        exec.IBServerOptions->SQLServerVersion = level;
        const bool ok = Run(script);
        EXPECT_EQ(ok, level != st_FireBird_3x);
        // The parser reports the unknown word; the statement ends at its terminator.
        EXPECT_EQ(rec.log.back(), level == st_FireBird_3x ? "< Script executed: 1 errors... >"
                                                          : "< Script executed succesfully! >");
        // The statements the parser read still ran.
        EXPECT_EQ(Select("select count(*) from rdb$relations where rdb$relation_name = 'A'", file),
                  (Lines{"1"}));
    }
}

TEST_F(ExecDb, LoadDialectIsWhereTheParserStarts) {
    // "Q" is a name in dialect 3 and a string in dialect 1.
    exec.LoadDialect = 3;
    Load("CREATE TABLE \"Q\" (A INTEGER);\n");
    EXPECT_EQ(Records(exec), (Lines{"6 Q  @1"}));
    EXPECT_EQ(exec.IBServerOptions->SQLDialect, 3);
    exec.LoadDialect = 1;
    Load("CREATE TABLE \"Q\" (A INTEGER);\n");
    EXPECT_TRUE(exec.Messages.HasErrors());
    EXPECT_EQ(exec.IBServerOptions->SQLDialect, 1);
}

TEST(StatementHead, FirstWordsOnOneLine) {
    const struct {
        const char* Text;
        const char* Head;
    } cases[] = {
        {"CREATE TABLE T (A INTEGER)", "CREATE TABLE T (A INTEGER)"},
        {"CREATE   TABLE\r\n  T\t(A INTEGER)", "CREATE TABLE T (A INTEGER)"},
        {"INSERT INTO T VALUES ('a long text that goes on and on', 'and another one')",
         "INSERT INTO T VALUES ('a long text that goes on and on', ..."},
        {"CREATE USER BOB PASSWORD 'secret word' FIRSTNAME 'Bob'",
         "CREATE USER BOB PASSWORD '***' FIRSTNAME 'Bob'"},
        {"ALTER USER BOB SET password 'x'", "ALTER USER BOB SET password '***'"},
    };
    for (const auto& c : cases) {
        TStatement st;
        st.SetText(c.Text);
        EXPECT_EQ(StatementHead(st), c.Head) << c.Text;
    }
    TStatement longWord;
    longWord.SetText(std::string(70, 'X'));
    EXPECT_EQ(StatementHead(longWord), std::string(60, 'X') + "...");
}

// At st_FireBird_3x a SELECT runs as in isql: every row is fetched, so what
// the query calls (a sequence, a selectable procedure that writes) happens,
// and it stays in the open transaction. The older levels pass it over.
TEST_F(ExecDb, SelectRunsAndFetchesEveryRowOnlyAtFirebird3) {
    const std::string script = "SET TERM ^ ;\n"
                               "CREATE PROCEDURE P RETURNS (N INTEGER) AS\n"
                               "BEGIN\n"
                               "  N = 0;\n"
                               "  WHILE (N < 3) DO BEGIN\n"
                               "    N = N + 1;\n"
                               "    INSERT INTO L VALUES (:N);\n"
                               "    SUSPEND;\n"
                               "  END\n"
                               "END^\n"
                               "SET TERM ; ^\n"
                               "SELECT GEN_ID(S, 1) FROM RDB$DATABASE;\n"
                               "SELECT N FROM P;\n"
                               "SELECT X FROM NO_SUCH_TABLE;\n";
    const struct {
        TIBSQLServerVersionType Level;
        bool Ok;
        const char* Sequence;
        const char* Rows;
        std::size_t Errors;
    } cases[] = {
        {st_FireBird_2x, true, "0", "0", 0},
        {st_FireBird_3x, false, "1", "3", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ServerVersionName(c.Level));
        const std::string file = dir.File(std::string(ServerVersionName(c.Level)) + ".fdb");
        CreateDb(file);
        database.DatabaseName = file;
        exec.IBServerOptions->SQLServerVersion = c.Level;
        // The rows the procedure wrote stay when the script decides (the
        // failed SELECT is undone alone).
        exec.TransactionRule = TTransactionRule::Script;
        ASSERT_TRUE(Run("CREATE SEQUENCE S;\nCREATE TABLE L (X INTEGER);\n"));
        EXPECT_EQ(Run(script), c.Ok);
        ASSERT_EQ(rec.errors.size(), c.Errors);
        if (c.Errors) {
            EXPECT_NE(rec.errors[0].find("Statement at line 14: SELECT X FROM NO_SUCH_TABLE"),
                      std::string::npos)
                << rec.errors[0];
        }
        EXPECT_EQ(Select("SELECT GEN_ID(S, 0) FROM RDB$DATABASE", file), (Lines{c.Sequence}));
        EXPECT_EQ(Select("SELECT COUNT(*) FROM L", file), (Lines{c.Rows}));
    }
}
