// Statement forms of the Firebird parser: the records they make, their
// texts, their effects on the parser and the structure, and their messages.
#include "ParseHelper.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::test;

// Each row holds a script, the records it must make and its messages. Two empty lists mean that
// the text is read without error and leaves no record, as with COMMIT, REINSERT or a CONNECT that
// has no terminator. The last row shows that two messages for one statement still make one record.
TEST(Statements, ScriptLevelForms) {
    CheckForms({
        {"CONNECT 'srv:/db/a.fdb' USER 'u' PASSWORD 'p' ROLE 'r';",
         {{sqlConnect, "srv:/db/a.fdb", saSetting, sotNone, ""}},
         {}},
        {"CONNECT DATABASE 'a.fdb';", {{sqlConnect, "a.fdb", saSetting, sotNone, ""}}, {}},
        {"CONNECT 'a.fdb'", {}, {}},
        // A statement with an error is one record of its whole text; the
        // loop goes on after its terminator.
        {"CONNECT 'a.fdb' LENGTH 5;", {kUnparsed}, {"Unknown token in DB-declaration."}},
        {"CREATE DATABASE 'b.fdb' PAGE_SIZE = 8192 DEFAULT CHARACTER SET win1251;",
         {{sqlCreateDatabase, "b.fdb", saSetting, sotNone, ""}},
         {}},
        {"RECONNECT;", {{sqlReconnect, "", saNone, sotNone, ""}}, {}},
        {"SET AUTODDL ON; SET AUTODDL OFF;",
         {{sqlSet, "", saSetting, sotNone, ""}, {sqlSet, "", saSetting, sotNone, ""}},
         {}},
        {"SET AUTODDL;", {kUnparsed}, {"Missing: ON/OFF in \"SET AUTODDL...\""}},
        {"SET SQL DIALECT 3;", {{sqlSetDialect, "3", saSetting, sotNone, ""}}, {}},
        {"SET SQL LEVEL 3;", {kUnparsed}, {"Must be: DIALECT"}},
        {"SET BLOBFILE 'data.lob';", {{sqlSetBlobFile, "data.lob", saSetting, sotNone, ""}}, {}},
        {"SET NAMES WIN1251;", {{sqlSetNames, "WIN1251", saSetting, sotNone, ""}}, {}},
        {"SET STATISTICS INDEX IX_A;", {{sqlDDL, "IX_A", saSetting, sotIndex, ""}}, {}},
        {"SET TRANSACTION READ COMMITTED;", {{sqlSet, "", saSetting, sotNone, ""}}, {}},
        {"SET GENERATOR G TO -5;", {{sqlDDL, "G", saAlter, sotGenerator, ""}}, {}},
        {"COMMIT; COMMIT WORK;", {}, {}},
        {"REINSERT INTO T VALUES (1);", {}, {}},
        {"SELECT * FROM T;\nINSERT INTO T VALUES (1, 'a;b');\nUPDATE T SET A = 1;\n"
         "DELETE FROM T WHERE A = 2;",
         {{sqlSelect, "", saNone, sotNone, ""},
          {sqlInsert, "T", saInsert, sotTable, ""},
          {sqlUpdate, "T", saUpdate, sotTable, ""},
          {sqlDelete, "T", saDelete, sotTable, ""}},
         {}},
        {"INSERT T VALUES (1);",
         {kUnparsed},
         {"Missing: INTO (<Ident>: T)", "Missing: <Ident> (VALUES)"}},
    });
}

