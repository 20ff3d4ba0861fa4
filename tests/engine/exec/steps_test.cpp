// The statement steps on real embedded databases: descriptions, CONNECT,
// CREATE DATABASE and blob parameters from a blob file.
#include "ExecTestDb.h"

#include <fstream>

using namespace engine;
using exectest::ExecDb;

using Lines = std::vector<std::string>;

namespace {

// Claims an older server, so that descriptions go to the system tables.
class OldServerExec : public TIBSQLExec {
protected:
    // This changes only which path the executor picks. The statements still go to the real engine,
    // which is why the test below can see the engine refuse them.
    int ServerODSVersion() override { return 11; }
};

} // namespace

TEST_F(ExecDb, DescriptionsReachEveryKindOfObject) {
    // The two PSQL bodies end with ^ so that their inner semicolons do not end the statement. The
    // last SET TERM must bring the semicolon back, because the DESCRIBE lines follow in the same
    // run.
    const std::string schema = "SET SQL DIALECT 3;\n"
                               "CREATE DOMAIN D_INT AS INTEGER;\n"
                               "CREATE TABLE T (C INTEGER);\n"
                               "CREATE TABLE \"Odd\"\"Name\" (\"low\" INTEGER);\n"
                               "CREATE VIEW V AS SELECT C FROM T;\n"
                               "CREATE INDEX T_C ON T (C);\n"
                               "CREATE GENERATOR G;\n"
                               "CREATE EXCEPTION E 'boom';\n"
                               "CREATE ROLE R;\n"
                               "SET TERM ^ ;\n"
                               "CREATE PROCEDURE P (A INTEGER) AS BEGIN EXIT; END^\n"
                               "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN EXIT; END^\n"
                               "SET TERM ; ^\n";
    // The field text holds a doubled quote and two colons. It must come back as it's: 10:30, with
    // neither colon taken for the start of a parameter.
    const std::string describe = "DESCRIBE DOMAIN D_INT 'domain';\n"
                                 "DESCRIBE TABLE T 'table';\n"
                                 "DESCRIBE FIELD C TABLE T 'it''s: 10:30';\n"
                                 "DESCRIBE TABLE \"Odd\"\"Name\" 'odd';\n"
                                 "DESCRIBE FIELD \"low\" TABLE \"Odd\"\"Name\" 'low';\n"
                                 "DESCRIBE VIEW V 'view';\n"
                                 "DESCRIBE INDEX T_C 'index';\n"
                                 "DESCRIBE GENERATOR G 'generator';\n"
                                 "DESCRIBE EXCEPTION E 'exception';\n"
                                 "DESCRIBE ROLE R 'role';\n"
                                 "DESCRIBE PROCEDURE P 'procedure';\n"
                                 "DESCRIBE PARAMETER A PROCEDURE P 'parameter';\n"
                                 "DESCRIBE TRIGGER T_BI 'trigger';\n";
    EXPECT_EQ(exec.DescriptionMode(), udSysTables); // not connected: the server is unknown
    // The mode depends on the connected server, so the connection has to be open before udComment
    // can be expected.
    connection.SetConnected(true);
    EXPECT_EQ(exec.DescriptionMode(), udComment);
    // A run can also fail with its text in connErrors only, so errors[0] is read only if there is
    // one.
    EXPECT_TRUE(Run(schema + describe)) << (rec.errors.empty() ? "" : rec.errors[0]);
    EXPECT_TRUE(rec.Logged("<Update Description>"));

    // Unquoted names are stored in upper case, quoted ones as written. "Odd""Name" is therefore
    // looked up with a single inner quote, and low in lower case.
    const struct {
        const char* query;
        const char* text;
    } reads[] = {
        {"select rdb$description from rdb$fields where rdb$field_name = 'D_INT'", "domain"},
        {"select rdb$description from rdb$relations where rdb$relation_name = 'T'", "table"},
        {"select rdb$description from rdb$relation_fields where rdb$relation_name = 'T' "
         "and rdb$field_name = 'C'",
         "it's: 10:30"},
        {"select rdb$description from rdb$relations where rdb$relation_name = 'Odd\"Name'", "odd"},
        {"select rdb$description from rdb$relation_fields where rdb$field_name = 'low'", "low"},
        {"select rdb$description from rdb$relations where rdb$relation_name = 'V'", "view"},
        {"select rdb$description from rdb$indices where rdb$index_name = 'T_C'", "index"},
        {"select rdb$description from rdb$generators where rdb$generator_name = 'G'", "generator"},
        {"select rdb$description from rdb$exceptions where rdb$exception_name = 'E'", "exception"},
        {"select rdb$description from rdb$roles where rdb$role_name = 'R'", "role"},
        {"select rdb$description from rdb$procedures where rdb$procedure_name = 'P'", "procedure"},
        {"select rdb$description from rdb$procedure_parameters where rdb$procedure_name = 'P' "
         "and rdb$parameter_name = 'A'",
         "parameter"},
        {"select rdb$description from rdb$triggers where rdb$trigger_name = 'T_BI'", "trigger"},
    };
    for (const auto& r : reads) {
        // Adds the query to a failure message, which would otherwise not tell which table entry
        // failed.
        SCOPED_TRACE(r.query);
        EXPECT_EQ(Select(r.query), (Lines{r.text}));
    }
}

