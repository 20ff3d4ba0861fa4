// Statement forms every Firebird server of a level takes: lists of ALTER
// TABLE actions, the trigger form that names its table after the events,
// MERGE, ALTER EXTERNAL FUNCTION, OLD. and NEW. in the RETURNING of a
// routine's UPDATE, external routines and the fields of cursors.
#include "ExParseHelper.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::extest;
using test::kUnparsed;
using Strings = std::vector<std::string>;
using Records = std::vector<Rec>;

namespace {

// Put in front of most scripts here. X exists only in T while N is in both tables, so a dependency
// on T.X can come from nothing but a use of T. The text is two lines long, which shifts the line
// numbers of whatever follows it by two.
const char* const kTable = "CREATE TABLE T (ID INTEGER NOT NULL, N INTEGER, X INTEGER);\n"
                           "CREATE TABLE S (ID INTEGER NOT NULL, N INTEGER);\n";
// The records kTable makes, in the order statement type, name, action, object type, owning table.
// They have to change together with kTable, as the expected lists start with them.
const Rec kT{sqlDDL, "T", saCreate, sotTable, ""};
const Rec kS{sqlDDL, "S", saCreate, sotTable, ""};

// The owner is fixed to T, so this fits only actions on T's columns. Constraints need a Rec
// written out: an added key or check has an empty owner, a dropped constraint has T.
Rec Column(const char* Name, TStatementAction Action) {
    return {sqlDDL, Name, Action, sotColumn, "T"};
}

// Parses the tables and Script at each of Levels: no errors, the tables'
// records and then Made; Check looks at each parse.
template <class F>
void ReadAtLevels(std::initializer_list<TIBSQLServerVersionType> Levels, const std::string& Script,
                  const Records& Made, F Check) {
    // A new parse for each level, so neither the structure nor the terminator of one level reaches
    // the next.
    for (const auto level : Levels) {
        SCOPED_TRACE(ServerVersionName(level));
        ExParsed p(std::string(kTable) + Script, level);
        EXPECT_EQ(p.Errors(), Strings{});
        // The whole list is compared, so a surplus record or a changed order fails as surely as a
        // wrong one.
        Records expected{kT, kS};
        expected.insert(expected.end(), Made.begin(), Made.end());
        EXPECT_EQ(p.Records(), expected);
        // The expectations above do not stop the function, so Check also runs after a parse that
        // went wrong and has to guard its own lookups. An ASSERT inside Check leaves only Check;
        // the next level is still read.
        Check(p);
    }
}

// The same at st_FireBird_2x and st_FireBird_3x.
template <class F>
void ReadFromFirebird25On(const std::string& Script, const Records& Made, F Check) {
    ReadAtLevels({st_FireBird_2x, st_FireBird_3x}, Script, Made, Check);
}

} // namespace