// The action in a record depends on the structure and not only on the verb. ALTER TRIGGER gives
// saAlter for TR, which exists, and saCreate for NEW_ONE, which does not, while ALTER EXCEPTION
// gives saCreate in both cases. SEQUENCE and GENERATOR share sotGenerator. GRANT and COMMENT ON
// leave no record; REVOKE and DESCRIBE do.
TEST(Statements, ObjectForms) {
    CheckForms({
        {"CREATE GENERATOR G; CREATE SEQUENCE S; ALTER SEQUENCE S RESTART WITH 5;",
         {{sqlDDL, "G", saCreate, sotGenerator, ""},
          {sqlDDL, "S", saCreate, sotGenerator, ""},
          {sqlDDL, "S", saAlter, sotGenerator, ""}},
         {}},
        {"CREATE ROLE R;", {{sqlDDL, "R", saCreate, sotRole, ""}}, {}},
        {"CREATE EXCEPTION E 'a'; ALTER EXCEPTION E 'b'; ALTER EXCEPTION F 'c';",
         {{sqlDDL, "E", saCreate, sotException, ""},
          {sqlDDL, "E", saCreate, sotException, ""},
          {sqlDDL, "F", saCreate, sotException, ""}},
         {}},
        {"CREATE DOMAIN D AS INTEGER; ALTER DOMAIN D SET DEFAULT 1;",
         {{sqlDDL, "D", saCreate, sotDomain, ""}, {sqlDDL, "D", saAlter, sotDomain, ""}},
         {}},
        {"DECLARE EXTERNAL FUNCTION F INTEGER RETURNS INTEGER BY VALUE "
         "ENTRY_POINT 'f' MODULE_NAME 'm';",
         {{sqlDDL, "F", saCreate, sotFunction, ""}},
         {}},
        {"CREATE PROCEDURE P (A INTEGER) RETURNS (B INTEGER) AS BEGIN B = A; SUSPEND; END;\n"
         "ALTER PROCEDURE P AS BEGIN EXIT; END;",
         {{sqlDDL, "P", saCreate, sotProcedure, ""}, {sqlDDL, "P", saAlter, sotProcedure, ""}},
         {}},
        {"CREATE TABLE T (A INTEGER);\n"
         "CREATE TRIGGER TR FOR T ACTIVE BEFORE INSERT POSITION 3 AS BEGIN NEW.A = 1; END;\n"
         "ALTER TRIGGER TR INACTIVE;\nALTER TRIGGER NEW_ONE ACTIVE;",
         {{sqlDDL, "T", saCreate, sotTable, ""},
          {sqlDDL, "TR", saCreate, sotTrigger, ""},
          {sqlDDL, "TR", saAlter, sotTrigger, ""},
          {sqlDDL, "NEW_ONE", saCreate, sotTrigger, ""}},
         {}},
        {"CREATE VIEW V (A, B) AS SELECT X, Y FROM T;", {{sqlDDL, "V", saCreate, sotView, ""}}, {}},
        {"DROP DOMAIN A; DROP EXCEPTION B; DROP EXTERNAL FUNCTION C; DROP INDEX D;"
         "DROP PROCEDURE E; DROP ROLE F; DROP TABLE G; DROP TRIGGER H; DROP VIEW I;"
         "DROP GENERATOR J; DROP SEQUENCE K;",
         {{sqlDDL, "A", saDrop, sotDomain, ""},
          {sqlDDL, "B", saDrop, sotException, ""},
          {sqlDDL, "C", saDrop, sotFunction, ""},
          {sqlDDL, "D", saDrop, sotIndex, ""},
          {sqlDDL, "E", saDrop, sotProcedure, ""},
          {sqlDDL, "F", saDrop, sotRole, ""},
          {sqlDDL, "G", saDrop, sotTable, ""},
          {sqlDDL, "H", saDrop, sotTrigger, ""},
          {sqlDDL, "I", saDrop, sotView, ""},
          {sqlDDL, "J", saDrop, sotGenerator, ""},
          {sqlDDL, "K", saDrop, sotGenerator, ""}},
         {}},
        {"DROP SHADOW 1;",
         {kUnparsed},
         {"Unknown DROP statement", "Missing: <Ident> (<Integer value>)"}},
        {"REVOKE ALL ON T FROM PUBLIC;", {{sqlDDL, "", saDrop, sotGrant, ""}}, {}},
        {"GRANT SELECT ON T TO PUBLIC;", {}, {}},
        {"COMMENT ON TABLE T IS 'x';", {}, {}},
        {"DESCRIBE TABLE T 'x'; DESCRIBE FIELD C TABLE T 'y';"
         "DESCRIBE PARAMETER A PROCEDURE P 'z'; DESCRIBE SEQUENCE S 'w';",
         {{sqlDescription, "T", saDescription, sotTable, ""},
          {sqlDescription, "C", saDescription, sotColumn, "T"},
          {sqlDescription, "A", saDescription, sotProcParam, "P"},
          {sqlDescription, "S", saDescription, sotGenerator, ""}},
         {}},
        {"DESCRIBE SHADOW S 'x';", {kUnparsed}, {"Unknown DESCRIBE statement."}},
    });
}

