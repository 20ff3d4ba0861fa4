// Running loaded scripts against real embedded databases: the order of
// statements, their transactions, errors and the run's events.
#include "ExecTestDb.h"

#include "engine/frame/EngineHooks.h"

using namespace engine;
using exectest::ExecDb;

using Lines = std::vector<std::string>;

// A definition is committed as soon as it has run, while an insert leaves its transaction open
// until something ends it. Here the second definition does, and the inserted row is committed
// along with it.
TEST_F(ExecDb, DefinitionsCommitAtOnceAndTakeOpenDataWithThem) {
    connection.SetConnected(true);
    Load("CREATE TABLE T (ID INTEGER, S VARCHAR(10));\n"
         "INSERT INTO T VALUES (1, 'a');\n"
         "CREATE INDEX T_ID ON T (ID);\n");
    ASSERT_EQ(exec.Statements.size(), 3u);
    EXPECT_EQ(exec.Statements[0]->StatementType, sqlDDL);
    EXPECT_EQ(exec.Statements[1]->StatementType, sqlInsert);
    EXPECT_EQ(exec.Statements[2]->StatementType, sqlDDL);
    Lines open;
    // This replaces the fixture's own handler, so rec.events gets no "after" entries in this test.
    // The state is sampled once per statement, after it has run.
    exec.OnAfterStatementExecute = [&](TEngineComponent*, int) {
        open.push_back(connection.InTransaction() ? "open" : "closed");
    };

    EXPECT_TRUE(exec.Execute());

    EXPECT_EQ(open, (Lines{"closed", "open", "closed"}));
    EXPECT_EQ(rec.log, (Lines{"Updating target database...", "< Exec SQL >: T: create",
                              "< Exec SQL >: T_ID: create", "< Script executed succesfully! >"}));
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_EQ(exec.ErrorCount, 0);
    // The run found the database connected and leaves it so.
    EXPECT_TRUE(connection.GetConnected());
    EXPECT_FALSE(connection.InTransaction());
    // Select reads through an attachment of its own, so it sees the row only if it was committed.
    EXPECT_EQ(Select("select ID, S from T"), (Lines{"1|a"}));
    EXPECT_EQ(exec.Query, nullptr);
}

TEST_F(ExecDb, AFailingDefinitionStopsTheRunOnlyWithBreakOnError) {
    const std::string script = "CREATE TABLE A (X INTEGER);\n"
                               "CREATE TABLE A (Y INTEGER);\n"
                               "CREATE TABLE B (X INTEGER);\n";
    for (const bool breakOnError : {false, true}) {
        SCOPED_TRACE(breakOnError);
        const std::string file = dir.File(breakOnError ? "b.fdb" : "a.fdb");
        // Each round needs a new file, because the first one leaves its tables A and B behind. The
        // name can be changed here since the previous run has disconnected.
        CreateDb(file);
        database.DatabaseName = file;
        exec.BreakOnError = breakOnError;

        // One failed statement makes the result false, even where the run goes on and creates B.
        EXPECT_FALSE(Run(script));

        // The same executor serves both rounds, so a count of 1 in the second shows that it does
        // not add up over runs.
        EXPECT_EQ(exec.ErrorCount, 1);
        ASSERT_EQ(rec.errors.size(), 1u);
        EXPECT_NE(rec.errors[0].find("Table A already exists"), std::string::npos) << rec.errors[0];
        const Lines tables = Select("select trim(rdb$relation_name) from rdb$relations "
                                    "where rdb$relation_name in ('A', 'B') order by 1",
                                    file);
        if (breakOnError) {
            // The failed statement still gets its "after" event; the third one never starts.
            EXPECT_EQ(rec.events, (Lines{"before 0", "after 0", "before 1", "after 1"}));
            EXPECT_TRUE(rec.Logged("< Break on Error! >"));
            EXPECT_EQ(tables, (Lines{"A"}));
        } else {
            // Three statements with two events each.
            EXPECT_EQ(rec.events.size(), 6u);
            EXPECT_FALSE(rec.Logged("< Break on Error! >"));
            EXPECT_EQ(tables, (Lines{"A", "B"}));
        }
        EXPECT_EQ(rec.log.back(), "< Script executed: 1 errors... >");
        // The run connected and so disconnects.
        EXPECT_FALSE(connection.GetConnected());
    }
}

TEST_F(ExecDb, AFailingInsertRollsBackTheUncommittedOnes) {
    // BreakOnError keeps its default, under which the run goes on after the duplicate key. The
    // table outlives the rollback because its definition was committed before the first insert.
    EXPECT_FALSE(Run("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY);\n"
                     "INSERT INTO T VALUES (1);\n"
                     "INSERT INTO T VALUES (2);\n"
                     "INSERT INTO T VALUES (1);\n"
                     "INSERT INTO T VALUES (3);\n"));
    EXPECT_EQ(exec.ErrorCount, 1);
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_NE(rec.errors[0].find("PRIMARY"), std::string::npos) << rec.errors[0];
    // The data statements are not logged.
    EXPECT_EQ(rec.log, (Lines{"Updating target database...", "< Exec SQL >: T: create",
                              "< Script executed: 1 errors... >"}));
    // 1 and 2 went with the failed one; 3 ran in a new transaction.
    EXPECT_EQ(Select("select ID from T order by ID"), (Lines{"3"}));
}

