// The older Firebird level (st_FireBird_2x) reads what a Firebird 2.5 server
// takes: global temporary tables, RECREATE and CREATE OR ALTER, EXECUTE
// PROCEDURE and EXECUTE BLOCK as statements of the script, and the 2.5 forms
// of PSQL bodies; what Firebird 3 added stays an error there. Computed
// columns written GENERATED ALWAYS AS are read at both Firebird levels, the
// SIMILAR form of SUBSTRING at st_FireBird_3x.
#include "ExParseHelper.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::extest;
using test::CheckForms;
using test::FormCase;
using test::kUnparsed;
using Strings = std::vector<std::string>;

namespace {

// Ends in a newline so that a test can append its own statements directly. Its columns A, B and S
// are the ones the bodies and views below refer to.
const char* const kTable = "CREATE TABLE T (A INTEGER, B INTEGER, S VARCHAR(20));\n";
// The record expected for a table T, whatever its columns: a record holds the statement kind, the
// name, the action, the object type and, for a column, the table it belongs to.
const Rec kTableT{sqlDDL, "T", saCreate, sotTable, ""};

// A procedure whose block holds Body, after the table T.
std::string Procedure(const std::string& body) {
    // The helper supplies the header of procedure P. The bodies below use X and Y, which are not
    // columns of T, so those two names have to come from that header.
    return test::ProcedureAfter(kTable, body);
}

} // namespace

// Each case pairs a script with the records and the errors expected from it. RECREATE is filed as
// saCreate. CREATE OR ALTER is filed as saAlter for a procedure, but as saCreate for an exception,
// a trigger or a view. EXECUTE BLOCK has no name, so its record has an empty one and sotNone,
// while EXECUTE PROCEDURE is recorded under the procedure it calls. SET TERM leaves no record, and
// ON COMMIT does not show in one; ModelHoldsTemporaryTablesAndReusedProcedures checks that clause.
TEST(Fb25Level, StatementFormsOfFirebird25BecomeRecords) {
    CheckForms<ExParsed>(
        {
            {"CREATE GLOBAL TEMPORARY TABLE G (A INTEGER) ON COMMIT DELETE ROWS;",
             {{sqlDDL, "G", saCreate, sotTable, ""}},
             {}},
            {"create global temporary table G (A INTEGER) on commit preserve rows;",
             {{sqlDDL, "G", saCreate, sotTable, ""}},
             {}},
            {"CREATE GLOBAL TEMPORARY TABLE G (A INTEGER);",
             {{sqlDDL, "G", saCreate, sotTable, ""}},
             {}},
            {"RECREATE GLOBAL TEMPORARY TABLE G (A INTEGER) ON COMMIT PRESERVE ROWS;",
             {{sqlDDL, "G", saCreate, sotTable, ""}},
             {}},
            {"RECREATE TABLE T (A INTEGER); RECREATE VIEW V AS SELECT A FROM T;",
             {kTableT, {sqlDDL, "V", saCreate, sotView, ""}},
             {}},
            {"RECREATE EXCEPTION E 'x'; CREATE OR ALTER EXCEPTION E 'y';",
             {{sqlDDL, "E", saCreate, sotException, ""}, {sqlDDL, "E", saCreate, sotException, ""}},
             {}},
            {"CREATE TABLE T (A INTEGER);\nSET TERM ^ ;\n"
             "RECREATE PROCEDURE P AS BEGIN EXIT; END^\n"
             "CREATE OR ALTER PROCEDURE P (X INTEGER) AS BEGIN EXIT; END^\n"
             "RECREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.A = 1; END^\n"
             "CREATE OR ALTER TRIGGER TR FOR T AFTER UPDATE AS BEGIN END^\n",
             {kTableT,
              {sqlDDL, "P", saCreate, sotProcedure, ""},
              {sqlDDL, "P", saAlter, sotProcedure, ""},
              {sqlDDL, "TR", saCreate, sotTrigger, ""},
              {sqlDDL, "TR", saCreate, sotTrigger, ""}},
             {}},
            {"CREATE TABLE T (A INTEGER);\nCREATE OR ALTER VIEW V (X) AS SELECT A FROM T;",
             {kTableT, {sqlDDL, "V", saCreate, sotView, ""}},
             {}},
            {"CREATE TABLE T (A INTEGER);\nCREATE VIEW V AS SELECT A FROM T;\n"
             "ALTER VIEW V (X) AS SELECT A FROM T WHERE A > 0;",
             {kTableT, {sqlDDL, "V", saCreate, sotView, ""}, {sqlDDL, "V", saAlter, sotView, ""}},
             {}},
            {"CREATE COLLATION C FOR UTF8 FROM UNICODE CASE INSENSITIVE; DROP COLLATION C;",
             {{sqlDDL, "C", saCreate, sotCollation, ""}, {sqlDDL, "C", saDrop, sotCollation, ""}},
             {}},
            {"ALTER CHARACTER SET UTF8 SET DEFAULT COLLATION UNICODE_CI;",
             {{sqlDDL, "UTF8", saAlter, sotCharacterSet, ""}},
             {}},
            {"CREATE USER U PASSWORD 'x' FIRSTNAME 'A'; ALTER USER U SET LASTNAME 'B' GRANT ADMIN "
             "ROLE; DROP USER U;",
             {{sqlDDL, "U", saCreate, sotUser, ""},
              {sqlDDL, "U", saAlter, sotUser, ""},
              {sqlDDL, "U", saDrop, sotUser, ""}},
             {}},
            {"ALTER ROLE RDB$ADMIN SET AUTO ADMIN MAPPING; ALTER ROLE RDB$ADMIN DROP AUTO ADMIN "
             "MAPPING;",
             {{sqlDDL, "RDB$ADMIN", saAlter, sotRole, ""},
              {sqlDDL, "RDB$ADMIN", saAlter, sotRole, ""}},
             {}},
            {"EXECUTE PROCEDURE P 1, 'a'; EXECUTE PROCEDURE Q;",
             {{sqlExecute, "P", saNone, sotProcedure, ""},
              {sqlExecute, "Q", saNone, sotProcedure, ""}},
             {}},
            {"SET TERM ^ ;\nEXECUTE BLOCK (I INTEGER = 1) RETURNS (O INTEGER) AS\n"
             "DECLARE X INTEGER; BEGIN X = 1; END^\nSET TERM ; ^",
             {{sqlExecute, "", saNone, sotNone, ""}},
             {}},
        },
        st_FireBird_2x);
}