TEST_F(ExecDb, SystemTableDescriptionsAreRefusedByThisServer) {
    // The parameterised update as older servers take it; Firebird 3 and
    // later refuse it, and the refusal is an error of the step.
    OldServerExec old;
    // Ties the second executor to the fixture, so its errors arrive in rec like those of exec.
    Attach(old);
    Load("CREATE TABLE T (C INTEGER);\nDESCRIBE FIELD C TABLE T 'x';\nCREATE GENERATOR G;\n", &old);
    // The text is already in the record after the load, so a later failure lies in writing it and
    // not in parsing it.
    ASSERT_EQ(old.Statements[1]->Description, "x");
    // Execute reports failure for the whole run, yet the generator after the refused step is
    // created, as the count below shows.
    EXPECT_FALSE(old.Execute());
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_NE(rec.errors[0].find("UPDATE operation is not allowed for system table "
                                 "RDB$RELATION_FIELDS"),
              std::string::npos)
        << rec.errors[0];
    EXPECT_EQ(Select("select count(*) from rdb$generators where rdb$generator_name = 'G'"),
              (Lines{"1"}));
}

TEST_F(ExecDb, ConnectTakesTheDatabaseComponentsTarget) {
    // The script names a database other than the fixture's. Only the target is ignored: the role
    // is still taken into the options.
    Load("CONNECT 'elsewhere.fdb' USER 'SYSDBA' PASSWORD 'secret-pw' ROLE 'R1';\n"
         "SET NAMES WIN1251;\n"
         "CREATE GENERATOR G;\n");
    EXPECT_TRUE(exec.Execute());
    EXPECT_EQ(exec.ConnectionOptions->RoleName, "R1");
    EXPECT_EQ(rec.log[1], "Connect: \"elsewhere.fdb\"");
    // The script has no SET SQL DIALECT, hence dialect 1. WIN1251 is already known at the connect
    // although SET NAMES stands after it, because the load collects the settings first.
    EXPECT_EQ(rec.log[2], "Dialect: 1. DBCharSet: WIN1251.");
    // The password from the script must not appear in any log line.
    for (const auto& line : rec.log)
        EXPECT_EQ(line.find("secret-pw"), std::string::npos) << line;
    // The generator is found in the fixture's own database, so the run did not go to
    // elsewhere.fdb.
    EXPECT_EQ(Select("select count(*) from rdb$generators where rdb$generator_name = 'G'"),
              (Lines{"1"}));
}