TEST_F(ExecDb, ColonsInDefinitionsAreNoParameters) {
    // :NEW.ID and :A belong to the bodies and must reach the server as written, not be taken for
    // parameters of the query. SET TERM lets the semicolons inside the bodies stand.
    EXPECT_TRUE(Run("CREATE TABLE T (ID INTEGER, N INTEGER);\n"
                    "CREATE GENERATOR G;\n"
                    "SET TERM ^ ;\n"
                    "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS\n"
                    "BEGIN\n"
                    "  IF (:NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G, 1);\n"
                    "END^\n"
                    "CREATE PROCEDURE P (A INTEGER) RETURNS (B INTEGER) AS\n"
                    "BEGIN\n"
                    "  B = :A + 1;\n"
                    "  SUSPEND;\n"
                    "END^\n"
                    "SET TERM ; ^\n"
                    "INSERT INTO T (N) VALUES (5);\n"));
    EXPECT_TRUE(rec.errors.empty()) << rec.errors[0];
    // The insert gives no ID, so the trigger takes GEN_ID(G, 1), which is 1 on a new generator; N
    // is the 5 of the script.
    EXPECT_EQ(Select("select ID, N from T"), (Lines{"1|5"}));
    EXPECT_EQ(Select("select B from P(41)"), (Lines{"42"}));
}

TEST_F(ExecDb, SetNamesRunsAsASetting) {
    Load("SET NAMES win1251;\nCREATE GENERATOR G;\n");
    // Set after the load, so that the WIN1251 checked below can only come from the run.
    exec.IBServerOptions->SetDBCharSet("NONE");
    EXPECT_TRUE(exec.Execute());
    EXPECT_EQ(exec.IBServerOptions->DBCharSet(), "WIN1251");
}

TEST_F(ExecDb, AnUnreachableDatabaseFailsEveryDefinition) {
    // The folder does not exist, so each statement's attempt to connect fails and is reported
    // anew.
    database.DatabaseName = dir.File("missing/none.fdb");
    EXPECT_FALSE(Run("CREATE TABLE A (X INTEGER);\nCREATE TABLE B (X INTEGER);\n"));
    EXPECT_EQ(rec.errors,
              (Lines{"Disconnected from database...", "Disconnected from database..."}));
    EXPECT_EQ(exec.ErrorCount, 2);
    // The connection reports its own failures; they are not counted.
    EXPECT_EQ(rec.connErrors.size(), 2u);
    EXPECT_EQ(rec.log.back(), "< Script executed: 2 errors... >");
}

TEST_F(ExecDb, RunsWithoutConnectionOrStatements) {
    TIBSQLExec other;
    // Both executors now report into the same rec; Load empties it whichever of them it loads.
    Attach(other);
    // An empty list does not touch the connection.
    EXPECT_TRUE(other.Execute());
    EXPECT_EQ(rec.log, (Lines{"Update script is empty."}));
    EXPECT_FALSE(connection.GetConnected());

    Load("CREATE GENERATOR G;\n", &other);
    other.SetDBCConnection(nullptr);
    EXPECT_FALSE(other.Execute());
    EXPECT_EQ(rec.errors, (Lines{"TIBSQLExec(Exec): Connection property not assigned."}));
    EXPECT_EQ(other.ErrorCount, 1);

    // A connection that makes no queries cannot run anything.
    TDBCCustomConnection bare;
    other.SetDBCConnection(&bare);
    EXPECT_FALSE(other.Execute());
    // Nothing has emptied rec since the previous failure, so the new message is the last one and
    // not the only one.
    EXPECT_EQ(rec.errors.back(), "TIBSQLExec(Exec): The connection gives no query.");

    // The link goes away with the connection.
    auto temporary = std::make_unique<TDBCConnectionFIB>();
    other.SetDBCConnection(temporary.get());
    // Destroying the connection has to clear the executor's pointer to it, or the next run would
    // use a dead object.
    temporary.reset();
    EXPECT_EQ(other.DBCConnection(), nullptr);
}

TEST_F(ExecDb, TheMessagePumpRunsAfterEveryStatement) {
    int pumped = 0;
    // The hooks outlive this test and the lambda refers to a local variable, so the hook is taken
    // out again right after the run, before any check.
    EngineHooks().ProcessMessages = [&] { ++pumped; };
    const bool ok = Run("CREATE GENERATOR G;\nSET AUTODDL ON;\nCREATE GENERATOR H;\n");
    EngineHooks().ProcessMessages = nullptr;
    EXPECT_TRUE(ok);
    // SET AUTODDL counts like the two definitions: the pump runs for settings too.
    EXPECT_EQ(pumped, 3);
    EXPECT_EQ(exec.CurrentStatement, exec.Statements.back().get());
    Load("CREATE GENERATOR K;\n");
    // A load replaces the records, so a pointer kept from the last run would refer to one that is
    // gone.
    EXPECT_EQ(exec.CurrentStatement, nullptr);
}
