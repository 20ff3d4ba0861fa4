// "vxsql run", run as a child process on embedded databases (and on the
// loopback server for the password).
#include "platform/FbQuery.h"

#include "FbQueries.h"
#include "VxsqlChild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace vxsqltest;

namespace {

class VxsqlRun : public VxsqlChild {
protected:
    void SetUp() override { fbtest::UseOwnLockFolder(); }

    std::string Script(const std::string& text, const std::string& name = "s.sql") {
        return Write(name, text);
    }

    // Runs "vxsql run" with Args (already quoted for the shell).
    Result Run(const std::string& args, const std::string& env = "") {
        return Exec("run " + args, "", env);
    }

    // Names of the user tables of a database, sorted, joined with ",".
    static std::string Tables(const std::string& database, const std::string& password = "") {
        std::vector<std::string> params = {"user_name=SYSDBA"};
        if (!password.empty()) params.push_back("password=" + password);
        return fbtest::Joined(fbtest::SelectColumn(database, params,
                                                   "select trim(rdb$relation_name) from "
                                                   "rdb$relations where rdb$system_flag = 0 "
                                                   "order by 1"),
                              ",");
    }

    // The first column of the rows of Sql on an embedded database, joined with ",".
    static std::string Values(const std::string& database, const std::string& sql) {
        return fbtest::Joined(fbtest::SelectColumn(database, {"user_name=SYSDBA"}, sql), ",");
    }
};

} // namespace

// A database the script creates can be attached again by the script.
TEST_F(VxsqlRun, ConnectAfterCreateDatabase) {
    const std::string db = dir.File("made.fdb");
    const std::string s = Script("CREATE DATABASE '" + db +
                                 "' USER 'SYSDBA' PAGE_SIZE 8192;\n"
                                 "CONNECT '" +
                                 db +
                                 "' USER 'SYSDBA';\n"
                                 "CREATE TABLE A (X INTEGER);\n"
                                 "RECONNECT;\n"
                                 "CREATE TABLE B (X INTEGER);\n");
    const Result r = Run(ShellQuoted(s) + " -d " + ShellQuoted(db));
    EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(Tables(db), "A,B");
}

// A CONNECT to a database that cannot be opened fails the run at every
// level, also when no later statement needs the database.
TEST_F(VxsqlRun, FailedConnectFailsTheRun) {
    const std::string missing = dir.File("missing/none.fdb");
    const std::string s = Script("CONNECT 'none.fdb';\n");
    for (const char* level : {"st_FireBird_2x", "st_FireBird_3x"}) {
        const Result r =
            Run(ShellQuoted(s) + " -d " + ShellQuoted(missing) + " --server-version " + level);
        EXPECT_EQ(r.Exit, 1) << level << r.Out;
        EXPECT_EQ(r.Out.find("< Script executed succesfully! >"), std::string::npos) << level;
        EXPECT_EQ(r.Out.find("Connect: "), std::string::npos) << level;
        EXPECT_NE(r.Err.find("Database connect failed."), std::string::npos) << level << r.Err;
    }
}

// At st_FireBird_3x the Firebird 3 forms reach the database in script order
// and isql's own commands are passed over.
TEST_F(VxsqlRun, Firebird3LevelRunsTheNewForms) {
    const std::string db = dir.File("f3.fdb");
    const std::string s =
        Script("CREATE TABLE T (A INTEGER);\n"
               "CREATE OR ALTER PROCEDURE P AS BEGIN INSERT INTO T VALUES (7); END;\n"
               "SET LIST ON;\n"
               "EXECUTE PROCEDURE P;\n"
               "GRANT SELECT ON T TO PUBLIC;\n"
               "COMMENT ON TABLE T IS 'tab';\n"
               "RECREATE EXCEPTION E 'x';\n");
    const Result r = Run(ShellQuoted(s) + " -d " + ShellQuoted(db) +
                         " --create --server-version st_FireBird_3x");
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("isql command passed over: SET LIST ON\n"), std::string::npos) << r.Out;
    EXPECT_EQ(Values(db, "select a from t"), "7");
    EXPECT_EQ(Values(db, "select rdb$description from rdb$relations where rdb$relation_name = 'T'"),
              "tab");
    EXPECT_EQ(Values(db, "select trim(rdb$user) from rdb$user_privileges "
                         "where rdb$relation_name = 'T' and rdb$user = 'PUBLIC'"),
              "PUBLIC");
    EXPECT_EQ(Values(db, "select rdb$message from rdb$exceptions where rdb$exception_name = 'E'"),
              "x");
}