// What Firebird 3 added stays an error at the older level.
TEST(Fb25Level, FormsOfFirebird3StayErrors) {
    // The same list of options is reported for INACTIVE, USING PLUGIN and TAGS, since none of them
    // is an option of CREATE USER or ALTER USER at this level.
    const char* const kUserOptions =
        "Must be: PASSWORD / FIRSTNAME / MIDDLENAME / LASTNAME / GRANT ADMIN ROLE / REVOKE ADMIN "
        "ROLE";
    // A rejected statement still leaves exactly one kUnparsed record, even when its body holds ";"
    // as RECREATE FUNCTION does, so the text up to the last END must not fall apart into several
    // records. One statement can report more than one error: GRANT USAGE ON COLLATION is stopped
    // first at ON, where TO was expected, and again at C, where the terminator was expected.
    CheckForms<ExParsed>(
        {
            {"RECREATE SEQUENCE S;", {kUnparsed}, {"Unknown RECREATE statement."}},
            {"RECREATE GENERATOR S;", {kUnparsed}, {"Unknown RECREATE statement."}},
            {"RECREATE FUNCTION F RETURNS INT AS BEGIN RETURN 1; END;",
             {kUnparsed},
             {"Unknown RECREATE statement."}},
            {"RECREATE PACKAGE K AS BEGIN END;", {kUnparsed}, {"Unknown RECREATE statement."}},
            {"CREATE OR ALTER SEQUENCE S;", {kUnparsed}, {"Unknown CREATE OR ALTER statement."}},
            {"CREATE OR ALTER FUNCTION F RETURNS INT AS BEGIN RETURN 1; END;",
             {kUnparsed},
             {"Unknown CREATE OR ALTER statement."}},
            {"CREATE OR ALTER USER U PASSWORD 'x';",
             {kUnparsed},
             {"Unknown CREATE OR ALTER statement."}},
            {"CREATE OR ALTER GLOBAL MAPPING M USING PLUGIN P FROM ANY USER TO USER;",
             {kUnparsed},
             {"Unknown CREATE OR ALTER statement."}},
            {"EXECUTE STATEMENT 'x';", {kUnparsed}, {"Must be: PROCEDURE / BLOCK"}},
            {"ALTER CURRENT USER SET PASSWORD 'x';", {kUnparsed}, {"Unknown ALTER statement."}},
            {"ALTER USER U SET PASSWORD 'x' INACTIVE;", {kUnparsed}, {kUserOptions}},
            {"CREATE USER U PASSWORD 'x' USING PLUGIN Srp;", {kUnparsed}, {kUserOptions}},
            {"ALTER USER U TAGS (A = 'b');", {kUnparsed}, {kUserOptions}},
            {"DROP USER U USING PLUGIN Srp;", {kUnparsed}, {"Must be: DROP USER name"}},
            {"GRANT USAGE ON COLLATION C TO PUBLIC;",
             {kUnparsed},
             {"Missing: TO (ON)", "Missing: <TERM> (<Ident>: C)"}},
        },
        st_FireBird_2x);
    // Kept out of the table above because only the first message is pinned here; the table
    // compares the whole list of errors.
    ExParsed mapping("CREATE GLOBAL MAPPING M USING PLUGIN P FROM ANY USER TO USER;",
                     st_FireBird_2x);
    EXPECT_EQ(mapping.Records(), std::vector<Rec>{kUnparsed});
    // Has to be an ASSERT, since the next line reads element 0 of the list.
    ASSERT_FALSE(mapping.Errors().empty());
    // After CREATE, the word GLOBAL can only open GLOBAL TEMPORARY TABLE at this level, so the
    // message asks for TEMPORARY at the word MAPPING. CREATE OR ALTER GLOBAL MAPPING fails
    // earlier, as an unknown statement.
    EXPECT_EQ(mapping.Errors()[0], "Missing: TEMPORARY (<Ident>: MAPPING)");
    // The older Firebird levels read none of the new forms.
    for (const char* script :
         {"CREATE GLOBAL TEMPORARY TABLE G (A INTEGER);", "RECREATE TABLE T (A INTEGER);",
          "EXECUTE PROCEDURE P;", "CREATE OR ALTER EXCEPTION E 'x';"}) {
        // Only the record is compared at this level; the wording of the error is left open.
        ExParsed older(script, st_FireBird_15);
        EXPECT_EQ(older.Records(), std::vector<Rec>{kUnparsed}) << script;
    }
}