// An empty statement gives a message but no record, unlike a wrong first word. The messages are
// compared to the letter: CREATE and ALTER each have two that differ only in a hyphen or a full
// stop, one for an unknown word and one for something that is no word, such as 1.
TEST(Statements, StatementStartsThatAreNoStatements) {
    CheckForms({
        {";;",
         {},
         {"Missing/unknown: DDL-statement: <Terminator>",
          "Missing/unknown: DDL-statement: <Terminator>"}},
        // Each is one record of its whole text with the error of its first
        // word; what follows that word is no statement of its own.
        {"SHOW TABLES;", {kUnparsed}, {"Unknown statement: <Ident>"}},
        {"CREATE FOO;",
         {kUnparsed},
         {"Unknown CREATE statement.", "Missing: <TERM> (<Ident>: FOO)"}},
        {"CREATE 1;", {kUnparsed}, {"Unknown CREATE-statement"}},
        {"ALTER FOO;", {kUnparsed}, {"Unknown ALTER-statement."}},
        {"ALTER 1;", {kUnparsed}, {"Unknown ALTER statement."}},
        // The older level takes what Firebird 2.5 takes: EXECUTE PROCEDURE
        // and EXECUTE BLOCK are statements of a script, EXECUTE STATEMENT is not.
        {"EXECUTE PROCEDURE P;", {{sqlExecute, "P", saNone, sotProcedure, ""}}, {}},
        {"EXECUTE STATEMENT 'x';", {kUnparsed}, {"Must be: PROCEDURE / BLOCK"}},
    });
    // At this level EXECUTE starts no statement at all, so the message names EXECUTE itself and
    // not the word after it.
    CheckForms({{"EXECUTE PROCEDURE P;", {kUnparsed}, {"Missing/unknown: DDL-statement: EXECUTE"}}},
               st_FireBird_15);
}

// The older level takes what Firebird 2.5 takes: RECREATE TABLE is read
// there; CREATE OR ALTER TABLE is no form of any level. Older levels refuse
// both.
TEST(Statements, RecreateAndCreateOrAlterByServerVersion) {
    // Without a level the helper's default applies, the same one the rows of CheckForms above are
    // read at.
    Parsed recreate("RECREATE TABLE T (A INTEGER);");
    EXPECT_EQ(recreate.Records(), (std::vector<Rec>{{sqlDDL, "T", saCreate, sotTable, ""}}));
    EXPECT_TRUE(recreate.Reported.empty());
    Parsed orAlter("CREATE OR ALTER TABLE T (A INTEGER);");
    EXPECT_EQ(orAlter.Records(), std::vector<Rec>{kUnparsed});
    // Only the first message is fixed here; others may follow it.
    EXPECT_EQ(orAlter.Errors()[0], "Unknown CREATE OR ALTER statement.");

    Parsed recreate15("RECREATE TABLE T (A INTEGER);", st_FireBird_15);
    EXPECT_EQ(recreate15.Records(), std::vector<Rec>{kUnparsed});
    ASSERT_EQ(recreate15.Reported.size(), 1u);
    EXPECT_EQ(recreate15.Errors()[0], "Missing/unknown: DDL-statement: RECREATE");
    // The words OR ALTER are not taken together at this level, so the message is the one CREATE 1
    // gets and not the one for CREATE OR ALTER.
    Parsed orAlter15("CREATE OR ALTER TABLE T (A INTEGER);", st_FireBird_15);
    EXPECT_EQ(orAlter15.Records(), std::vector<Rec>{kUnparsed});
    EXPECT_EQ(orAlter15.Errors()[0], "Unknown CREATE-statement");
}

TEST(Statements, RecordTextIsTheStatementWithoutTerminatorAndTrailingComment) {
    // Leading blanks, a comment before the terminator and a line break before it are all left out
    // of the text, while the semicolon inside 'x;y' neither ends the statement nor gets lost.
    Parsed p("  CREATE GENERATOR G /* note */ ;\n"
             "SET GENERATOR G TO -5;\n"
             "INSERT INTO T VALUES ('x;y', 2)\n  ;");
    EXPECT_EQ(p.Texts(), (std::vector<std::string>{"CREATE GENERATOR G", "SET GENERATOR G TO -5",
                                                   "INSERT INTO T VALUES ('x;y', 2)"}));
    // SET GENERATOR changes the filed generator, and the value is kept as text with its sign.
    EXPECT_EQ(p.Objs->FindGenerator("G")->StartWith, "-5");
    EXPECT_TRUE(p.Logged("Generator: G"));
}

TEST(Statements, SetTermWithTwoCharacterTerminator) {
    // While !! is the terminator, single semicolons in the body and in 'x;y' are ordinary text.
    // The statement that brings the semicolon back has to end with !! itself, since the old
    // terminator holds until it has been read.
    Parsed p("SET TERM !! ;\n"
             "CREATE PROCEDURE P AS\nBEGIN\n  EXIT;\n  SUSPEND;\nEND !!\n"
             "CREATE EXCEPTION E 'x;y' !!\n"
             "SET TERM ; !!\n"
             "CREATE GENERATOR G;");
    EXPECT_EQ(p.Records(), (std::vector<Rec>{{sqlDDL, "P", saCreate, sotProcedure, ""},
                                             {sqlDDL, "E", saCreate, sotException, ""},
                                             {sqlDDL, "G", saCreate, sotGenerator, ""}}));
    // The script has bare LF line ends; the kept text has CR LF.
    EXPECT_EQ(p.Texts()[0], "CREATE PROCEDURE P AS\r\nBEGIN\r\n  EXIT;\r\n  SUSPEND;\r\nEND");
    // The source of a procedure starts at BEGIN, without the AS that stands before it.
    EXPECT_EQ(p.Objs->FindProcedure("P")->Source, "BEGIN\r\n  EXIT;\r\n  SUSPEND;\r\nEND");
    EXPECT_TRUE(p.Errors().empty());
    EXPECT_EQ(p.Parser->Terminator, ";");
}

