// The vxsql program, run as a child process.
#include "VxsqlChild.h"

#include <gtest/gtest.h>

#include <string>

using namespace vxsqltest;

namespace {

class Vxsql : public VxsqlChild {};

} // namespace

TEST_F(Vxsql, ListsRecordsAndMessages) {
    const std::string script = Write("a.sql", "CREATE TABLE T (A INTEGER);\r\n"
                                              "ALTER TABLE T DROP A;\r\n"
                                              "SET NAMES WIN1251;\r\n"
                                              "SELECT * FROM T;\r\n");
    const Result r = Exec("list " + ShellQuoted(script));
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, "0\t6\t1\t1\tT\t\tT: create\n"
                     "1\t6\t3\t11\tA\tT\tT (A): alter\n"
                     "2\t10\t8\t0\tWIN1251\t\tWIN1251\n"
                     "3\t14\t0\t0\t\t\tSELECT * FROM T\n");
    EXPECT_EQ(r.Err, "");
}

TEST_F(Vxsql, ErrorsAndWarningsGoToStandardErrorAndSetTheExitStatus) {
    const std::string script = "CREATE TABLE T (A INTEGER NOT NULL, B INTEGER NOT NULL);\n"
                               "ALTER TABLE T ADD PRIMARY KEY (A);\n"
                               "ALTER TABLE T ADD CONSTRAINT P2 PRIMARY KEY (B);\n";
    const Result warned = Exec("list -", script);
    EXPECT_EQ(warned.Exit, 0);
    EXPECT_EQ(warned.Err, "warning\t3\t49\tDuplicate Primary Key, Table: T (convert to Unique)\n"
                          "warning\t3\t49\tALTER TABLE T ADD PRIMARY KEY (A)\n"
                          "warning\t3\t49\tALTER TABLE T ADD CONSTRAINT P2 PRIMARY KEY (B)\n"
                          "warning\t3\t49\tALTER TABLE T ADD CONSTRAINT P2 UNIQUE (B)\n"
                          "warning\t3\t49\t\n");
    // SHOW is isql's own command: passed over at st_FireBird_3x, an error
    // at the older levels, where the statement is one record (type 21) the
    // parser could not read.
    const Result failed = Exec("list --server-version st_FireBird_2x -", "SHOW TABLES;\n");
    EXPECT_EQ(failed.Exit, 1);
    EXPECT_EQ(failed.Out, "0\t21\t0\t0\t\t\tSHOW TABLES\n");
    EXPECT_EQ(failed.Err, "error\t1\t5\tUnknown statement: <Ident>\n");
}

// A statement the parser cannot read is one record (type 21) of its whole
// text; what follows it loads.
TEST_F(Vxsql, AFailedStatementIsOneRecordAndTheRestLoads) {
    const struct {
        const char* script;
        const char* out;
    } cases[] = {
        {"SET TERM ^ ;\n"
         "CREATE PROCEDURE P AS BEGIN IF (1 = 1) THEN EXIT; END EXIT^\n"
         "SET TERM ; ^\n"
         "CREATE TABLE T (A INTEGER);\n",
         "0\t21\t0\t0\t\t\tCREATE PROCEDURE P AS BEGIN IF (1 = 1) THEN EXIT; END EXIT\n"
         "1\t6\t1\t1\tT\t\tT: create\n"},
        {"CREATE TABLE T (A INTEGER);\n#\nCREATE TABLE U (B INTEGER);\n",
         "0\t6\t1\t1\tT\t\tT: create\n1\t6\t1\t1\tU\t\tU: create\n"},
        {"SET BULK_INSERT INSERT INTO T VALUES (?, ?);\nCREATE TABLE U (B INTEGER);\n",
         "0\t21\t0\t0\t\t\tSET BULK_INSERT INSERT INTO T VALUES (?, ?)\n"
         "1\t6\t1\t1\tU\t\tU: create\n"},
    };
    for (const auto& c : cases) {
        const Result r = Exec("list -", c.script);
        EXPECT_EQ(r.Exit, 1) << c.script;
        EXPECT_EQ(r.Out, c.out) << r.Err;
    }
}

TEST_F(Vxsql, VerboseAddsTheLogLines) {
    const Result r = Exec("list --verbose -", "CREATE GENERATOR G;\n");
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Err, "log\tLoading script...\n"
                     "log\tParse Script: \n"
                     "log\tGenerator: G\n"
                     "log\tScript loaded.\n");
}