// The model takes the temporary table, and CREATE OR ALTER of a filed
// procedure changes that procedure.
TEST(Fb25Level, ModelHoldsTemporaryTablesAndReusedProcedures) {
    // G and H differ both in the verb and in the ON COMMIT action, so a parser that ignored the
    // clause or fell back to one fixed action would fail for one of the two tables.
    ExParsed p("CREATE GLOBAL TEMPORARY TABLE G (A INTEGER) ON COMMIT PRESERVE ROWS;\n"
               "RECREATE GLOBAL TEMPORARY TABLE H (A INTEGER) ON COMMIT DELETE ROWS;\n"
               "SET TERM ^ ;\n"
               "CREATE PROCEDURE P (X INTEGER) AS BEGIN END^\n"
               "CREATE OR ALTER PROCEDURE P (Y INTEGER, Z INTEGER) AS BEGIN END^\n",
               st_FireBird_2x);
    // Stops the test here, because the lookups below mean nothing if a statement was not read.
    ASSERT_EQ(p.Errors(), Strings{});
    const TTblData* g = p.Objs->FindTable("G");
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->Temporary);
    EXPECT_EQ(g->OnCommitAction, ocPreserveRows);
    const TTblData* h = p.Objs->FindTable("H");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->Temporary);
    EXPECT_EQ(h->OnCommitAction, ocDeleteRows);
    const TPrcData* proc = p.Objs->FindProcedure("P");
    ASSERT_NE(proc, nullptr);
    // The second header replaces the parameter list and does not add to it: X from the first
    // header is gone, and Z from the second is there.
    EXPECT_EQ(proc->InParams.Find("X"), nullptr);
    EXPECT_NE(proc->InParams.Find("Z"), nullptr);
}

