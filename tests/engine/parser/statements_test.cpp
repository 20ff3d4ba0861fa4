// Statement forms of the Firebird parser: the records they make, their
// texts, their effects on the parser and the structure, and their messages.
#include "ParseHelper.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::test;

namespace {

struct FormCase {
    const char* Script;
    std::vector<Rec> Records;
    std::vector<std::string> Errors;
};

void CheckForms(const std::vector<FormCase>& cases,
                TIBSQLServerVersionType version = st_FireBird_2x) {
    for (const auto& c : cases) {
        Parsed p(c.Script, version);
        EXPECT_EQ(p.Records(), c.Records) << c.Script;
        EXPECT_EQ(p.Errors(), c.Errors) << c.Script;
    }
}

} // namespace

TEST(Statements, ScriptLevelForms) {
    CheckForms({
        {"CONNECT 'srv:/db/a.fdb' USER 'u' PASSWORD 'p' ROLE 'r';",
         {{0, "srv:/db/a.fdb", 8, 0, ""}},
         {}},
        {"CONNECT DATABASE 'a.fdb';", {{0, "a.fdb", 8, 0, ""}}, {}},
        {"CONNECT 'a.fdb'", {}, {}},
        // The unknown option is skipped; the loop goes on at the token after it.
        {"CONNECT 'a.fdb' LENGTH 5;",
         {},
         {"Unknown token in DB-declaration.", "Missing/unknown: DDL-statement: <Integer value>",
          "Missing/unknown: DDL-statement: <Terminator>"}},
        {"CREATE DATABASE 'b.fdb' PAGE_SIZE = 8192 DEFAULT CHARACTER SET win1251;",
         {{2, "b.fdb", 8, 0, ""}},
         {}},
        {"RECONNECT;", {{1, "", 0, 0, ""}}, {}},
        {"SET AUTODDL ON; SET AUTODDL OFF;", {{3, "", 8, 0, ""}, {3, "", 8, 0, ""}}, {}},
        {"SET AUTODDL;", {{3, "", 8, 0, ""}}, {"Missing: ON/OFF in \"SET AUTODDL...\""}},
        {"SET SQL DIALECT 3;", {{12, "3", 8, 0, ""}}, {}},
        {"SET SQL LEVEL 3;", {{12, "3", 8, 0, ""}}, {"Must be: DIALECT"}},
        {"SET BLOBFILE 'data.lob';", {{4, "data.lob", 8, 0, ""}}, {}},
        {"SET NAMES WIN1251;", {{10, "WIN1251", 8, 0, ""}}, {}},
        {"SET STATISTICS INDEX IX_A;", {{6, "IX_A", 8, 6, ""}}, {}},
        {"SET TRANSACTION READ COMMITTED;", {{3, "", 8, 0, ""}}, {}},
        {"SET GENERATOR G TO -5;", {{6, "G", 2, 9, ""}}, {}},
        {"COMMIT; COMMIT WORK;", {}, {}},
        {"REINSERT INTO T VALUES (1);", {}, {}},
        {"SELECT * FROM T;\nINSERT INTO T VALUES (1, 'a;b');\nUPDATE T SET A = 1;\n"
         "DELETE FROM T WHERE A = 2;",
         {{14, "", 0, 0, ""}, {15, "T", 12, 1, ""}, {16, "T", 13, 1, ""}, {17, "T", 14, 1, ""}},
         {}},
        {"INSERT T VALUES (1);",
         {{15, "", 12, 1, ""}},
         {"Missing: INTO (<Ident>: T)", "Missing: <Ident> (VALUES)"}},
    });
}

