// The vxsql program, run as a child process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

std::string Quote(const std::string& s) {
    std::string r = "'";
    for (char c : s)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Vxsql : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vxsql_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Dir = pattern;
    }
    void TearDown() override { fs::remove_all(Dir); }

    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path p = Dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // Runs vxsql with Args (already quoted), standard input from Input.
    RunResult Exec(const std::string& args, const std::string& input = "") {
        const fs::path in = Write("stdin", input);
        const std::string cmd = Quote(VXSQL_PATH) + " " + args + " <" + Quote(in) + " >" +
                                Quote(Dir / "stdout") + " 2>" + Quote(Dir / "stderr");
        const int status = std::system(cmd.c_str());
        RunResult r;
        r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.Out = ReadFile(Dir / "stdout");
        r.Err = ReadFile(Dir / "stderr");
        return r;
    }

    fs::path Dir;
};

} // namespace

TEST_F(Vxsql, ListsRecordsAndMessages) {
    const fs::path script = Write("a.sql", "CREATE TABLE T (A INTEGER);\r\n"
                                           "ALTER TABLE T DROP A;\r\n"
                                           "SET NAMES WIN1251;\r\n"
                                           "SELECT * FROM T;\r\n");
    const RunResult r = Exec("list " + Quote(script));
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
    const RunResult warned = Exec("list -", script);
    EXPECT_EQ(warned.Exit, 0);
    EXPECT_EQ(warned.Err, "warning\t3\t49\tDuplicate Primary Key, Table: T (convert to Unique)\n"
                          "warning\t3\t49\tALTER TABLE T ADD PRIMARY KEY (A)\n"
                          "warning\t3\t49\tALTER TABLE T ADD CONSTRAINT P2 PRIMARY KEY (B)\n"
                          "warning\t3\t49\tALTER TABLE T ADD CONSTRAINT P2 UNIQUE (B)\n"
                          "warning\t3\t49\t\n");
    // SHOW is isql's own command: passed over at st_FireBird_3x, an error
    // at the older levels.
    const RunResult failed = Exec("list --server-version st_FireBird_2x -", "SHOW TABLES;\n");
    EXPECT_EQ(failed.Exit, 1);
    EXPECT_EQ(failed.Out, "");
    EXPECT_EQ(failed.Err, "error\t1\t5\tUnknown statement: <Ident>\n"
                          "error\t1\t12\tUnknown statement: <Ident>\n"
                          "error\t1\t13\tMissing/unknown: DDL-statement: <Terminator>\n");
}

TEST_F(Vxsql, VerboseAddsTheLogLines) {
    const RunResult r = Exec("list --verbose -", "CREATE GENERATOR G;\n");
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Err, "log\tLoading script...\n"
                     "log\tParse Script: \n"
                     "log\tGenerator: G\n"
                     "log\tScript loaded.\n");
}

TEST_F(Vxsql, ServerVersionSelectsTheKeywords) {
    const std::string script = "CREATE GLOBAL TEMPORARY TABLE T (A INTEGER);\n";
    EXPECT_EQ(Exec("list --server-version st_FireBird_2x -", script).Exit, 1);
    // The default level is Firebird 3's.
    EXPECT_EQ(Exec("list -", script).Exit, 0);
    const RunResult ib7 = Exec("list --server-version st_InterBase_7x -", script);
    EXPECT_EQ(ib7.Exit, 0);
    EXPECT_EQ(ib7.Out, "0\t6\t1\t1\tT\t\tT: create\n");
}

TEST_F(Vxsql, BytesPassThroughAndFieldsStayOnOneLine) {
    // Dialect 3 names in code page 1251 and a name with a tab in it.
    const std::string script = "SET SQL DIALECT 3;\n"
                               "CREATE TABLE \"\xD2\xE0\xE1\xEB\xE8\xF6\xE0\" (A INTEGER);\n"
                               "CREATE TABLE \"a\tb\\c\" (A INTEGER);\n";
    const RunResult r = Exec("list -", script);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, "0\t12\t8\t0\t3\t\t3\n"
                     "1\t6\t1\t1\t\xD2\xE0\xE1\xEB\xE8\xF6\xE0\t\t"
                     "\xD2\xE0\xE1\xEB\xE8\xF6\xE0: create\n"
                     "2\t6\t1\t1\ta\\tb\\\\c\t\ta\\tb\\\\c: create\n");
}

TEST_F(Vxsql, UsageAndFileErrorsExitWithTwo) {
    const RunResult missing = Exec("list " + Quote(Dir / "nope.sql"));
    EXPECT_EQ(missing.Exit, 2);
    EXPECT_NE(missing.Err.find("cannot open"), std::string::npos) << missing.Err;
    EXPECT_NE(missing.Err.find("nope.sql"), std::string::npos);
    const RunResult version = Exec("list --server-version st_Oracle -");
    EXPECT_EQ(version.Exit, 2);
    EXPECT_NE(version.Err.find("st_Oracle"), std::string::npos) << version.Err;
    EXPECT_EQ(Exec("list").Exit, 2);
    EXPECT_EQ(Exec("").Exit, 2);
    EXPECT_EQ(Exec("frobnicate x.sql").Exit, 2);
    const RunResult help = Exec("list --help");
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
        // EXIT ends the script at st_FireBird_3x; the older level reports it.
        {"qa_core_1291_win1251_db_script.sql", 1, 15, 0, 16},
    };
    for (const auto& c : cases) {
        const RunResult old =
            Exec("list --server-version st_FireBird_2x " + Quote(corpus + c.File));
        EXPECT_EQ(old.Exit, c.Exit2x) << c.File << old.Err;
        EXPECT_EQ(std::count(old.Out.begin(), old.Out.end(), '\n'), c.Lines2x) << c.File;
        const RunResult r = Exec("list " + Quote(corpus + c.File));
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