TEST(Fb25Level, PsqlFormsOfFirebird25AreRead) {
    // Each entry is one complete statement of a body, with its own ";" or END, and is parsed in a
    // procedure of its own, so a failure points at a single form.
    const char* bodies[] = {
        "  EXECUTE STATEMENT ('INSERT INTO T (A) VALUES (?)') (:X);",
        "  EXECUTE STATEMENT 'SELECT A FROM T WHERE B = ?' (X + 1) INTO :Y;",
        "  EXECUTE STATEMENT 'UPDATE T SET A = :N' (N := :X) WITH AUTONOMOUS TRANSACTION;",
        "  EXECUTE STATEMENT 'DELETE FROM T' WITH COMMON TRANSACTION WITH CALLER PRIVILEGES;",
        "  EXECUTE STATEMENT 'DELETE FROM T' ON EXTERNAL DATA SOURCE 'host:db'\n"
        "    AS USER 'U' PASSWORD 'p' ROLE 'R';",
        "  FOR EXECUTE STATEMENT 'SELECT A FROM T' ON EXTERNAL 'db' AS USER CURRENT_USER\n"
        "    PASSWORD 'p' INTO :Y DO EXIT;",
        "  IN AUTONOMOUS TRANSACTION DO\n    INSERT INTO T (A) VALUES (:X);",
        "  IN AUTONOMOUS TRANSACTION DO BEGIN UPDATE T SET A = 1; END",
        "  IF (:X SIMILAR TO '[0-9]+' ESCAPE '#') THEN EXIT;",
        "  INSERT INTO T (A) WITH R AS (SELECT 1 N FROM RDB$DATABASE) SELECT N FROM R;",
        "  FOR SELECT T.A FROM T JOIN T U USING (A, B) INTO :Y DO EXIT;",
        "  FOR SELECT T.A FROM T NATURAL JOIN T U INTO :Y DO EXIT;",
        "  FOR SELECT T.A FROM T NATURAL LEFT OUTER JOIN T U INTO :Y DO EXIT;",
        "  Y = CHAR_LENGTH(OVERLAY(:X PLACING 'ab' FROM 2 FOR 1));",
        "  Y = CHAR_LENGTH(OVERLAY(:X PLACING 'ab' FROM 2));",
    };
    // Firebird 3 reads them as well.
    for (const auto level : {st_FireBird_2x, st_FireBird_3x}) {
        for (const char* body : bodies) {
            ExParsed p(Procedure(body), level);
            // The body and the level go into the message because the loops run the same check for
            // many combinations.
            EXPECT_EQ(p.Errors(), Strings{}) << body << " at " << ServerVersionName(level);
            // The first record belongs to the table T, so the procedure is looked for at the end.
            // The parentheses around Rec{...} are needed: the preprocessor would otherwise split
            // the macro's arguments at the commas inside the braces.
            EXPECT_EQ(p.Records().back(), (Rec{sqlDDL, "P", saCreate, sotProcedure, ""})) << body;
        }
    }
    // Parameters and variables of a domain's or a column's type.
    ExParsed typed(std::string(kTable) +
                       "CREATE DOMAIN D INTEGER;\nSET TERM ^ ;\n"
                       "CREATE PROCEDURE Q (X TYPE OF D, Y TYPE OF COLUMN T.A)\n"
                       "RETURNS (Z TYPE OF COLUMN T.S) AS DECLARE V TYPE OF D; BEGIN END^\n",
                   st_FireBird_2x);
    EXPECT_EQ(typed.Errors(), Strings{});
    // TypeOf marks a parameter declared with TYPE OF. It is checked for the domain form only; for
    // the column forms and the variable V the test asks just that they are read without an error.
    EXPECT_TRUE(typed.Objs->FindProcedure("Q")->InParams.Find("X")->TypeOf);
}