TEST(Statements, ObjectForms) {
    CheckForms({
        {"CREATE GENERATOR G; CREATE SEQUENCE S; ALTER SEQUENCE S RESTART WITH 5;",
         {{6, "G", 1, 9, ""}, {6, "S", 1, 9, ""}, {6, "S", 2, 9, ""}},
         {}},
        {"CREATE ROLE R;", {{6, "R", 1, 21, ""}}, {}},
        {"CREATE EXCEPTION E 'a'; ALTER EXCEPTION E 'b'; ALTER EXCEPTION F 'c';",
         {{6, "E", 1, 5, ""}, {6, "E", 1, 5, ""}, {6, "F", 1, 5, ""}},
         {}},
        {"CREATE DOMAIN D AS INTEGER; ALTER DOMAIN D SET DEFAULT 1;",
         {{6, "D", 1, 7, ""}, {6, "D", 2, 7, ""}},
         {}},
        {"DECLARE EXTERNAL FUNCTION F INTEGER RETURNS INTEGER BY VALUE "
         "ENTRY_POINT 'f' MODULE_NAME 'm';",
         {{6, "F", 1, 4, ""}},
         {}},
        {"CREATE PROCEDURE P (A INTEGER) RETURNS (B INTEGER) AS BEGIN B = A; SUSPEND; END;\n"
         "ALTER PROCEDURE P AS BEGIN EXIT; END;",
         {{6, "P", 1, 2, ""}, {6, "P", 2, 2, ""}},
         {}},
        {"CREATE TABLE T (A INTEGER);\n"
         "CREATE TRIGGER TR FOR T ACTIVE BEFORE INSERT POSITION 3 AS BEGIN NEW.A = 1; END;\n"
         "ALTER TRIGGER TR INACTIVE;\nALTER TRIGGER NEW_ONE ACTIVE;",
         {{6, "T", 1, 1, ""}, {6, "TR", 1, 3, ""}, {6, "TR", 2, 3, ""}, {6, "NEW_ONE", 1, 3, ""}},
         {}},
        {"CREATE VIEW V (A, B) AS SELECT X, Y FROM T;", {{6, "V", 1, 8, ""}}, {}},
        {"DROP DOMAIN A; DROP EXCEPTION B; DROP EXTERNAL FUNCTION C; DROP INDEX D;"
         "DROP PROCEDURE E; DROP ROLE F; DROP TABLE G; DROP TRIGGER H; DROP VIEW I;"
         "DROP GENERATOR J; DROP SEQUENCE K;",
         {{6, "A", 3, 7, ""},
          {6, "B", 3, 5, ""},
          {6, "C", 3, 4, ""},
          {6, "D", 3, 6, ""},
          {6, "E", 3, 2, ""},
          {6, "F", 3, 21, ""},
          {6, "G", 3, 1, ""},
          {6, "H", 3, 3, ""},
          {6, "I", 3, 8, ""},
          {6, "J", 3, 9, ""},
          {6, "K", 3, 9, ""}},
         {}},
        {"DROP SHADOW 1;",
         {{6, "", 3, 0, ""}},
         {"Unknown DROP statement", "Missing: <Ident> (<Integer value>)"}},
        {"REVOKE ALL ON T FROM PUBLIC;", {{6, "", 3, 22, ""}}, {}},
        {"GRANT SELECT ON T TO PUBLIC;", {}, {}},
        {"COMMENT ON TABLE T IS 'x';", {}, {}},
        {"DESCRIBE TABLE T 'x'; DESCRIBE FIELD C TABLE T 'y';"
         "DESCRIBE PARAMETER A PROCEDURE P 'z'; DESCRIBE SEQUENCE S 'w';",
         {{13, "T", 11, 1, ""},
          {13, "C", 11, 11, "T"},
          {13, "A", 11, 12, "P"},
          {13, "S", 11, 9, ""}},
         {}},
        {"DESCRIBE SHADOW S 'x';", {{13, "S", 11, 0, ""}}, {"Unknown DESCRIBE statement."}},
    });
}