TEST_F(VxsqlRun, RunsAScriptOnANewEmbeddedDatabase) {
    const std::string db = dir.File("a.fdb");
    const std::string s = Script("SET SQL DIALECT 3;\n"
                                 "CREATE TABLE A (X INTEGER);\n"
                                 "INSERT INTO A VALUES (1);\n"
                                 "CREATE TABLE B (X INTEGER);\n");
    Result r = Run(ShellQuoted(s) + " --database " + ShellQuoted(db) + " --create");
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_NE(r.Out.find("Updating target database...\n< Exec SQL >: A: create\n"
                         "< Exec SQL >: B: create\n< Script executed succesfully! >\n"),
              std::string::npos)
        << r.Out;
    EXPECT_EQ(Tables(db), "A,B");

    // Again on the same database: every CREATE fails; --quiet keeps only
    // the errors.
    r = Run(ShellQuoted(s) + " -d " + ShellQuoted(db) + " --quiet");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find("Table A already exists\n"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("Table B already exists\n"), std::string::npos) << r.Err;
}

TEST_F(VxsqlRun, BreakOnErrorStopsAfterTheFirstFailure) {
    const std::string db = dir.File("b.fdb");
    const std::string s = Script("CREATE TABLE A (X INTEGER);\n"
                                 "CREATE TABLE A (X INTEGER);\n"
                                 "CREATE TABLE C (X INTEGER);\n");
    const Result r = Run(ShellQuoted(s) + " -d " + ShellQuoted(db) + " --create --break-on-error");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Out.find("< Break on Error! >\n< Script executed: 1 errors... >\n"),
              std::string::npos)
        << r.Out;
    EXPECT_EQ(Tables(db), "A");
}

TEST_F(VxsqlRun, ScriptsCreateDatabaseMakesTheNamedDatabase) {
    const std::string db = dir.File("named.fdb");
    const std::string s = Script("SET SQL DIALECT 3;\n"
                                 "CREATE DATABASE 'elsewhere.fdb' PAGE_SIZE 8192;\n"
                                 "CREATE TABLE T (X INTEGER);\n");
    const Result r = Run(ShellQuoted(s) + " -d " + ShellQuoted(db) + " --create");
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(Tables(db), "T");
    EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere.fdb")));
}