TEST(Statements, BodiesWithSemicolonsEndWithoutSetTerm) {
    // With no SET TERM the parser has to find the end of a body by its nesting. The END of the
    // CASE is followed by a semicolon but closes only the CASE, and the END of the inner block
    // closes only that block; the body ends at the last END. A wrong count would cut P short or
    // swallow the trigger and G.
    Parsed p("CREATE PROCEDURE P AS\n"
             "  DECLARE VARIABLE X INTEGER;\n"
             "BEGIN\n"
             "  X = CASE WHEN 1 = 1 THEN 1 ELSE 2 END;\n"
             "  IF (X = 1) THEN BEGIN SUSPEND; END\n"
             "END;\n"
             "CREATE TRIGGER TR FOR T AFTER DELETE AS BEGIN EXIT; END;\n"
             "CREATE GENERATOR G;");
    EXPECT_EQ(p.Records(), (std::vector<Rec>{{sqlDDL, "P", saCreate, sotProcedure, ""},
                                             {sqlDDL, "TR", saCreate, sotTrigger, ""},
                                             {sqlDDL, "G", saCreate, sotGenerator, ""}}));
    EXPECT_TRUE(p.Errors().empty());
    // Unlike a procedure's, a trigger's source begins with AS.
    EXPECT_EQ(p.Objs->FindTrigger("TR")->Source, "AS BEGIN EXIT; END");
    EXPECT_EQ(p.Parser->Terminator, ";");
}

TEST(Statements, SetTermWithoutANewTerminatorKeepsTheOldOne) {
    // The only semicolon ends the SET TERM statement itself, so no new terminator is left to read.
    // The statement becomes one unparsed record, and G is still read because the semicolon remains
    // in force.
    Parsed p("SET TERM ;\nCREATE GENERATOR G;");
    EXPECT_EQ(p.Parser->Terminator, ";");
    EXPECT_EQ(p.Records(),
              (std::vector<Rec>{kUnparsed, {sqlDDL, "G", saCreate, sotGenerator, ""}}));
    EXPECT_EQ(p.Errors(), (std::vector<std::string>{"Missing: new terminator in \"SET TERM...\""}));
}

TEST(Statements, ConnectAndCreateDatabaseFillTheOptions) {
    // PAGE_SIZE is written without the equals sign here; the script-level forms above have it with
    // one.
    Parsed p("SET NAMES win1251;\n"
             "CREATE DATABASE 'x.fdb' USER 'SYSDBA' PASSWORD 'secret' PAGE_SIZE 4096;\n"
             "SET SQL DIALECT 3;");
    // A reference into the parser's own options, valid only as long as p lives.
    const auto& c = *p.Parser->ConnectionOptions;
    EXPECT_EQ(c.DatabaseName, "x.fdb");
    EXPECT_EQ(c.UserName, "SYSDBA");
    EXPECT_EQ(c.Password, "secret");
    EXPECT_EQ(p.Parser->IBServerOptions->DatabaseOptions().PageSize, 4096);
    // The character set comes from SET NAMES, as CREATE DATABASE names none, and is put into upper
    // case.
    EXPECT_EQ(p.Parser->IBServerOptions->DBCharSet(), "WIN1251");
    EXPECT_EQ(p.Parser->IBServerOptions->SQLDialect, 3);
    // CREATE DATABASE logs the same line as CONNECT.
    EXPECT_TRUE(p.Logged("Database connect: x.fdb"));
    // The structure takes the parser's options after the parse.
    EXPECT_EQ(p.Objs->ConnectionOptions.DatabaseName, "x.fdb");
    EXPECT_EQ(p.Objs->IBServerOptions.SQLDialect, 3);
}

TEST(Statements, ParserStartsInDialectOneWithAutoDDL) {
    // The script sets no dialect, so the 1 is the parser's starting value, whereas AutoDDL is
    // false because of the statement.
    Parsed p("SET AUTODDL OFF;");
    EXPECT_EQ(p.Parser->IBServerOptions->SQLDialect, 1);
    EXPECT_FALSE(p.Parser->AutoDDL);
}