TEST(Statements, StatementStartsThatAreNoStatements) {
    CheckForms({
        {";;",
         {},
         {"Missing/unknown: DDL-statement: <Terminator>",
          "Missing/unknown: DDL-statement: <Terminator>"}},
        {"SHOW TABLES;",
         {},
         {"Unknown statement: <Ident>", "Unknown statement: <Ident>",
          "Missing/unknown: DDL-statement: <Terminator>"}},
        {"CREATE FOO;",
         {},
         {"Unknown CREATE statement.", "Missing: <TERM> (<Ident>: FOO)",
          "Missing/unknown: DDL-statement: <Terminator>"}},
        {"CREATE 1;",
         {},
         {"Unknown CREATE-statement", "Missing/unknown: DDL-statement: <Integer value>",
          "Missing/unknown: DDL-statement: <Terminator>"}},
        {"ALTER FOO;",
         {},
         {"Unknown ALTER-statement.", "Unknown statement: <Ident>",
          "Missing/unknown: DDL-statement: <Terminator>"}},
        {"ALTER 1;",
         {},
         {"Unknown ALTER statement.", "Missing/unknown: DDL-statement: <Integer value>",
          "Missing/unknown: DDL-statement: <Terminator>"}},
        {"EXECUTE PROCEDURE P;",
         {},
         {"Missing/unknown: DDL-statement: EXECUTE", "Missing/unknown: DDL-statement: PROCEDURE",
          "Unknown statement: <Ident>", "Missing/unknown: DDL-statement: <Terminator>"}},
    });
}

TEST(Statements, RecreateAndCreateOrAlterAreRefused) {
    Parsed recreate("RECREATE TABLE T (A INTEGER);");
    EXPECT_TRUE(recreate.Records().empty());
    ASSERT_EQ(recreate.Reported.size(), 1u);
    EXPECT_EQ(recreate.Errors()[0], "Missing/unknown: DDL-statement: RECREATE");
    Parsed orAlter("CREATE OR ALTER TABLE T (A INTEGER);");
    EXPECT_TRUE(orAlter.Records().empty());
    EXPECT_EQ(orAlter.Errors()[0], "Unknown CREATE-statement");
}

TEST(Statements, RecordTextIsTheStatementWithoutTerminatorAndTrailingComment) {
    Parsed p("  CREATE GENERATOR G /* note */ ;\n"
             "SET GENERATOR G TO -5;\n"
             "INSERT INTO T VALUES ('x;y', 2)\n  ;");
    EXPECT_EQ(p.Texts(), (std::vector<std::string>{"CREATE GENERATOR G", "SET GENERATOR G TO -5",
                                                   "INSERT INTO T VALUES ('x;y', 2)"}));
    EXPECT_EQ(p.Objs->FindGenerator("G")->StartWith, "-5");
    EXPECT_TRUE(p.Logged("Generator: G"));
}

TEST(Statements, SetTermWithTwoCharacterTerminator) {
    Parsed p("SET TERM !! ;\n"
             "CREATE PROCEDURE P AS\nBEGIN\n  EXIT;\n  SUSPEND;\nEND !!\n"
             "CREATE EXCEPTION E 'x;y' !!\n"
             "SET TERM ; !!\n"
             "CREATE GENERATOR G;");
    EXPECT_EQ(p.Records(),
              (std::vector<Rec>{{6, "P", 1, 2, ""}, {6, "E", 1, 5, ""}, {6, "G", 1, 9, ""}}));
    EXPECT_EQ(p.Texts()[0], "CREATE PROCEDURE P AS\r\nBEGIN\r\n  EXIT;\r\n  SUSPEND;\r\nEND");
    EXPECT_EQ(p.Objs->FindProcedure("P")->Source, "BEGIN\r\n  EXIT;\r\n  SUSPEND;\r\nEND");
    EXPECT_TRUE(p.Errors().empty());
    EXPECT_EQ(p.Parser->Terminator, ";");
}

TEST(Statements, BodiesWithSemicolonsEndWithoutSetTerm) {
    Parsed p("CREATE PROCEDURE P AS\n"
             "  DECLARE VARIABLE X INTEGER;\n"
             "BEGIN\n"
             "  X = CASE WHEN 1 = 1 THEN 1 ELSE 2 END;\n"
             "  IF (X = 1) THEN BEGIN SUSPEND; END\n"
             "END;\n"
             "CREATE TRIGGER TR FOR T AFTER DELETE AS BEGIN EXIT; END;\n"
             "CREATE GENERATOR G;");
    EXPECT_EQ(p.Records(),
              (std::vector<Rec>{{6, "P", 1, 2, ""}, {6, "TR", 1, 3, ""}, {6, "G", 1, 9, ""}}));
    EXPECT_TRUE(p.Errors().empty());
    EXPECT_EQ(p.Objs->FindTrigger("TR")->Source, "AS BEGIN EXIT; END");
    EXPECT_EQ(p.Parser->Terminator, ";");
}