TEST(Fb25Level, PsqlFormsOfFirebird3StayErrors) {
    const char* bodies[] = {
        "  EXCEPTION E USING (1);",
        "  FOR SELECT A FROM T AS CURSOR C DO EXIT;",
        "  Y = SUBSTRING(:X SIMILAR '#\"1#\"%' ESCAPE '#');",
        "  WHILE (1 = 1) DO CONTINUE;",
    };
    // Each body is parsed at both levels, so an error at the older one cannot come from a plain
    // typing mistake in the body.
    for (const char* body : bodies) {
        ExParsed p(Procedure(body), st_FireBird_2x);
        // The wording differs from form to form, so only the presence of an error is required.
        EXPECT_NE(p.Errors(), Strings{}) << body;
        // The same body is read at st_FireBird_3x.
        ExParsed fb3(std::string("CREATE EXCEPTION E 'e';\n") + Procedure(body), st_FireBird_3x);
        EXPECT_EQ(fb3.Errors(), Strings{}) << body;
    }
}

TEST(Fb25Level, GeneratedAlwaysIsAComputedColumnAtBothFirebirdLevels) {
    // Covers the column with and without a declared type, in CREATE TABLE and in ALTER TABLE ADD.
    // D uses the older spelling COMPUTED BY, so that both spellings are held to the same
    // expectations.
    const std::string script = "CREATE TABLE T (A INTEGER, B GENERATED ALWAYS AS (A + 1),\n"
                               "  C BIGINT GENERATED ALWAYS AS (A * 2), D COMPUTED BY (A - 1));\n"
                               "ALTER TABLE T ADD E GENERATED ALWAYS AS (B + C);\n"
                               "ALTER TABLE T ADD F NUMERIC(9, 2) GENERATED ALWAYS AS (A / 2);\n";
    for (const auto level : {st_FireBird_2x, st_FireBird_3x}) {
        SCOPED_TRACE(ServerVersionName(level));
        ExParsed p(script, level);
        EXPECT_EQ(p.Errors(), Strings{});
        // Columns inside CREATE TABLE get no record of their own. One added by ALTER TABLE is
        // filed as the creation of a column, with the table's name in the last field.
        EXPECT_EQ(p.Records(), (std::vector<Rec>{kTableT,
                                                 {sqlDDL, "E", saCreate, sotColumn, "T"},
                                                 {sqlDDL, "F", saCreate, sotColumn, "T"}}));
        const TTblData* t = p.Objs->FindTable("T");
        ASSERT_NE(t, nullptr);
        // Read as COMPUTED BY: the expression's text and the columns it uses.
        const struct {
            const char* Column;
            // The expected source text includes the outer parentheses.
            const char* Source;
            // Direct uses only: E is computed from B and C and lists T.B and T.C, although those
            // two are themselves computed from A.
            Strings Uses;
        } columns[] = {
            {"B", "(A + 1)", {"T.A"}},        {"C", "(A * 2)", {"T.A"}}, {"D", "(A - 1)", {"T.A"}},
            {"E", "(B + C)", {"T.B", "T.C"}}, {"F", "(A / 2)", {"T.A"}},
        };
        for (const auto& c : columns) {
            const TFldData* f = t->FindField(c.Column);
            ASSERT_NE(f, nullptr) << c.Column;
            EXPECT_EQ(std::string(f->Source), c.Source) << c.Column;
            EXPECT_EQ(Deps(f), c.Uses) << c.Column;
        }
        // Only C and F are checked for a type, as the script declares one for them; B, D and E
        // have none.
        EXPECT_EQ(t->FindField("C")->DataType, dtBIGINT);
        EXPECT_EQ(t->FindField("F")->DataType, dtNUMERIC);
    }
    // Nowhere but in a table's column, and not after a domain.
    for (const char* wrong :
         {"CREATE DOMAIN DM INTEGER GENERATED ALWAYS AS (1);",
          "CREATE DOMAIN DM INTEGER;\nCREATE TABLE U (A DM GENERATED ALWAYS AS (1));",
          "CREATE PROCEDURE P (X INTEGER GENERATED ALWAYS AS (1)) AS BEGIN END;"}) {
        // In the second script the domain DM is itself valid, so the error has to come from the
        // clause that follows the domain's name in the column.
        ExParsed p(wrong, st_FireBird_2x);
        EXPECT_NE(p.Errors(), Strings{}) << wrong;
    }
    // The older levels do not know it.
    ExParsed older("CREATE TABLE U (A INTEGER, B GENERATED ALWAYS AS (A + 1));", st_FireBird_15);
    EXPECT_NE(older.Errors(), Strings{});
}