TEST(Statements, QuotedNamesByDialect) {
    // In dialect 3 double quotes mark a name and its letter case is kept, so the table is found as
    // Orders. Record 0 is the SET SQL DIALECT statement, which puts the table at 1.
    Parsed three("SET SQL DIALECT 3;\nCREATE TABLE \"Orders\" (\"Id\" INTEGER);");
    EXPECT_EQ(three.Records()[1], (Rec{sqlDDL, "Orders", saCreate, sotTable, ""}));
    ASSERT_NE(three.Objs->FindTable("Orders"), nullptr);
    EXPECT_EQ(three.Objs->FindTable("Orders")->Fields[0]->Name, "Id");
    EXPECT_TRUE(three.Errors().empty());

    // No dialect is set, so the starting dialect 1 applies. There the quoted word is a string, and
    // the parser reports a string where it wants a name.
    Parsed one("CREATE TABLE \"Orders\" (ID INTEGER);");
    ASSERT_FALSE(one.Errors().empty());
    EXPECT_EQ(one.Errors()[0], "Missing: <Ident> (<String value>)");
}

// The older Firebird level takes what Firebird 2.5 takes: a global temporary
// table, with GLOBAL and TEMPORARY read as words there.
TEST(Statements, GlobalTemporaryTableByServerVersion) {
    const char* script = "CREATE GLOBAL TEMPORARY TABLE T (A INTEGER) ON COMMIT PRESERVE ROWS;";
    Parsed fb15(script, st_FireBird_15);
    // At least two messages are asked for, but only the first is fixed. It is the one CREATE FOO
    // gets: GLOBAL is just an unknown word here.
    ASSERT_GE(fb15.Errors().size(), 2u);
    EXPECT_EQ(fb15.Errors()[0], "Unknown CREATE statement.");
    EXPECT_EQ(fb15.Records(), std::vector<Rec>{kUnparsed});

    Parsed fb2(script, st_FireBird_2x);
    EXPECT_TRUE(fb2.Errors().empty());
    EXPECT_EQ(fb2.Records(), (std::vector<Rec>{{sqlDDL, "T", saCreate, sotTable, ""}}));
    ASSERT_NE(fb2.Objs->FindTable("T"), nullptr);
    EXPECT_TRUE(fb2.Objs->FindTable("T")->Temporary);
    EXPECT_EQ(fb2.Objs->FindTable("T")->OnCommitAction, ocPreserveRows);

    // InterBase 7 files the table just as Firebird 2 does, including the ON COMMIT action.
    Parsed ib7(script, st_InterBase_7x);
    EXPECT_TRUE(ib7.Errors().empty());
    EXPECT_EQ(ib7.Records(), (std::vector<Rec>{{sqlDDL, "T", saCreate, sotTable, ""}}));
    const TTblData* t = ib7.Objs->FindTable("T");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Temporary);
    EXPECT_EQ(t->OnCommitAction, ocPreserveRows);
}

TEST(Statements, OnlyTheFirstErrorReachesTheHandlerWithItsPosition) {
    // Both SHOW statements fail and both errors are kept in the list, but the handler is called
    // only for the first.
    Parsed p("CREATE GENERATOR G;\n\nSHOW X;\nSHOW Y;\nCREATE GENERATOR H;");
    ASSERT_EQ(p.Reported.size(), 1u);
    // The handler's text counts columns from one and Messages counts them from zero. X in SHOW X
    // is the sixth character, so the text says Pos:6 and Column is 5. Lines count from one in
    // both: the blank line is 2 and SHOW X is on 3.
    EXPECT_EQ(p.Reported[0], "Unknown statement: <Ident>\r\nScript:  Line:3 Pos:6\r\n");
    EXPECT_EQ(p.Errors().size(), 2u);
    EXPECT_EQ(p.Parser->Messages[0].Line, 3);
    EXPECT_EQ(p.Parser->Messages[0].Column, 5);
    // Statements before and after the errors stand.
    EXPECT_EQ(p.Records(), (std::vector<Rec>{{sqlDDL, "G", saCreate, sotGenerator, ""},
                                             kUnparsed,
                                             kUnparsed,
                                             {sqlDDL, "H", saCreate, sotGenerator, ""}}));
}

TEST(Statements, TriggerFields) {
    // Head goes into the CREATE TRIGGER; the other three are the values expected for it.
    struct Case {
        const char* Head;
        int Phase;
        int Events;
        int Type;
    };
    // Events adds one bit for each event: 2 for insert, 4 for update and 8 for delete, so all
    // three give 14. Type fits a sum of the event numbers 1, 2 and 3 weighted in order of
    // appearance by 2, 8 and 32, less 1 for BEFORE. BEFORE DELETE is 3*2-1 = 5, BEFORE INSERT OR
    // UPDATE is 2+2*8-1 = 17, and with DELETE as well 2+16+96-1 = 113; AFTER is one more, 114.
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
        // The table is created first so that the trigger can point to it. INACTIVE and POSITION 7
        // stay the same in each case, which shows that the events do not disturb them.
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
        // Compares pointers: the trigger refers to the very table object in the structure, not to
        // another of the same name.
        EXPECT_EQ(t->TableObj, p.Objs->FindTable("T"));
        EXPECT_EQ(t->Source, "AS BEGIN END");
        EXPECT_TRUE(p.Errors().empty()) << c.Head;
    }
}