TEST_F(VxsqlRun, UsageAndFileErrorsExitWithTwo) {
    const std::string s = Script("CREATE TABLE A (X INTEGER);\n");
    const std::string db = ShellQuoted(dir.File("x.fdb"));
    const struct {
        std::string args;
        std::string env;
        std::string err;
    } cases[] = {
        {ShellQuoted(dir.File("none.sql")) + " -d " + db, "", "vxsql: cannot open"},
        {ShellQuoted(s), "", "--database is required"},
        {ShellQuoted(s) + " -d " + db + " --password-env VXSQL_TEST_UNSET", "",
         "vxsql: the environment variable VXSQL_TEST_UNSET is not set"},
        {ShellQuoted(s) + " -d " + db + " --dialect 4", "", "--dialect"},
        {ShellQuoted(s) + " -d " + db + " --server-version st_None", "", "unknown server version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args, c.env);
        EXPECT_EQ(r.Exit, 2);
        EXPECT_NE(r.Err.find(c.err), std::string::npos) << r.Err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.fdb")));
}

TEST_F(VxsqlRun, TakesThePasswordFromTheEnvironmentAndNeverShowsIt) {
    REQUIRE_FIREBIRD_SERVER();
    fbtest::TempFolder serverDir(true);
    const std::string password = fbtest::ServerPassword();
    const std::string db = std::string(fbtest::ServerHost()) + ":" + serverDir.File("p.fdb");
    const std::string s = Script("CONNECT 'x.fdb' USER 'SYSDBA' PASSWORD 'not-this-one';\n"
                                 "CREATE TABLE P (X INTEGER);\n");
    Result r =
        Run(ShellQuoted(s) + " -d " + ShellQuoted(db) + " --create --password-env VXSQL_TEST_PW",
            "VXSQL_TEST_PW=" + ShellQuoted(password));
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(Tables(db, password), "P");
    EXPECT_EQ(r.Out.find(password), std::string::npos);
    EXPECT_EQ(r.Err.find(password), std::string::npos);

    r = Run(ShellQuoted(s) + " -d " + ShellQuoted(db) + " --password-env VXSQL_TEST_PW",
            "VXSQL_TEST_PW=wrong-pw-123");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("password"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("wrong-pw-123"), std::string::npos);
    EXPECT_EQ(r.Out.find("not-this-one"), std::string::npos);
}

// Without --dialect the connection speaks the database's own dialect (a
// dialect 1 database takes NUMERIC(10,2) as a double); --dialect overrides
// it with isql's warning; a database the run creates is dialect 3 and the
// script is read in dialect 3 there ("Mixed" is a name).
TEST_F(VxsqlRun, TheDatabasesDialectUnlessGiven) {
    const std::string d1 = dir.File("d1.fdb");
    {
        platform::FbDatabase d;
        d.DatabaseName = d1;
        d.SQLDialect = 1;
        d.Params.Lines = {"USER 'SYSDBA'"};
        d.CreateDatabase();
    }
    const std::string s = Script("CREATE TABLE N (A NUMERIC(10,2));\n"
                                 "INSERT INTO N VALUES (1.25);\n");
    Result r = Run(ShellQuoted(s) + " -d " + ShellQuoted(d1));
    EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_EQ(r.Err, "");
    // Dialect 1 keeps NUMERIC(10,2) as a double precision column (type 27).
    EXPECT_EQ(Values(d1,
                     "select f.rdb$field_type from rdb$relation_fields r join rdb$fields f "
                     "on f.rdb$field_name = r.rdb$field_source where r.rdb$relation_name = 'N'"),
              "27");

    const std::string s2 = Script("CREATE TABLE M (A INTEGER);\n", "m.sql");
    r = Run(ShellQuoted(s2) + " -d " + ShellQuoted(d1) + " --dialect 3");
    EXPECT_NE(r.Err.find("WARNING: This database speaks SQL dialect 1 but Client SQL dialect was "
                         "set to 3 .\n"),
              std::string::npos)
        << r.Err;

    const std::string made = dir.File("made3.fdb");
    r = Run(ShellQuoted(Script("CREATE TABLE \"Mixed\" (A INTEGER);\n", "q.sql")) + " -d " +
            ShellQuoted(made) + " --create");
    EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_EQ(Tables(made), "Mixed");
    platform::FbDatabase d;
    d.DatabaseName = made;
    d.Params.Lines = {"user_name=SYSDBA"};
    d.Connect();
    EXPECT_EQ(d.DatabaseSQLDialect(), 3);
}

// The server chooses the level: Firebird 3 forms run on this Firebird 3
// (embedded and on the loopback server) without --server-version; an older
// level given refuses them.
TEST_F(VxsqlRun, TheServerChoosesTheLevel) {
    const std::string s =
        Script("RECREATE TABLE R (A INTEGER GENERATED BY DEFAULT AS IDENTITY);\n");
    const std::string a = dir.File("lv_a.fdb");
    {
        platform::FbDatabase d;
        d.DatabaseName = a;
        d.Params.Lines = {"USER 'SYSDBA'"};
        d.CreateDatabase();
    }
    Result r = Run(ShellQuoted(s) + " -d " + ShellQuoted(a));
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("Statement level: st_FireBird_3x, SQL dialect: 3 (server: "),
              std::string::npos)
        << r.Out;
    EXPECT_EQ(Tables(a), "R");
    const std::string b = dir.File("lv_b.fdb");
    r = Run(ShellQuoted(s) + " -d " + ShellQuoted(b) + " --create --server-version st_FireBird_2x");
    EXPECT_NE(r.Out.find("Statement level: st_FireBird_2x, SQL dialect: 3\n"), std::string::npos)
        << r.Out;
    // RECREATE is Firebird 2.5's too; the identity column is not.
    EXPECT_NE(r.Err.find("Missing: <)> (<Ident>: GENERATED)"), std::string::npos) << r.Err;
    EXPECT_EQ(Tables(b), "");

    REQUIRE_FIREBIRD_SERVER();
    fbtest::TempFolder serverDir(true);
    const std::string password = fbtest::ServerPassword();
    const std::string onServer = std::string(fbtest::ServerHost()) + ":" + serverDir.File("r.fdb");
    {
        platform::FbDatabase d;
        d.DatabaseName = onServer;
        d.Params.Lines = {"USER 'SYSDBA'", "PASSWORD '" + password + "'"};
        d.CreateDatabase();
    }
    r = Run(ShellQuoted(s) + " -d " + ShellQuoted(onServer) + " --password-env VXSQL_TEST_PW",
            "VXSQL_TEST_PW=" + ShellQuoted(password));
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("Statement level: st_FireBird_3x, SQL dialect: 3 (server: "),
              std::string::npos)
        << r.Out;
    EXPECT_EQ(Tables(onServer, password), "R");
}