// Each action of the list is a record of its own, as if it were a statement
// of its own: the statement's head and that action.
TEST(ServerForms, AlterTableTakesAListOfActionsAtEveryFirebirdLevel) {
    // Made and Texts run in parallel: text i belongs to record i. The third script shows what must
    // not split the list, the comma in NUMERIC(15, 2), and that the line breaks between actions
    // are in no text. ALTER N TO M is recorded under the old name N, and a CHECK without a name
    // has an empty one.
    const struct {
        const char* Script;
        Records Made;
        Strings Texts;
    } cases[] = {
        {"ALTER TABLE T ADD A INTEGER, ADD B INTEGER;",
         {Column("A", saCreate), Column("B", saCreate)},
         {"ALTER TABLE T ADD A INTEGER", "ALTER TABLE T ADD B INTEGER"}},
        {"ALTER TABLE T DROP N, DROP X;",
         {Column("N", saDrop), Column("X", saDrop)},
         {"ALTER TABLE T DROP N", "ALTER TABLE T DROP X"}},
        {"ALTER TABLE T ADD C NUMERIC(15, 2) DEFAULT 0 NOT NULL,\n"
         "  ALTER COLUMN X TYPE NUMERIC(18, 4), ADD CONSTRAINT PK_T PRIMARY KEY (ID), DROP N,\n"
         "  DROP CONSTRAINT UQ_OLD, ALTER N TO M;",
         {Column("C", saCreate), Column("X", saAlter),
          Rec{sqlDDL, "PK_T", saCreate, sotPrimaryKey, ""}, Column("N", saDrop),
          Rec{sqlDDL, "UQ_OLD", saDrop, sotConstraintByName, "T"}, Column("N", saAlter)},
         {"ALTER TABLE T ADD C NUMERIC(15, 2) DEFAULT 0 NOT NULL",
          "ALTER TABLE T ALTER COLUMN X TYPE NUMERIC(18, 4)",
          "ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID)", "ALTER TABLE T DROP N",
          "ALTER TABLE T DROP CONSTRAINT UQ_OLD", "ALTER TABLE T ALTER N TO M"}},
        {"ALTER TABLE T ADD CHECK (N > 0), ADD Y INTEGER;",
         {Rec{sqlDDL, "", saCreate, sotCheck, ""}, Column("Y", saCreate)},
         {"ALTER TABLE T ADD CHECK (N > 0)", "ALTER TABLE T ADD Y INTEGER"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        ReadAtLevels({st_FireBird_1x, st_FireBird_15, st_FireBird_2x, st_FireBird_3x}, c.Script,
                     c.Made, [&c](const ExParsed& p) {
                         // The first two texts are those of the tables in kTable, so the
                         // comparison starts at the third. Stepping over them needs at least two
                         // records.
                         const Strings texts = p.Texts();
                         EXPECT_EQ(Strings(texts.begin() + 2, texts.end()), c.Texts);
                     });
    }
    // The added columns belong to the filed table.
    ExParsed added(std::string(kTable) + "ALTER TABLE T ADD A INTEGER, ADD B VARCHAR(5);",
                   st_FireBird_3x);
    // The ASSERT protects the next line from a null field. Positions count from zero: T has ID, N
    // and X at 0 to 2, so A takes 3 and B takes 4.
    ASSERT_NE(added.Objs->FindTable("T")->FindField("B"), nullptr);
    EXPECT_EQ(added.Objs->FindTable("T")->FindField("B")->Position, 4);
    // InterBase levels keep reading one action per statement.
    ExParsed older("ALTER TABLE T ADD A INTEGER, ADD B INTEGER;", st_InterBase_6x);
    // Read without kTable, so the refused statement is the only record. The error falls on the
    // comma, where the parser expects the terminator after the first action.
    EXPECT_EQ(older.Records(), Records{kUnparsed});
    EXPECT_EQ(older.Errors(), Strings{"Missing: <TERM> (<,>)"});
}

TEST(ServerForms, TriggerNamesItsTableAfterTheEventsFromFirebird25On) {
    // The three triggers put POSITION before ON, leave it out, and put it after ON. SET TERM keeps
    // the semicolon in NEW.N = 1; from ending the first trigger.
    const std::string script = "SET TERM ^ ;\n"
                               "CREATE TRIGGER T_BI ACTIVE BEFORE INSERT POSITION 3 ON T AS\n"
                               "BEGIN NEW.N = 1; END^\n"
                               "CREATE TRIGGER T_AU INACTIVE AFTER UPDATE OR DELETE ON T AS\n"
                               "BEGIN END^\n"
                               "CREATE TRIGGER T_BD BEFORE DELETE ON T POSITION 2 AS BEGIN END^\n";
    const Records made{{sqlDDL, "T_BI", saCreate, sotTrigger, ""},
                       {sqlDDL, "T_AU", saCreate, sotTrigger, ""},
                       {sqlDDL, "T_BD", saCreate, sotTrigger, ""}};
    // The dependency T.N comes from NEW.N in the body, which names no table itself: it can be
    // resolved only because T was taken from the clause after the events. TriggerType 1 stands for
    // BEFORE INSERT.
    ReadFromFirebird25On(script, made, [](const ExParsed& p) {
        const TTrgData* bi = p.Objs->FindTrigger("T_BI");
        ASSERT_NE(bi, nullptr);
        EXPECT_EQ(bi->TableName, "T");
        EXPECT_EQ(bi->Position, 3);
        EXPECT_EQ(bi->TriggerType, 1);
        EXPECT_EQ(Deps(bi), (Strings{"T", "T.N"}));
        const TTrgData* au = p.Objs->FindTrigger("T_AU");
        EXPECT_FALSE(au->Active);
        EXPECT_EQ(au->TableName, "T");
        EXPECT_EQ(p.Objs->FindTrigger("T_BD")->Position, 2);
    });
    // Below that level the same script gives one unparsed record per trigger. SET TERM still works
    // and leaves no record, so each refused trigger runs up to its own ^ and does not swallow the
    // next one.
    ExParsed older(std::string(kTable) + script, st_FireBird_15);
    EXPECT_EQ(older.Records(), (Records{kT, kS, kUnparsed, kUnparsed, kUnparsed}));
}

TEST(ServerForms, MergeAndAlterExternalFunctionFromFirebird2On) {
    // The second MERGE covers lower case, aliases, a query as the source and DELETE as its only
    // action. The two ALTERs come in this order so that the second can show what a single clause
    // leaves alone.
    const std::string script =
        "MERGE INTO T USING S ON T.ID = S.ID\n"
        "  WHEN MATCHED THEN UPDATE SET N = S.N\n"
        "  WHEN NOT MATCHED THEN INSERT (ID, N) VALUES (S.ID, S.N);\n"
        "merge into T t using (select ID from S) s on t.ID = s.ID when matched then delete;\n"
        "DECLARE EXTERNAL FUNCTION F INTEGER RETURNS INTEGER BY VALUE\n"
        "  ENTRY_POINT 'abs' MODULE_NAME 'ib_udf';\n"
        "ALTER EXTERNAL FUNCTION F ENTRY_POINT 'iabs' MODULE_NAME 'ib_udf2';\n"
        "ALTER EXTERNAL FUNCTION F MODULE_NAME 'ib_udf3';\n";
    // A MERGE is recorded as an update of its target table, also when its only action is a delete.
    // The name is in upper case even where the script writes it in lower case.
    const Records made{{sqlUpdate, "T", saUpdate, sotTable, ""},
                       {sqlUpdate, "T", saUpdate, sotTable, ""},
                       {sqlDDL, "F", saCreate, sotFunction, ""},
                       {sqlDDL, "F", saAlter, sotFunction, ""},
                       {sqlDDL, "F", saAlter, sotFunction, ""}};
    // ALTER changes just the clauses it names. F starts as abs in ib_udf, the first ALTER makes it
    // iabs in ib_udf2, and the second changes only the module, so iabs stays with ib_udf3.
    ReadFromFirebird25On(script, made, [](const ExParsed& p) {
        const TUdfData* f = p.Objs->FindFunction("F");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->EntryPoint, "iabs");
        EXPECT_EQ(f->ModuleName, "ib_udf3");
    });
    // Both clauses are optional one by one, but an ALTER with neither is an error.
    ExParsed noClause("ALTER EXTERNAL FUNCTION F;", st_FireBird_2x);
    EXPECT_EQ(noClause.Errors(), Strings{"Must be: ENTRY_POINT / MODULE_NAME"});
    ExParsed older(std::string(kTable) + script, st_FireBird_15);
    // DECLARE EXTERNAL FUNCTION is read at this level too, so its record stands between the
    // refused statements and shows that the parser picks up again after a refusal.
    EXPECT_EQ(older.Records(), (Records{kT,
                                        kS,
                                        kUnparsed,
                                        kUnparsed,
                                        {sqlDDL, "F", saCreate, sotFunction, ""},
                                        kUnparsed,
                                        kUnparsed}));
}

// OLD.column and NEW.column in the RETURNING of an UPDATE, UPDATE OR INSERT
// or MERGE name the row of its table, in a procedure or a block as in a
// trigger; INSERT and DELETE have no such rows.
TEST(ServerForms, ReturningOfUpdatesNamesOldAndNewInAnyBody) {
    // Every body returns two values, to fill A and B, and names X only through NEW.X. The second
    // updates through an alias while OLD and NEW keep their names; the last puts a colon before
    // OLD and uses NEW.X within an expression.
    const char* const readable[] = {
        "UPDATE T SET N = N + 1 WHERE ID = 1 RETURNING OLD.N, NEW.X INTO :A, :B;",
        "UPDATE T t SET t.N = 2 RETURNING old.N, new.X INTO :A, :B;",
        "UPDATE OR INSERT INTO T (ID, N) VALUES (1, 2) MATCHING (ID)\n"
        "  RETURNING OLD.N, NEW.X INTO :A, :B;",
        "MERGE INTO T USING S ON T.ID = S.ID WHEN MATCHED THEN UPDATE SET N = S.N\n"
        "  RETURNING OLD.N, NEW.X INTO :A, :B;",
        "UPDATE T SET N = 1 RETURNING :OLD.N, NEW.X + 1 INTO :A, :B;",
    };
    // Wraps a body in a procedure whose output parameters A and B are the targets of INTO. The
    // name P is also part of the message in kNotTrigger. The terminator stays ^, as nothing
    // follows the procedure.
    const auto procedure = [](const char* body) {
        return std::string(kTable) + "SET TERM ^ ;\nCREATE PROCEDURE P RETURNS (A INTEGER, B " +
               "INTEGER) AS\nBEGIN\n  " + body + "\nEND^\n";
    };
    for (const auto level : {st_FireBird_2x, st_FireBird_3x}) {
        for (const char* body : readable) {
            SCOPED_TRACE(std::string(ServerVersionName(level)) + ": " + body);
            ExParsed p(procedure(body), level);
            EXPECT_EQ(p.Errors(), Strings{});
            EXPECT_EQ(p.Records().back(), (Rec{sqlDDL, "P", saCreate, sotProcedure, ""}));
            const Strings deps = Deps(p.Objs->FindProcedure("P"));
            // The body mentions X nowhere but in NEW.X, so finding T.X proves that NEW was
            // resolved to the row of T and not merely passed over.
            EXPECT_NE(std::find(deps.begin(), deps.end(), "T.X"), deps.end());
            // The same in a block of the script.
            ExParsed block(std::string(kTable) +
                               "SET TERM ^ ;\nEXECUTE BLOCK RETURNS (A INTEGER, B INTEGER) AS\n"
                               "BEGIN\n  " +
                               body + "\nEND^\n",
                           level);
            // A block has no name to look it up by in the structure, so only the lack of errors is
            // checked.
            EXPECT_EQ(block.Errors(), Strings{});
        }
    }
    // The parser puts the routine's kind and name in front, so this text fits only bodies wrapped
    // by the procedure lambda above.
    const char* const kNotTrigger =
        "Procedure P: NEW./OLD. context variable is not into trigger body.";
    // One case for each limit: INSERT has no NEW, DELETE has no OLD, an UPDATE has OLD only in its
    // RETURNING and not in SET, and below Firebird 2 even the RETURNING of an UPDATE has none.
    const struct {
        TIBSQLServerVersionType Level;
        const char* Body;
    } refused[] = {
        {st_FireBird_3x, "INSERT INTO T (ID) VALUES (1) RETURNING NEW.N INTO :A;"},
        {st_FireBird_3x, "DELETE FROM T WHERE ID = 1 RETURNING OLD.N INTO :A;"},
        {st_FireBird_3x, "UPDATE T SET N = OLD.N + 1;"},
        {st_FireBird_15, "UPDATE T SET N = 1 RETURNING OLD.N INTO :A;"},
    };
    for (const auto& c : refused) {
        ExParsed p(procedure(c.Body), c.Level);
        EXPECT_EQ(p.Errors(), Strings{kNotTrigger}) << c.Body;
    }
}

// A routine of an external engine is filed like a routine without a body.
TEST(ServerForms, ExternalRoutinesAtFirebird3) {
    // The external routines before SET TERM have no inner semicolons and end at the plain one;
    // only the package needs ^. EF has a text after AS, ET names its table after the events and EU
    // with FOR, and EP is defined twice.
    const std::string script =
        std::string(kTable) +
        "CREATE PROCEDURE EP (A INTEGER) RETURNS (B INTEGER)\n"
        "  EXTERNAL NAME 'udrlib!ep' ENGINE UDR;\n"
        "CREATE FUNCTION EF (A INTEGER) RETURNS INTEGER EXTERNAL NAME 'udrlib!ef' ENGINE udr\n"
        "  AS 'text';\n"
        "CREATE TRIGGER ET BEFORE INSERT ON T EXTERNAL NAME 'udrlib!et' ENGINE UDR;\n"
        "CREATE TRIGGER EU FOR S ACTIVE AFTER UPDATE POSITION 1 EXTERNAL NAME 'udrlib!eu' "
        "ENGINE UDR;\n"
        "CREATE OR ALTER PROCEDURE EP (A INTEGER) EXTERNAL NAME 'udrlib!ep2' ENGINE UDR;\n"
        "SET TERM ^ ;\n"
        "CREATE PACKAGE PK AS BEGIN PROCEDURE PP (A INTEGER); FUNCTION PF (A INTEGER) "
        "RETURNS INTEGER; END^\n"
        "CREATE PACKAGE BODY PK AS BEGIN\n"
        "  PROCEDURE PP (A INTEGER) EXTERNAL NAME 'udrlib!pp' ENGINE UDR;\n"
        "  FUNCTION PF (A INTEGER) RETURNS INTEGER EXTERNAL NAME 'udrlib!pf' ENGINE UDR;\n"
        "END^\n"
        "SET TERM ; ^\n";
    ExParsed p(script, st_FireBird_3x);
    EXPECT_EQ(p.Errors(), Strings{});
    // CREATE OR ALTER of EP is recorded as saAlter because the script has already created it. The
    // routines in the package make no records of their own, and the package and its body share the
    // name PK but differ in object type.
    EXPECT_EQ(p.Records(), (Records{kT,
                                    kS,
                                    {sqlDDL, "EP", saCreate, sotProcedure, ""},
                                    {sqlDDL, "EF", saCreate, sotFunction, ""},
                                    {sqlDDL, "ET", saCreate, sotTrigger, ""},
                                    {sqlDDL, "EU", saCreate, sotTrigger, ""},
                                    {sqlDDL, "EP", saAlter, sotProcedure, ""},
                                    {sqlDDL, "PK", saCreate, sotPackage, ""},
                                    {sqlDDL, "PK", saCreate, sotPackageBody, ""}}));
    // This is EP as the second definition left it. The parameters are filed although there is no
    // body, and Source is empty: the external name is not kept there.
    const TPrcData* ep = p.Objs->FindProcedure("EP");
    ASSERT_NE(ep, nullptr);
    EXPECT_EQ(std::string(ep->Source), "");
    EXPECT_NE(ep->InParams.Find("A"), nullptr);
    EXPECT_EQ(p.Objs->FindFunction("EF")->Arguments.Count(), 1);
    const TTrgData* et = p.Objs->FindTrigger("ET");
    ASSERT_NE(et, nullptr);
    EXPECT_EQ(et->TableName, "T");
    EXPECT_EQ(std::string(et->Source), "");
    EXPECT_EQ(p.Objs->FindTrigger("EU")->TableName, "S");
    EXPECT_EQ(p.Objs->FindTrigger("EU")->Position, 1);
    // The external name is a string and the engine a name.
    ExParsed wrong("CREATE PROCEDURE EP EXTERNAL NAME udrlib ENGINE 'UDR';", st_FireBird_3x);
    EXPECT_NE(wrong.Errors(), Strings{});
    // Firebird 2.5 has no external engines.
    ExParsed older(script, st_FireBird_2x);
    // Records 0 and 1 are the tables, so 2 is the procedure EP and 4 is the trigger ET.
    EXPECT_EQ(older.Records()[2], kUnparsed);
    EXPECT_EQ(older.Records()[4], kUnparsed);
}

// The fields of a cursor's row (st_FireBird_3x): cursor.field and
// :cursor.field, of FOR SELECT ... AS CURSOR and of a declared cursor that
// FETCH reads without INTO.
TEST(ServerForms, CursorFieldsAtFirebird3) {
    // CR is the cursor of the FOR SELECT and C the declared one. FETCH has no INTO, so the fields
    // of C are the only way to its row. Each cursor is read with and without the colon, in
    // conditions as well as in assignments.
    const std::string script = std::string(kTable) +
                               "SET TERM ^ ;\n"
                               "CREATE PROCEDURE P RETURNS (A INTEGER) AS\n"
                               "DECLARE C CURSOR FOR (SELECT ID, N FROM T);\n"
                               "BEGIN\n"
                               "  FOR SELECT ID, N FROM T AS CURSOR CR DO\n"
                               "  BEGIN\n"
                               "    IF (CR.N > 0) THEN A = :CR.ID;\n"
                               "    IF (:CR.N < 0 AND :CR.ID IS NOT NULL) THEN A = CR.ID + 1;\n"
                               "  END\n"
                               "  OPEN C;\n"
                               "  FETCH C;\n"
                               "  WHILE (ROW_COUNT > 0) DO\n"
                               "  BEGIN\n"
                               "    A = C.ID;\n"
                               "    IF (:C.N IS NULL) THEN A = :C.N + C.ID;\n"
                               "    FETCH NEXT FROM C;\n"
                               "  END\n"
                               "  CLOSE C;\n"
                               "END^\n";
    ExParsed p(script, st_FireBird_3x);
    EXPECT_EQ(p.Errors(), Strings{});
    EXPECT_EQ(p.Records(), (Records{kT, kS, {sqlDDL, "P", saCreate, sotProcedure, ""}}));
    // The list is exact: the fields of C and CR add nothing beyond the columns their queries
    // select, and neither cursor is taken for a table.
    EXPECT_EQ(Deps(p.Objs->FindProcedure("P")), (Strings{"T", "T.ID", "T.N"}));
    // Firebird 2.5 has neither.
    ExParsed older(script, st_FireBird_2x);
    // The tables before the procedure are still read, so the refused procedure is the last record.
    EXPECT_EQ(older.Records().back(), kUnparsed);
    EXPECT_NE(older.Errors(), Strings{});
}