TEST(Statements, SetTermWithoutANewTerminatorKeepsTheOldOne) {
    Parsed p("SET TERM ;\nCREATE GENERATOR G;");
    EXPECT_EQ(p.Parser->Terminator, ";");
    EXPECT_EQ(p.Records(), (std::vector<Rec>{{6, "G", 1, 9, ""}}));
    EXPECT_EQ(p.Errors(), (std::vector<std::string>{"Missing: new terminator in \"SET TERM...\""}));
}

TEST(Statements, ConnectAndCreateDatabaseFillTheOptions) {
    Parsed p("SET NAMES win1251;\n"
             "CREATE DATABASE 'x.fdb' USER 'SYSDBA' PASSWORD 'secret' PAGE_SIZE 4096;\n"
             "SET SQL DIALECT 3;");
    const auto& c = *p.Parser->ConnectionOptions;
    EXPECT_EQ(c.DatabaseName, "x.fdb");
    EXPECT_EQ(c.UserName, "SYSDBA");
    EXPECT_EQ(c.Password, "secret");
    EXPECT_EQ(p.Parser->IBServerOptions->DatabaseOptions().PageSize, 4096);
    EXPECT_EQ(p.Parser->IBServerOptions->DBCharSet(), "WIN1251");
    EXPECT_EQ(p.Parser->IBServerOptions->SQLDialect, 3);
    EXPECT_TRUE(p.Logged("Database connect: x.fdb"));
    // The structure takes the parser's options after the parse.
    EXPECT_EQ(p.Objs->ConnectionOptions.DatabaseName, "x.fdb");
    EXPECT_EQ(p.Objs->IBServerOptions.SQLDialect, 3);
}

TEST(Statements, ParserStartsInDialectOneWithAutoDDL) {
    Parsed p("SET AUTODDL OFF;");
    EXPECT_EQ(p.Parser->IBServerOptions->SQLDialect, 1);
    EXPECT_FALSE(p.Parser->AutoDDL);
}

TEST(Statements, QuotedNamesByDialect) {
    Parsed three("SET SQL DIALECT 3;\nCREATE TABLE \"Orders\" (\"Id\" INTEGER);");
    EXPECT_EQ(three.Records()[1], (Rec{6, "Orders", 1, 1, ""}));
    ASSERT_NE(three.Objs->FindTable("Orders"), nullptr);
    EXPECT_EQ(three.Objs->FindTable("Orders")->Fields[0]->Name, "Id");
    EXPECT_TRUE(three.Errors().empty());

    Parsed one("CREATE TABLE \"Orders\" (ID INTEGER);");
    ASSERT_FALSE(one.Errors().empty());
    EXPECT_EQ(one.Errors()[0], "Missing: <Ident> (<String value>)");
}

TEST(Statements, GlobalTemporaryTableByServerVersion) {
    const char* script = "CREATE GLOBAL TEMPORARY TABLE T (A INTEGER) ON COMMIT PRESERVE ROWS;";
    Parsed fb2(script, st_FireBird_2x);
    ASSERT_GE(fb2.Errors().size(), 2u);
    EXPECT_EQ(fb2.Errors()[0], "Unknown CREATE statement.");
    EXPECT_TRUE(fb2.Records().empty());

    Parsed ib7(script, st_InterBase_7x);
    EXPECT_TRUE(ib7.Errors().empty());
    EXPECT_EQ(ib7.Records(), (std::vector<Rec>{{6, "T", 1, 1, ""}}));
    const TTblData* t = ib7.Objs->FindTable("T");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Temporary);
    EXPECT_EQ(t->OnCommitAction, ocPreserveRows);
}

TEST(Statements, OnlyTheFirstErrorReachesTheHandlerWithItsPosition) {
    Parsed p("CREATE GENERATOR G;\n\nSHOW X;\nSHOW Y;\nCREATE GENERATOR H;");
    ASSERT_EQ(p.Reported.size(), 1u);
    EXPECT_EQ(p.Reported[0], "Unknown statement: <Ident>\r\nScript:  Line:3 Pos:6\r\n");
    EXPECT_EQ(p.Errors().size(), 6u);
    EXPECT_EQ(p.Parser->Messages[0].Line, 3);
    EXPECT_EQ(p.Parser->Messages[0].Column, 5);
    // Statements before and after the errors stand.
    EXPECT_EQ(p.Records(), (std::vector<Rec>{{6, "G", 1, 9, ""}, {6, "H", 1, 9, ""}}));
}