// At st_FireBird_3x statements the parser refused fail the run; every
// message of the load is listed with its line, and the rest still runs.
TEST_F(VxsqlRun, LoadErrorsFailTheRunAtFirebird3) {
    const std::string s = Script("CREATE TABLE A (X INTEGER);\n"
                                 "FROBNICATE A;\n"
                                 "CREATE TABLE B (X INTEGER);\n"
                                 "FROBNICATE B;\n"
                                 "CREATE TABLE C (X INTEGER);\n");
    const std::string db = dir.File("le.fdb");
    const Result r = Run(ShellQuoted(s) + " -d " + ShellQuoted(db) + " --create");
    EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("error: line 2, column "), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("error: line 4, column "), std::string::npos) << r.Err;
    EXPECT_EQ(Tables(db), "A,B,C");
    EXPECT_EQ(r.Out.find("< Script executed succesfully! >"), std::string::npos) << r.Out;
}

// A statement the parser cannot read stays inside itself: the statements
// after it load and run. At st_FireBird_3x it goes to the server whole when
// its text is certainly the whole statement; isql's own commands and the
// older levels do not send it, and say so.
TEST_F(VxsqlRun, AFailedStatementStaysInsideItself) {
    // A hexadecimal number is the server's, not the parser's.
    const char* const routine =
        "CREATE TABLE U (A INTEGER);\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P AS DECLARE Y INTEGER; BEGIN UPDATE U SET A = 0x1F RETURNING A "
        "INTO :Y; END^\n"
        "SET TERM ; ^\n"
        "CREATE TABLE T (A INTEGER);\n";
    const struct {
        const char* name;
        const char* script;
        const char* level;
        const char* tables;
        const char* procedures; // user procedures of the database
        const char* out;        // a line of the log
        const char* err;        // a line of standard error
    } cases[] = {
        {"routine", routine, "st_FireBird_3x", "T,U", "P",
         "not modelled, sent to the server as written: line 3: CREATE PROCEDURE P AS DECLARE",
         "error: line 3, column 70: Procedure P: Missing: <;> (<Ident>: X1F)\n"},
        {"routine2x", routine, "st_FireBird_2x", "T,U", "", "< Exec SQL >: T: create\n",
         "not run: line 3: the parser could not read the statement: CREATE PROCEDURE P AS"},
        {"stray", "CREATE TABLE T (A INTEGER);\n#\nCREATE TABLE U (B INTEGER);\n", "st_FireBird_3x",
         "T,U", "", "< Exec SQL >: U: create\n",
         "error: line 2, column 2: Invalid char in source text: \"#\".\n"},
        {"bulk",
         "CREATE TABLE T (A INTEGER, B INTEGER);\n"
         "SET BULK_INSERT INSERT INTO T VALUES (?, ?);\n"
         "CREATE TABLE U (B INTEGER);\n",
         "st_FireBird_3x", "T,U", "", "< Exec SQL >: U: create\n",
         "not run: line 2: the parser could not read the statement: SET BULK_INSERT INSERT "
         "INTO T VALUES (?, ?)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string db = dir.File(std::string(c.name) + ".fdb");
        const std::string s = Script(c.script, std::string(c.name) + ".sql");
        const Result r = Run(ShellQuoted(s) + " -d " + ShellQuoted(db) +
                             " --create --server-version " + c.level);
        EXPECT_EQ(r.Exit, 1) << r.Out << r.Err;
        EXPECT_NE(r.Out.find(c.out), std::string::npos) << r.Out;
        EXPECT_NE(r.Err.find(c.err), std::string::npos) << r.Err;
        // Never a part of a statement.
        EXPECT_EQ(r.Err.find("Unexpected end of command"), std::string::npos) << r.Err;
        EXPECT_EQ(Tables(db), c.tables);
        EXPECT_EQ(Values(db, "select trim(rdb$procedure_name) from rdb$procedures "
                             "where coalesce(rdb$system_flag, 0) = 0"),
                  c.procedures);
    }
}

// SET NAMES is the connection's character set at st_FireBird_3x: a code
// page 1251 script on a UTF8 database stores its text intact.
TEST_F(VxsqlRun, SetNamesSetsTheConnectionsCharacterSet) {
    const std::string db = dir.File("u8.fdb");
    {
        platform::FbDatabase d;
        d.DatabaseName = db;
        d.Params.Lines = {"USER 'SYSDBA'", "DEFAULT CHARACTER SET UTF8"};
        d.CreateDatabase();
    }
    // "Пример" in code page 1251.
    const std::string s = Script("SET NAMES WIN1251;\n"
                                 "CREATE TABLE T (S VARCHAR(20));\n"
                                 "INSERT INTO T VALUES ('\xCF\xF0\xE8\xEC\xE5\xF0');\n");
    const Result r = Run(ShellQuoted(s) + " -d " + ShellQuoted(db));
    EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
    EXPECT_EQ(fbtest::SelectColumn(db, {"user_name=SYSDBA", "lc_ctype=UTF8"}, "select s from t"),
              std::vector<std::string>{"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80"});
}

// COMMIT and ROLLBACK act on the open transaction. Where the script decides
// (the default at st_FireBird_3x, as isql-fb runs the same script), with
// AUTODDL off definitions wait for COMMIT and a failed statement is undone
// alone while the transaction goes on. Under the engine's rule every
// definition is committed and a failed statement takes the data statements
// since the last commit with it.
TEST_F(VxsqlRun, CommitRollbackAndAutoddlAtFirebird3) {
    const std::string s = Script("CREATE TABLE T (A INTEGER NOT NULL PRIMARY KEY);\n"
                                 "INSERT INTO T VALUES (1);\n"
                                 "COMMIT;\n"
                                 "INSERT INTO T VALUES (2);\n"
                                 "ROLLBACK;\n"
                                 "INSERT INTO T VALUES (3);\n"
                                 "INSERT INTO T VALUES (1);\n"
                                 "COMMIT WORK;\n"
                                 "SET AUTODDL OFF;\n"
                                 "CREATE TABLE U (A INTEGER);\n"
                                 "ROLLBACK WORK;\n"
                                 "CREATE TABLE V (A INTEGER);\n"
                                 "COMMIT;\n"
                                 "SET AUTODDL ON;\n"
                                 "CREATE TABLE W (A INTEGER);\n"
                                 "INSERT INTO T VALUES (4);\n"
                                 "ROLLBACK;\n");
    const struct {
        const char* option;
        const char* tables;
        const char* values;
    } cases[] = {
        {"", "T,V,W", "1,3"},
        {" --transactions script", "T,V,W", "1,3"},
        {" --transactions engine", "T,U,V,W", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string db = dir.File("tx.fdb");
        std::filesystem::remove(db);
        const Result r = Run(ShellQuoted(s) + " -d " + ShellQuoted(db) + " --create" + c.option);
        EXPECT_EQ(r.Exit, 1) << r.Out << r.Err; // the duplicate key
        EXPECT_NE(r.Err.find("Statement at line 7: INSERT INTO T VALUES (1)"), std::string::npos)
            << r.Err;
        EXPECT_EQ(Tables(db), c.tables);
        EXPECT_EQ(Values(db, "select a from t order by a"), c.values);
    }
}

// A failed statement's error names its line and first words; the log names
// the database the run opened, not the one the script's CONNECT names.
TEST_F(VxsqlRun, ErrorsNameTheStatementAndTheLogTheDatabase) {
    const std::string db = dir.File("e.fdb");
    const std::string s = Script("CONNECT 'other.fdb' USER 'SYSDBA';\n"
                                 "CREATE TABLE A (X INTEGER);\n"
                                 "\n"
                                 "CREATE TABLE A (X INTEGER, LONG_COLUMN_NAME_ONE VARCHAR(100), "
                                 "LONG_COLUMN_NAME_TWO INTEGER);\n");
    for (const char* level : {"st_FireBird_2x", "st_FireBird_3x"}) {
        SCOPED_TRACE(level);
        std::filesystem::remove(db);
        const Result r =
            Run(ShellQuoted(s) + " -d " + ShellQuoted(db) + " --create --server-version " + level);
        EXPECT_EQ(r.Exit, 1);
        EXPECT_NE(r.Err.find("Table A already exists\nStatement at line 4: CREATE TABLE A (X "
                             "INTEGER, LONG_COLUMN_NAME_ONE ...\n"),
                  std::string::npos)
            << r.Err;
        EXPECT_NE(r.Out.find("Database connect: " + db + "\n"), std::string::npos) << r.Out;
        EXPECT_EQ(r.Out.find("Database connect: other.fdb"), std::string::npos) << r.Out;
    }
    const Result r =
        Run(ShellQuoted(s) + " -d " + ShellQuoted(db) + " --server-version st_FireBird_3x");
    EXPECT_NE(r.Out.find("Connect: \"" + db + "\"\n"), std::string::npos) << r.Out;
}

// What the server stores of a statement keeps the script's own line breaks:
// a computed column, a procedure body and a string literal spanning lines.
TEST_F(VxsqlRun, StoredSourcesKeepTheScriptsLineBreaks) {
    const struct {
        const char* Name;
        const char* Break;
    } cases[] = {{"lf", "\n"}, {"crlf", "\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string nl = c.Break;
        const std::string db = dir.File(std::string(c.Name) + ".fdb");
        const std::string s =
            Script("CREATE TABLE T (A INTEGER," + nl + "  B COMPUTED BY (A" + nl +
                       " + 1), S VARCHAR(20));" + nl + "CREATE PROCEDURE P RETURNS (X INTEGER) AS" +
                       nl + "BEGIN" + nl + "  X = 1;" + nl + "END;" + nl +
                       "INSERT INTO T (A, S) VALUES (1, 'a" + nl + "b');" + nl,
                   std::string(c.Name) + ".sql");
        const Result r = Run(ShellQuoted(s) + " -d " + ShellQuoted(db) + " --create");
        ASSERT_EQ(r.Exit, 0) << r.Out << r.Err;
        EXPECT_EQ(Values(db, "select rdb$computed_source from rdb$fields f join "
                             "rdb$relation_fields r on r.rdb$field_source = f.rdb$field_name "
                             "where r.rdb$field_name = 'B'"),
                  "(A" + nl + " + 1)");
        EXPECT_EQ(Values(db, "select rdb$procedure_source from rdb$procedures"),
                  "BEGIN" + nl + "  X = 1;" + nl + "END");
        EXPECT_EQ(Values(db, "select s from t"), "a" + nl + "b");
    }
}

// After SET NAMES the attachment made by the script's own CREATE DATABASE
// works in that character set, as do those of a later CONNECT and RECONNECT:
// Cyrillic names and texts in code page 1251 arrive whole, with or without
// --charset.
TEST_F(VxsqlRun, SetNamesSetsTheCharacterSetOfTheCreatedDatabasesAttachment) {
    // "Фирми" and "Пример" in code page 1251.
    const std::string table = "\xD4\xE8\xF0\xEC\xE8";
    const std::string text = "\xCF\xF0\xE8\xEC\xE5\xF0";
    // Default character set of the database, and what the script does
    // between making it and the table.
    const struct {
        const char* Name;
        const char* Options;
        const char* DbCharSet;
        const char* Between;
        const char* BeforeInsert;
    } cases[] = {
        {"plain", "", "WIN1251", "", ""},
        {"charset", " --charset WIN1251", "WIN1251", "", ""},
        {"connect", "", "UTF8", "COMMIT;\nCONNECT 'DB';\n", "RECONNECT;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string db = dir.File(std::string(c.Name) + ".fdb");
        std::string between = c.Between;
        if (const auto at = between.find("DB"); at != std::string::npos) between.replace(at, 2, db);
        const std::string s =
            Script("SET SQL DIALECT 3;\nSET NAMES WIN1251;\nCREATE DATABASE '" + db +
                       "' DEFAULT CHARACTER SET " + c.DbCharSet + ";\n" + between +
                       "CREATE TABLE \"" + table + "\" (S VARCHAR(20));\n" + c.BeforeInsert +
                       "INSERT INTO \"" + table + "\" VALUES ('" + text + "');\n",
                   std::string(c.Name) + ".sql");
        const Result r = Run(ShellQuoted(s) + " -d " + ShellQuoted(db) + c.Options);
        EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
        EXPECT_EQ(r.Err, "");
        // Read back in UTF8: "Фирми", "Пример".
        const std::vector<std::string> utf8 = {"user_name=SYSDBA", "lc_ctype=UTF8"};
        EXPECT_EQ(fbtest::SelectColumn(db, utf8,
                                       "select trim(rdb$relation_name) from rdb$relations "
                                       "where rdb$system_flag = 0"),
                  std::vector<std::string>{"\xD0\xA4\xD0\xB8\xD1\x80\xD0\xBC\xD0\xB8"});
        EXPECT_EQ(fbtest::SelectColumn(
                      db, utf8, "select s from \"\xD0\xA4\xD0\xB8\xD1\x80\xD0\xBC\xD0\xB8\""),
                  std::vector<std::string>{"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80"});
    }
}