TEST(Statements, DatabaseTriggerEvents) {
    // Event is what the script says and Text is what the trigger must keep. They are separate
    // fields, so the two may differ for an event added later.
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
        // There is no FOR and no table; the trigger is filed with the word DATABASE in place of a
        // table name.
        Parsed p(std::string("SET TERM ^ ;\nCREATE TRIGGER TR ACTIVE ON ") + c.Event +
                 " AS BEGIN END^");
        const TTrgData* t = p.Objs->FindTrigger("TR");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->DatabaseEvent, c.Text);
        EXPECT_EQ(t->TableName, "DATABASE");
        EXPECT_TRUE(p.Errors().empty()) << c.Event;
    }
    // A wrong event, or a table trigger without BEFORE or AFTER, gives exactly one message, so the
    // body after it adds no errors of its own.
    Parsed bad("SET TERM ^ ;\nCREATE TRIGGER TR ON SHUTDOWN AS BEGIN END^");
    EXPECT_EQ(bad.Errors(), (std::vector<std::string>{"Unknown event for database trigger"}));
    Parsed noPhase("SET TERM ^ ;\nCREATE TRIGGER TR FOR T INSERT AS BEGIN END^");
    EXPECT_EQ(noPhase.Errors(), (std::vector<std::string>{"Must be: BEFORE / AFTER"}));
}

TEST(Statements, ProcedureParametersAndAlterReusesTheObject) {
    // ALTER replaces the parameters as a whole instead of merging them: A, B and the output C are
    // gone and only Z is left, in the same procedure object.
    Parsed p("SET TERM ^ ;\n"
             "CREATE PROCEDURE P (A INTEGER, B VARCHAR(10) = 'x') RETURNS (C NUMERIC(15,2)) AS "
             "BEGIN END^\n"
             "ALTER PROCEDURE P (Z SMALLINT) AS BEGIN EXIT; END^");
    ASSERT_EQ(p.Objs->Procedures.Count(), 1u);
    const TPrcData* proc = p.Objs->FindProcedure("P");
    ASSERT_EQ(proc->InParams.Count(), 1u);
    EXPECT_EQ(proc->InParams[0]->Name, "Z");
    // A parameter keeps its routine in two ways, by name in TableName and by pointer in
    // OwnerObject. The pointer must lead to the object in the structure.
    EXPECT_EQ(proc->InParams[0]->TableName, "P");
    EXPECT_EQ(proc->InParams[0]->OwnerObject, proc);
    EXPECT_TRUE(proc->OutParams.Empty());
    EXPECT_EQ(proc->Source, "BEGIN EXIT; END");
    EXPECT_TRUE(p.Logged("Procedure: P"));
    // A second parse without the ALTER, since the first definition's parameters are gone from the
    // structure above.
    Parsed first("SET TERM ^ ;\n"
                 "CREATE PROCEDURE P (A INTEGER, B VARCHAR(10) = 'x') RETURNS (C NUMERIC(15,2)) "
                 "AS BEGIN END^");
    const TPrcData* q = first.Objs->FindProcedure("P");
    ASSERT_EQ(q->InParams.Count(), 2u);
    // The default is kept as it is written, quotes included.
    EXPECT_EQ(q->InParams[1]->DefaultValue, "'x'");
    ASSERT_EQ(q->OutParams.Count(), 1u);
    EXPECT_EQ(q->OutParams[0]->Precision, 15);
    EXPECT_EQ(q->OutParams[0]->Scale, 2);
}