TEST(Statements, TriggerFields) {
    struct Case {
        const char* Head;
        int Phase;
        int Events;
        int Type;
    };
    const Case cases[] = {
        {"BEFORE INSERT", 1, 2, 1},
        {"AFTER INSERT", 2, 2, 2},
        {"BEFORE UPDATE", 1, 4, 3},
        {"AFTER UPDATE", 2, 4, 4},
        {"BEFORE DELETE", 1, 8, 5},
        {"AFTER DELETE", 2, 8, 6},
        {"BEFORE INSERT OR UPDATE", 1, 6, 17},
        {"BEFORE INSERT OR UPDATE OR DELETE", 1, 14, 113},
        {"AFTER INSERT OR UPDATE OR DELETE", 2, 14, 114},
    };
    for (const auto& c : cases) {
        Parsed p(std::string("CREATE TABLE T (A INTEGER);\nSET TERM ^ ;\nCREATE TRIGGER TR FOR T "
                             "INACTIVE ") +
                 c.Head + " POSITION 7 AS BEGIN END^");
        const TTrgData* t = p.Objs->FindTrigger("TR");
        ASSERT_NE(t, nullptr) << c.Head;
        EXPECT_EQ(t->Phase, c.Phase) << c.Head;
        EXPECT_EQ(t->Events, c.Events) << c.Head;
        EXPECT_EQ(t->TriggerType, c.Type) << c.Head;
        EXPECT_FALSE(t->Active);
        EXPECT_EQ(t->Position, 7);
        EXPECT_EQ(t->TableName, "T");
        EXPECT_EQ(t->TableObj, p.Objs->FindTable("T"));
        EXPECT_EQ(t->Source, "AS BEGIN END");
        EXPECT_TRUE(p.Errors().empty()) << c.Head;
    }
}

TEST(Statements, DatabaseTriggerEvents) {
    struct Case {
        const char* Event;
        const char* Text;
    };
    const Case cases[] = {{"CONNECT", "CONNECT"},
                          {"DISCONNECT", "DISCONNECT"},
                          {"TRANSACTION START", "TRANSACTION START"},
                          {"TRANSACTION COMMIT", "TRANSACTION COMMIT"},
                          {"TRANSACTION ROLLBACK", "TRANSACTION ROLLBACK"}};
    for (const auto& c : cases) {
        Parsed p(std::string("SET TERM ^ ;\nCREATE TRIGGER TR ACTIVE ON ") + c.Event +
                 " AS BEGIN END^");
        const TTrgData* t = p.Objs->FindTrigger("TR");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->DatabaseEvent, c.Text);
        EXPECT_EQ(t->TableName, "DATABASE");
        EXPECT_TRUE(p.Errors().empty()) << c.Event;
    }
    Parsed bad("SET TERM ^ ;\nCREATE TRIGGER TR ON SHUTDOWN AS BEGIN END^");
    EXPECT_EQ(bad.Errors(), (std::vector<std::string>{"Unknown event for database trigger"}));
    Parsed noPhase("SET TERM ^ ;\nCREATE TRIGGER TR FOR T INSERT AS BEGIN END^");
    EXPECT_EQ(noPhase.Errors(), (std::vector<std::string>{"Must be: BEFORE / AFTER"}));
}