TEST_F(Vxsql, ServerVersionSelectsTheKeywords) {
    const std::string script = "CREATE GLOBAL TEMPORARY TABLE T (A INTEGER);\n";
    EXPECT_EQ(Exec("list --server-version st_FireBird_15 -", script).Exit, 1);
    // The older Firebird level takes what Firebird 2.5 takes.
    EXPECT_EQ(Exec("list --server-version st_FireBird_2x -", script).Exit, 0);
    // The default level is Firebird 3's.
    EXPECT_EQ(Exec("list -", script).Exit, 0);
    const Result ib7 = Exec("list --server-version st_InterBase_7x -", script);
    EXPECT_EQ(ib7.Exit, 0);
    EXPECT_EQ(ib7.Out, "0\t6\t1\t1\tT\t\tT: create\n");
}

TEST_F(Vxsql, BytesPassThroughAndFieldsStayOnOneLine) {
    // Dialect 3 names in code page 1251 and a name with a tab in it.
    const std::string script = "SET SQL DIALECT 3;\n"
                               "CREATE TABLE \"\xD2\xE0\xE1\xEB\xE8\xF6\xE0\" (A INTEGER);\n"
                               "CREATE TABLE \"a\tb\\c\" (A INTEGER);\n";
    const Result r = Exec("list -", script);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, "0\t12\t8\t0\t3\t\t3\n"
                     "1\t6\t1\t1\t\xD2\xE0\xE1\xEB\xE8\xF6\xE0\t\t"
                     "\xD2\xE0\xE1\xEB\xE8\xF6\xE0: create\n"
                     "2\t6\t1\t1\ta\\tb\\\\c\t\ta\\tb\\\\c: create\n");
}

TEST_F(Vxsql, UsageAndFileErrorsExitWithTwo) {
    const Result missing = Exec("list " + ShellQuoted(dir.File("nope.sql")));
    EXPECT_EQ(missing.Exit, 2);
    EXPECT_NE(missing.Err.find("cannot open"), std::string::npos) << missing.Err;
    EXPECT_NE(missing.Err.find("nope.sql"), std::string::npos);
    const Result version = Exec("list --server-version st_Oracle -");
    EXPECT_EQ(version.Exit, 2);
    EXPECT_NE(version.Err.find("st_Oracle"), std::string::npos) << version.Err;
    EXPECT_EQ(Exec("list").Exit, 2);
    EXPECT_EQ(Exec("").Exit, 2);
    EXPECT_EQ(Exec("frobnicate x.sql").Exit, 2);
    const Result help = Exec("list --help");
    EXPECT_EQ(help.Exit, 0);
    EXPECT_NE(help.Out.find("--server-version"), std::string::npos);
}

TEST_F(Vxsql, ListsTheCorpus) {
    const std::string corpus = std::string(RENOVAL_TEST_DATA) + "/corpus/";
    // Exit status and record count at st_FireBird_2x and at the default
    // st_FireBird_3x, where COMMIT is a record and isql's commands are
    // passed over.
    struct Case {
        const char* File;
        int Exit2x;
        int Lines2x;
        int Exit3x;
        int Lines3x;
    };
    const Case cases[] = {
        {"fb15_examples_empddl.sql", 0, 61, 0, 88},
        {"fb25_examples_empdml.sql", 0, 245, 0, 257},
        {"fb15_misc_metadata_dialect1.sql", 0, 11, 0, 11},
        {"fb25_extlib_fbudf.sql", 0, 30, 0, 30},
        {"fb25_msgs_msg_ddl.sql", 1, 52, 0, 68},
        // EXIT ends the script at st_FireBird_3x; the older level reports it
        // and SHOW before it, each one record it could not read.
        {"qa_core_1291_win1251_db_script.sql", 1, 17, 0, 16},
    };
    for (const auto& c : cases) {
        const Result old =
            Exec("list --server-version st_FireBird_2x " + ShellQuoted(corpus + c.File));
        EXPECT_EQ(old.Exit, c.Exit2x) << c.File << old.Err;
        EXPECT_EQ(std::count(old.Out.begin(), old.Out.end(), '\n'), c.Lines2x) << c.File;
        const Result r = Exec("list " + ShellQuoted(corpus + c.File));
        EXPECT_EQ(r.Exit, c.Exit3x) << c.File << r.Err;
        EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), c.Lines3x) << c.File;
    }
}

// --version and --help answer with status 0; a missing command is a usage error.
TEST(VxsqlProgram, VersionHelpAndUsage) {
    const std::string vxsql = VXSQL_PATH;
    EXPECT_EQ(std::system((vxsql + " --version > /dev/null").c_str()), 0);
    EXPECT_EQ(std::system((vxsql + " --help > /dev/null").c_str()), 0);
    const int status = std::system((vxsql + " > /dev/null 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}