TEST(Statements, ExternalFunctionArgumentsAndResult) {
    // The first function returns its result through an argument and the second has no arguments at
    // all, which puts RETURNS right after the name.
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
    // Without a word about how it is passed, the second argument is still told apart from the two
    // around it by its type.
    EXPECT_EQ(f->Arguments[2]->Size, 100);
    EXPECT_EQ(f->Arguments[2]->TableName, "SRIGHT");
    // RETURNS PARAMETER counts from one, the Arguments list from zero: parameter 3 is
    // Arguments[2], the VARCHAR(100) checked above.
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
    // Seven grants make five entries. SELECT and INSERT for PUBLIC on T become one, and the grant
    // on IBE$LOG is left out. The two records are those of the table and the role, as grants make
    // none.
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
    // The log shows the grant rebuilt and not as written: ALL PRIVILEGES becomes ALL, and the
    // words TABLE and USER are dropped, while PROCEDURE stays on both sides.
    EXPECT_TRUE(p.Logged("Grant: GRANT SELECT ON T TO PUBLIC"));
    EXPECT_TRUE(p.Logged("Grant: GRANT ALL ON T TO R WITH GRANT OPTION"));
    EXPECT_TRUE(p.Logged("Grant: GRANT UPDATE (A, B) ON T TO U"));
    EXPECT_TRUE(p.Logged("Grant: GRANT EXECUTE ON PROCEDURE P TO PROCEDURE Q"));
    EXPECT_TRUE(p.Logged("Grant: GRANT R TO U WITH ADMIN OPTION"));
    // Stays false when there is no entry for PUBLIC on T, so the loop cannot pass by finding
    // nothing.
    bool merged = false;
    for (const TGntData* g : p.Objs->Grants) {
        if (g->Grantee == "PUBLIC" && g->ObjectName == "T") {
            // Assigned rather than collected: with two separate entries, the last one would hold a
            // single privilege and turn the flag false.
            merged = g->HasPrivilege(gpSelect) && g->HasPrivilege(gpInsert);
            EXPECT_EQ(g->ObjectType, gtTable);
            EXPECT_EQ(g->GranteeType, gtUser);
        }
        // The GRANT says just TO R, with no word for its kind, yet the grantee must be filed as a
        // role.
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
    // The order matters: IS NULL has to clear the text set three statements before, and DESCRIBE
    // FIELD has to replace what COMMENT ON COLUMN gave the same column.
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
    // The two comments with errors are one record each.
    ASSERT_EQ(p.Statements.size(), 6u);
    EXPECT_EQ(p.Statements[2]->Description, "described");
    // The table named here is not in the structure. The record still keeps the description, and no
    // error is reported.
    EXPECT_EQ(p.Statements[3]->Description, "kept");
    EXPECT_EQ(p.Statements[4]->StatementType, sqlUnparsed);
    EXPECT_EQ(p.Statements[5]->Text(), "COMMENT ON TABLE T IS 5");
    EXPECT_EQ(p.Errors(),
              (std::vector<std::string>{"Unknown Comment-statement", "Invalid comment text"}));
}

TEST(Statements, LogLinesOfTheForms) {
    // One statement for each kind that writes to the log. The whole log is compared, so the order
    // of the lines and the opening line of the parse count too. CREATE SEQUENCE logs as a
    // generator.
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
    // The first check is the introducer inside a full statement. After that the same parser gets a
    // new source and is moved on token by token, without any statement being read.
    Parsed p("INSERT INTO T VALUES (_WIN1251 'x');");
    EXPECT_TRUE(p.Errors().empty());
    p.Parser->SetSource("_win1251 'abc' _UTF8");
    p.Parser->NextToken();
    EXPECT_EQ(p.Parser->TokenType, kwCharsetIntroducer);
    // The token's text keeps the underscore and the letter case of the script, while the value of
    // the string after it comes without quotes.
    EXPECT_EQ(p.Parser->TokenText, "_win1251");
    EXPECT_EQ(p.Parser->TokenTypeName(), "_<charset>");
    p.Parser->NextToken();
    EXPECT_EQ(p.Parser->TokenType, tkString);
    EXPECT_EQ(p.Parser->StrValue, "abc");
}

// The record codes are what `vxsql list` prints and what the executor and
// the host switch on: their numbers never change.
TEST(Statements, RecordCodesKeepTheirNumbers) {
    // Pairs of a code and the number it must have. The numbers have gaps, so a code put in between
    // without a number of its own could shift those after it. A code that is not in these lists is
    // not held to its number here.
    const std::pair<int, int> types[] = {
        {sqlConnect, 0},      {sqlReconnect, 1}, {sqlCreateDatabase, 2}, {sqlSet, 3},
        {sqlSetBlobFile, 4},  {sqlDDL, 6},       {sqlSetNames, 10},      {sqlSetDialect, 12},
        {sqlDescription, 13}, {sqlSelect, 14},   {sqlInsert, 15},        {sqlUpdate, 16},
        {sqlDelete, 17}};
    const std::pair<int, int> actions[] = {{saNone, 0},    {saCreate, 1},  {saAlter, 2},
                                           {saDrop, 3},    {saSetting, 8}, {saDescription, 11},
                                           {saInsert, 12}, {saUpdate, 13}, {saDelete, 14}};
    const std::pair<int, int> objects[] = {{sotNone, 0},        {sotTable, 1},
                                           {sotProcedure, 2},   {sotTrigger, 3},
                                           {sotFunction, 4},    {sotException, 5},
                                           {sotIndex, 6},       {sotDomain, 7},
                                           {sotView, 8},        {sotGenerator, 9},
                                           {sotColumn, 11},     {sotProcParam, 12},
                                           {sotDatabase, 13},   {sotConstraintByName, 14},
                                           {sotPrimaryKey, 15}, {sotForeignKey, 16},
                                           {sotUnique, 17},     {sotCheck, 18},
                                           {sotRole, 21},       {sotGrant, 22},
                                           {sotRule, 23},       {sotDefault, 24},
                                           {sotPackage, 25}};
    // A failure prints the two numbers and not the name of the code, so look the expected number
    // up in the lists above.
    for (const auto& [code, number] : types)
        EXPECT_EQ(code, number);
    for (const auto& [code, number] : actions)
        EXPECT_EQ(code, number);
    for (const auto& [code, number] : objects)
        EXPECT_EQ(code, number);
}

// Every kind COMMENT ON and DESCRIBE name reaches its object in the structure.
TEST(Statements, CommentOnAndDescribeFindEveryKind) {
    // One object of each kind that is described below. The view's column is called B and the
    // table's A, so V.B can be found only as a field of the view.
    const std::string schema = "CREATE DOMAIN D AS INTEGER;\n"
                               "CREATE EXCEPTION E 'x';\n"
                               "CREATE GENERATOR G;\n"
                               "CREATE TABLE T (A INTEGER);\n"
                               "CREATE INDEX IX ON T (A);\n"
                               "CREATE VIEW V (B) AS SELECT A FROM T;\n"
                               "CREATE PROCEDURE P AS BEGIN END;\n"
                               "CREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN END;\n"
                               "CREATE ROLE R;\n"
                               "DECLARE EXTERNAL FUNCTION F RETURNS INTEGER BY VALUE "
                               "ENTRY_POINT 'f' MODULE_NAME 'm';\n";
    // Comment and Describe name the same object in the words each statement takes. They differ for
    // the generator (SEQUENCE against GENERATOR), the external function (FUNCTION alone in
    // DESCRIBE) and the view's column (V.B against FIELD B VIEW V).
    const struct {
        const char* Comment;
        const char* Describe;
        // A plain function pointer, so the lambdas may capture nothing. They spell out TDbObj* as
        // their return type because it must match exactly; a lambda returning a pointer to a
        // derived type would not convert.
        TDbObj* (*Find)(TObjs&);
    } cases[] = {
        {"DOMAIN D", "DOMAIN D", [](TObjs& o) -> TDbObj* { return o.FindDomain("D"); }},
        {"EXCEPTION E", "EXCEPTION E", [](TObjs& o) -> TDbObj* { return o.FindException("E"); }},
        {"SEQUENCE G", "GENERATOR G", [](TObjs& o) -> TDbObj* { return o.FindGenerator("G"); }},
        {"INDEX IX", "INDEX IX", [](TObjs& o) -> TDbObj* { return o.FindIndex("IX"); }},
        {"PROCEDURE P", "PROCEDURE P", [](TObjs& o) -> TDbObj* { return o.FindProcedure("P"); }},
        {"ROLE R", "ROLE R", [](TObjs& o) -> TDbObj* { return o.FindRole("R"); }},
        {"TABLE T", "TABLE T", [](TObjs& o) -> TDbObj* { return o.FindTable("T"); }},
        {"TRIGGER TR", "TRIGGER TR", [](TObjs& o) -> TDbObj* { return o.FindTrigger("TR"); }},
        {"VIEW V", "VIEW V", [](TObjs& o) -> TDbObj* { return o.FindView("V"); }},
        {"EXTERNAL FUNCTION F", "FUNCTION F",
         [](TObjs& o) -> TDbObj* { return o.FindFunction("F"); }},
        {"COLUMN V.B", "FIELD B VIEW V",
         [](TObjs& o) -> TDbObj* { return o.FindViewField("V", "B"); }},
    };
    for (const auto& c : cases) {
        // Comment and description are tried in separate parses with different texts, so that c
        // left by COMMENT ON cannot pass for the d that DESCRIBE has to set.
        Parsed comment(schema + "COMMENT ON " + c.Comment + " IS 'c';");
        EXPECT_TRUE(comment.Errors().empty()) << c.Comment;
        // Stops the test if the object is not found, before the next line reads its description.
        ASSERT_NE(c.Find(*comment.Objs), nullptr) << c.Comment;
        EXPECT_EQ(c.Find(*comment.Objs)->Description, "c") << c.Comment;
        Parsed describe(schema + "DESCRIBE " + c.Describe + " 'd';");
        EXPECT_TRUE(describe.Errors().empty()) << c.Describe;
        EXPECT_EQ(c.Find(*describe.Objs)->Description, "d") << c.Describe;
    }
}