TEST(Statements, ProcedureParametersAndAlterReusesTheObject) {
    Parsed p("SET TERM ^ ;\n"
             "CREATE PROCEDURE P (A INTEGER, B VARCHAR(10) = 'x') RETURNS (C NUMERIC(15,2)) AS "
             "BEGIN END^\n"
             "ALTER PROCEDURE P (Z SMALLINT) AS BEGIN EXIT; END^");
    ASSERT_EQ(p.Objs->Procedures.Count(), 1u);
    const TPrcData* proc = p.Objs->FindProcedure("P");
    ASSERT_EQ(proc->InParams.Count(), 1u);
    EXPECT_EQ(proc->InParams[0]->Name, "Z");
    EXPECT_EQ(proc->InParams[0]->TableName, "P");
    EXPECT_EQ(proc->InParams[0]->OwnerObject, proc);
    EXPECT_TRUE(proc->OutParams.Empty());
    EXPECT_EQ(proc->Source, "BEGIN EXIT; END");
    EXPECT_TRUE(p.Logged("Procedure: P"));
    Parsed first("SET TERM ^ ;\n"
                 "CREATE PROCEDURE P (A INTEGER, B VARCHAR(10) = 'x') RETURNS (C NUMERIC(15,2)) "
                 "AS BEGIN END^");
    const TPrcData* q = first.Objs->FindProcedure("P");
    ASSERT_EQ(q->InParams.Count(), 2u);
    EXPECT_EQ(q->InParams[1]->DefaultValue, "'x'");
    ASSERT_EQ(q->OutParams.Count(), 1u);
    EXPECT_EQ(q->OutParams[0]->Precision, 15);
    EXPECT_EQ(q->OutParams[0]->Scale, 2);
}

TEST(Statements, ExternalFunctionArgumentsAndResult) {
    Parsed p("DECLARE EXTERNAL FUNCTION SRIGHT\n"
             "VARCHAR(100) BY DESCRIPTOR, SMALLINT,\n"
             "VARCHAR(100) BY DESCRIPTOR RETURNS PARAMETER 3\n"
             "ENTRY_POINT 'right' MODULE_NAME 'fbudf';\n"
             "DECLARE EXTERNAL FUNCTION F2 RETURNS CSTRING(10) FREE_IT "
             "ENTRY_POINT 'e' MODULE_NAME 'm';");
    EXPECT_TRUE(p.Errors().empty());
    const TUdfData* f = p.Objs->FindFunction("SRIGHT");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->Arguments.Count(), 3u);
    EXPECT_TRUE(f->Arguments[0]->ByDescriptor);
    EXPECT_EQ(f->Arguments[1]->DataType, dtSMALLINT);
    EXPECT_EQ(f->Arguments[2]->Size, 100);
    EXPECT_EQ(f->Arguments[2]->TableName, "SRIGHT");
    EXPECT_EQ(f->Result->ReturnArgument, 3);
    EXPECT_EQ(f->Result->TableName, "SRIGHT");
    EXPECT_EQ(f->EntryPoint, "right");
    EXPECT_EQ(f->ModuleName, "fbudf");
    EXPECT_FALSE(f->FreeIt);
    const TUdfData* g = p.Objs->FindFunction("F2");
    EXPECT_TRUE(g->Arguments.Empty());
    EXPECT_EQ(g->Result->DataType, dtCSTRING);
    EXPECT_TRUE(g->FreeIt);
    EXPECT_TRUE(p.Logged("External function: SRIGHT"));
}

TEST(Statements, GrantsAreMergedAndLogged) {
    Parsed p("CREATE TABLE T (A INTEGER);\nCREATE ROLE R;\n"
             "GRANT SELECT ON T TO PUBLIC;\n"
             "GRANT INSERT ON T TO PUBLIC;\n"
             "GRANT ALL PRIVILEGES ON T TO R WITH GRANT OPTION;\n"
             "GRANT UPDATE (A, B) ON TABLE T TO USER U;\n"
             "GRANT EXECUTE ON PROCEDURE P TO PROCEDURE Q;\n"
             "GRANT R TO U WITH ADMIN OPTION;\n"
             "GRANT SELECT ON IBE$LOG TO PUBLIC;");
    EXPECT_TRUE(p.Errors().empty());
    EXPECT_EQ(p.Records().size(), 2u);
    EXPECT_EQ(p.Objs->Grants.Count(), 5u);
    EXPECT_TRUE(p.Logged("Grant: GRANT SELECT ON T TO PUBLIC"));
    EXPECT_TRUE(p.Logged("Grant: GRANT ALL ON T TO R WITH GRANT OPTION"));
    EXPECT_TRUE(p.Logged("Grant: GRANT UPDATE (A, B) ON T TO U"));
    EXPECT_TRUE(p.Logged("Grant: GRANT EXECUTE ON PROCEDURE P TO PROCEDURE Q"));
    EXPECT_TRUE(p.Logged("Grant: GRANT R TO U WITH ADMIN OPTION"));
    bool merged = false;
    for (const TGntData* g : p.Objs->Grants) {
        if (g->Grantee == "PUBLIC" && g->ObjectName == "T") {
            merged = g->HasPrivilege(gpSelect) && g->HasPrivilege(gpInsert);
            EXPECT_EQ(g->ObjectType, gtTable);
            EXPECT_EQ(g->GranteeType, gtUser);
        }
        if (g->Grantee == "R") {
            EXPECT_EQ(g->GranteeType, gtRole);
        }
        EXPECT_NE(g->ObjectName, "IBE$LOG");
    }
    EXPECT_TRUE(merged);
    Parsed bad("GRANT SELECT ON T TO U WITH OPTION;");
    EXPECT_EQ(bad.Errors()[0], "Must be: with GRANT/ADMIN option");
}