TEST(Fb25Level, SubstringSimilarIsReadAtFirebird3Only) {
    // Once C++ has resolved the escapes, the pattern reads a#"b#"% in SQL, with # as the escape
    // character that marks the two inner quotes.
    const std::string script =
        std::string(kTable) +
        "CREATE VIEW V AS SELECT SUBSTRING(S SIMILAR 'a#\"b#\"%' ESCAPE '#') X "
        "FROM T;\n";
    ExParsed fb3(script, st_FireBird_3x);
    EXPECT_EQ(fb3.Errors(), Strings{});
    // The view depends on the table and on the column S it reads; the pattern and the escape
    // literal add nothing.
    EXPECT_EQ(Deps(fb3.Objs->FindView("V")), (Strings{"T", "T.S"}));
    ExParsed fb2(script, st_FireBird_2x);
    EXPECT_NE(fb2.Errors(), Strings{});
    // ESCAPE belongs to the form.
    ExParsed noEscape(std::string(kTable) +
                          "CREATE VIEW V AS SELECT SUBSTRING(S SIMILAR 'a') X FROM T;\n",
                      st_FireBird_3x);
    // The message starts with the object being read and ends with the token found instead, here
    // the ")" that closes SUBSTRING right after the pattern.
    EXPECT_EQ(noEscape.Errors(), Strings{"View V: Missing: ESCAPE (<)>)"});
}

// Under ";" an EXECUTE BLOCK holds ";" in its body, as a routine does: its
// statement reaches up to the ";" after the END of its outermost BEGIN.
TEST(Fb25Level, ExecuteBlockUnderSemicolonIsOneStatement) {
    // Four ";" stand inside the block: one after the DECLARE, before any BEGIN has been seen, two
    // on the line with the IF, and none of them, nor the one after END, may split the block. The
    // CREATE TABLE behind it shows that reading resumes at the right place.
    const std::string script = "EXECUTE BLOCK (I INTEGER = 1) AS\n"
                               "DECLARE X INTEGER;\nBEGIN\n  X = :I; IF (X > 0) THEN X = 0;\nEND;\n"
                               "CREATE TABLE T (A INTEGER);\n";
    for (const auto level : {st_FireBird_2x, st_FireBird_3x}) {
        SCOPED_TRACE(ServerVersionName(level));
        ExParsed p(script, level);
        EXPECT_EQ(p.Errors(), Strings{});
        EXPECT_EQ(p.Records(), (std::vector<Rec>{{sqlExecute, "", saNone, sotNone, ""}, kTableT}));
        // The stored text has its line ends turned from \n into \r\n and leaves out the closing
        // ";", for the block as for the table.
        EXPECT_EQ(p.Texts(), (Strings{"EXECUTE BLOCK (I INTEGER = 1) AS\r\nDECLARE X INTEGER;\r\n"
                                      "BEGIN\r\n  X = :I; IF (X > 0) THEN X = 0;\r\nEND",
                                      "CREATE TABLE T (A INTEGER)"}));
    }
}

// EXTRACT's WEEK and MILLISECOND came with Firebird 2.1: the older levels
// still give the EXTRACT error for them.
TEST(Fb25Level, ExtractWeekAndMillisecondFromFirebird2On) {
    // Both parts stand in one view, so the older level has to go on after the first error to
    // report the second.
    const char* const script = "CREATE TABLE T (D TIMESTAMP);\n"
                               "CREATE VIEW V AS SELECT EXTRACT(WEEK FROM D) W,\n"
                               "  EXTRACT(MILLISECOND FROM D) M FROM T;\n";
    const struct {
        // The parser level under test, with the complete list of errors it must give.
        TIBSQLServerVersionType Level;
        Strings Errors;
    } cases[] = {
        {st_FireBird_15,
         {"View V: Invalid <part> in EXTRACT(part FROM value) function.",
          "View V: Invalid <part> in EXTRACT(part FROM value) function."}},
        {st_FireBird_2x, {}},
        {st_FireBird_3x, {}},
    };
    for (const auto& c : cases) {
        ExParsed p(script, c.Level);
        // The whole list is compared, so the repeated message counts: one for WEEK and one for
        // MILLISECOND.
        EXPECT_EQ(p.Errors(), c.Errors) << ServerVersionName(c.Level);
    }
}