// The literals are found by keyword, so ROLE may come before USER and DATABASE may follow CONNECT.
// A doubled quote gives one quote, and an unterminated literal runs to the end of the text.
TEST(ParseConnect, ReadsTheLiteralsAfterTheirKeywords) {
    const struct {
        const char* text;
        const char* db;
        const char* user;
        const char* password;
        const char* role;
    } cases[] = {
        {"CONNECT 'srv:/d/a.fdb' USER 'u' PASSWORD 'p' ROLE 'r'", "srv:/d/a.fdb", "u", "p", "r"},
        {"connect database 'a.fdb'\r\n  user 'u' password 'p'", "a.fdb", "u", "p", ""},
        {"CONNECT 'a.fdb'", "a.fdb", "", "", ""},
        {"CONNECT 'a.fdb' ROLE 'r' USER 'u'", "a.fdb", "u", "", "r"},
        {"CONNECT 'it''s.fdb' PASSWORD 'p''q'", "it's.fdb", "", "p'q", ""},
        {"CONNECT 'a.fdb' USER 'unterminated", "a.fdb", "unterminated", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TIBSQLExec exec;
        // The two preset values show what a parse resets. A role missing from the text must end up
        // empty rather than "old", while the host name is not touched.
        exec.ConnectionOptions->RoleName = "old";
        exec.ConnectionOptions->HostName = "kept";
        exec.ParseConnect(c.text);
        EXPECT_EQ(exec.ConnectionOptions->DatabaseName, c.db);
        EXPECT_EQ(exec.ConnectionOptions->UserName, c.user);
        EXPECT_EQ(exec.ConnectionOptions->Password, c.password);
        EXPECT_EQ(exec.ConnectionOptions->RoleName, c.role);
        EXPECT_EQ(exec.ConnectionOptions->HostName, "kept");
    }
}

// After CREATE DATABASE the rest of the script must run in the new database. Both reads therefore
// pass its path to Select instead of using the fixture's database.
TEST_F(ExecDb, CreateDatabaseMakesTheScriptsDatabase) {
    const std::string created = dir.File("new.fdb");
    EXPECT_TRUE(Run("SET SQL DIALECT 3;\n"
                    "CREATE DATABASE '" +
                    created +
                    "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1251;\n"
                    "CREATE TABLE T (C INTEGER);\n"))
        << (rec.errors.empty() ? rec.connErrors.at(0) : rec.errors[0]);
    EXPECT_EQ(Select("select count(*) from rdb$relations where rdb$relation_name = 'T'", created),
              (Lines{"1"}));
    EXPECT_EQ(Select("select trim(rdb$character_set_name) from rdb$database", created),
              (Lines{"WIN1251"}));
}

TEST_F(ExecDb, ARefusedCreateDatabaseIsCountedAndTheRunGoesOn) {
    // The folders no/such do not exist, so the engine cannot create the file.
    EXPECT_FALSE(Run("CREATE DATABASE '" + dir.File("no/such/dir.fdb") +
                     "' USER 'SYSDBA';\n"
                     "SET AUTODDL ON;\n"));
    // The failure is recorded twice: a general text for the step in errors and one connection
    // error in connErrors. ErrorCount counts it once.
    EXPECT_EQ(rec.errors, (Lines{"Cann't create database."}));
    EXPECT_EQ(rec.connErrors.size(), 1u);
    EXPECT_EQ(exec.ErrorCount, 1);
    EXPECT_EQ(rec.events.size(), 4u);
    EXPECT_EQ(rec.log.back(), "< Script executed: 1 errors... >");
}

// Gives each test a table with a blob column and an 18-byte blob file. SetUp does not issue SET
// BLOBFILE, so each script decides whether the file is used.
class BlobParams : public ExecDb {
protected:
    void SetUp() override {
        ExecDb::SetUp();
        blobFile = dir.File("data.lob");
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before a test reads them. The character at offset 10 is A, which makes the expected
        // slices easy to check.
        std::ofstream(blobFile, std::ios::binary) << "0123456789ABCDEFGH";
        ASSERT_TRUE(Run("CREATE TABLE T (ID INTEGER, B BLOB SUB_TYPE 0, S VARCHAR(10));\n"));
    }

    std::string blobFile;
};

TEST_F(BlobParams, ReferencesReadTheBlobFile) {
    // A reference is H, the offset and the length, both as eight hex digits. H0000000A_00000004 is
    // offset 10 with 4 bytes, so ABCD. Lower case works too, and length 0 gives an empty blob
    // rather than NULL. The G in the third row is no hex digit, so that name is an ordinary
    // parameter without a value, like OTHER.
    EXPECT_TRUE(Run("SET BLOBFILE '" + blobFile +
                    "';\n"
                    "INSERT INTO T VALUES (1, :H0000000A_00000004, NULL);\n"
                    "INSERT INTO T VALUES (2, :h0000000a_00000000, :OTHER);\n"
                    "INSERT INTO T VALUES (3, :H0000000A_0000000G, NULL);\n"))
        << rec.errors.at(0);
    EXPECT_EQ(Select("select ID, B, S from T order by ID"),
              (Lines{"1|ABCD|<null>", "2||<null>", "3|<null>|<null>"}));
    // The file is released at the end of the run.
    EXPECT_EQ(exec.BlobStream, nullptr);
}

TEST_F(BlobParams, WithoutABlobFileTheHostSuppliesValues) {
    // The handler sets only S and leaves every other parameter alone, so B stays NULL. Without a
    // file even the zero-length reference is NULL, not an empty blob.
    exec.OnGetParamValue = [](TEngineComponent*, TDBCParam& p) {
        if (p.Name() == "S") p.SetString("host");
    };
    EXPECT_TRUE(Run("INSERT INTO T VALUES (1, :H0000000A_00000004, :S);\n"
                    "INSERT INTO T VALUES (2, :H0000000A_00000000, NULL);\n"));
    EXPECT_EQ(Select("select ID, B, S from T order by ID"),
              (Lines{"1|<null>|host", "2|<null>|<null>"}));
}

TEST_F(BlobParams, AReferencePastTheEndFailsItsStatement) {
    // The file has 18 bytes. Offset 0x10 is 16, and 16 + 3 = 19 passes the end. Offset 0x12 is 18,
    // and 18 + 0 just fits.
    EXPECT_FALSE(Run("SET BLOBFILE '" + blobFile +
                     "';\n"
                     "INSERT INTO T VALUES (1, :H0000000A_00000004, NULL);\n"
                     "INSERT INTO T VALUES (2, :H00000010_00000003, NULL);\n"
                     "INSERT INTO T VALUES (3, :H00000012_00000000, NULL);\n"));
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0], "H00000010_00000003: Blob at offset 16 of 3 bytes lies past the "
                             "end of the blob file (18 bytes).");
    // The failed statement took the uncommitted one with it; an empty blob
    // right at the end of the file is fine.
    EXPECT_EQ(Select("select ID, B from T order by ID"), (Lines{"3|"}));
}

TEST_F(BlobParams, SetBlobFileNeedsAnExistingPathWithAFolder) {
    // The bare name has no folder, and a script run from memory has no file name to supply one,
    // even though the fixture's folder holds a data.lob. The other two paths have a folder but
    // lead to no file and to a directory.
    const struct {
        std::string file;
        std::string error;
    } cases[] = {
        {"data.lob", "ScriptFileName not specified (for BlobFile)."},
        {dir.File("missing.lob"), "BlobFile not found: " + dir.File("missing.lob")},
        {dir.Path() + "/", "Cannot open " + dir.Path() + "/: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The run fails because of SET BLOBFILE, but the INSERT after it still runs. That is where
        // the three rows counted at the end come from.
        EXPECT_FALSE(Run("SET BLOBFILE '" + c.file +
                         "';\n"
                         "INSERT INTO T VALUES (1, :H0000000A_00000004, NULL);\n"));
        EXPECT_EQ(rec.errors, (Lines{c.error}));
        // The refused name stays in BlobFileName.
        EXPECT_EQ(exec.BlobFileName, c.file);
    }
    // Without a file the references were Null.
    EXPECT_EQ(Select("select count(*) from T where B is null"), (Lines{"3"}));
}