TEST(Statements, CommentOnAndDescribeSetDescriptions) {
    Parsed p("CREATE TABLE T (A INTEGER);\n"
             "CREATE PROCEDURE P (X INTEGER) AS BEGIN END;\n"
             "COMMENT ON TABLE T IS 'table';\n"
             "COMMENT ON COLUMN T.A IS 'column';\n"
             "COMMENT ON PARAMETER P.X IS 'param';\n"
             "COMMENT ON TABLE T IS NULL;\n"
             "DESCRIBE FIELD A TABLE T 'described';\n"
             "DESCRIBE TABLE MISSING 'kept';\n"
             "COMMENT ON SHADOW S IS 'x';\n"
             "COMMENT ON TABLE T IS 5;");
    const TTblData* t = p.Objs->FindTable("T");
    EXPECT_EQ(t->Description, "");
    EXPECT_EQ(t->Fields[0]->Description, "described");
    EXPECT_EQ(p.Objs->FindProcedure("P")->InParams[0]->Description, "param");
    ASSERT_EQ(p.Statements.size(), 4u);
    EXPECT_EQ(p.Statements[2]->Description, "described");
    EXPECT_EQ(p.Statements[3]->Description, "kept");
    EXPECT_EQ(p.Errors(),
              (std::vector<std::string>{"Unknown Comment-statement", "Invalid comment text"}));
}

TEST(Statements, LogLinesOfTheForms) {
    Parsed p("CONNECT 'a.fdb';\n"
             "CREATE DOMAIN D AS INTEGER;\n"
             "CREATE EXCEPTION E 'x';\n"
             "CREATE TABLE T (A D);\n"
             "CREATE VIEW V AS SELECT A FROM T;\n"
             "CREATE PROCEDURE P AS BEGIN END;\n"
             "CREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN END;\n"
             "DECLARE EXTERNAL FUNCTION F RETURNS INTEGER BY VALUE ENTRY_POINT 'f' "
             "MODULE_NAME 'm';\n"
             "CREATE SEQUENCE S;\n");
    EXPECT_TRUE(p.Errors().empty());
    EXPECT_EQ(p.Log,
              (std::vector<std::string>{"Parse Script: ", "Database connect: a.fdb", "Domain: D",
                                        "Exception: E", "Table: T", "View: V", "Procedure: P",
                                        "Trigger: TR", "External function: F", "Generator: S"}));
}

TEST(Statements, CharacterSetIntroducerIsOneToken) {
    Parsed p("INSERT INTO T VALUES (_WIN1251 'x');");
    EXPECT_TRUE(p.Errors().empty());
    p.Parser->SetSource("_win1251 'abc' _UTF8");
    p.Parser->NextToken();
    EXPECT_EQ(p.Parser->TokenType, kwCharsetIntroducer);
    EXPECT_EQ(p.Parser->TokenText, "_win1251");
    EXPECT_EQ(p.Parser->TokenTypeName, "_<charset>");
    p.Parser->NextToken();
    EXPECT_EQ(p.Parser->TokenType, tkString);
    EXPECT_EQ(p.Parser->StrValue, "abc");
}
