// The rest of the Firebird 3 language the extended parser reads: sub-routines,
// alternative-quote and hex literals, typed computed columns, DATEADD and
// DATEDIFF, common table expressions in PSQL, SIMILAR TO, window functions,
// UPDATE OR INSERT, TYPE OF COLUMN, DDL triggers, mappings and ALTER
// CHARACTER SET; and what st_FireBird_2x reads of them.
#include "ExParseHelper.h"

#include <gtest/gtest.h>

namespace engine::extest {
namespace {

using Strings = std::vector<std::string>;

// Put in front of the scripts below that read or change T, so that A, D and S resolve as an
// integer, a date and a string. It ends with its own semicolon and newline, so whatever follows
// starts a fresh statement under the default terminator, and a script may open with SET TERM. It
// adds one record of its own, which callers must allow for.
const char* const kTables = "CREATE TABLE T (A INTEGER, D DATE, S VARCHAR(20));\n";

// One script together with the records it must leave, in statement order. SET TERM leaves no
// record: the trigger and block case has three statements after T but lists only two records.
struct LanguageCase {
    // Becomes the last part of the test's name through the lambda that closes the instantiation,
    // so it must be unique among the cases and hold only letters, digits and underscores, as
    // GoogleTest demands.
    const char* Name;
    const char* Script;       // after kTables
    // The last field of a Rec qualifies the object: ALTER TABLE U ADD C gives C, saCreate,
    // sotColumn with "U", a global mapping carries "GLOBAL", and the other records here leave it
    // empty.
    std::vector<Rec> Records; // after T's
};

const Rec kProcP{sqlDDL, "P", saCreate, sotProcedure, ""};
const Rec kViewV{sqlDDL, "V", saCreate, sotView, ""};

// GoogleTest registers the parameterised cases as Cases/Fb3Language, while the plain TEST
// functions further down form the suite Fb3Language. That prefix keeps the two apart, which
// matters because tests of one suite must share a fixture class and these do not.
class Fb3Language : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(Fb3Language, ReadsWithoutErrors) {
    const LanguageCase& c = GetParam();
    // The level is passed explicitly because leaving it out selects the older one, as later tests
    // do on purpose. The std::string conversion is needed too, since two char pointers cannot be
    // added.
    ExParsed p(std::string(kTables) + c.Script, st_FireBird_3x);
    // Compared with an empty list rather than tested for emptiness, so a failure prints the
    // messages. It does not stop the test, and the record comparison still shows how far the
    // script was read.
    EXPECT_EQ(p.Errors(), Strings{});
    std::vector<Rec> records = p.Records();
    // Must stop the test here: erasing the first element of an empty vector is undefined
    // behaviour.
    ASSERT_FALSE(records.empty());
    // Drops the record of kTables, so the cases list only what their own script adds.
    records.erase(records.begin());
    // Vector equality checks order and count as well as content, so a statement split in two or
    // swallowed by its neighbour fails here even when no error was reported.
    EXPECT_EQ(records, c.Records);
}

// Many scripts put semicolons and quotes where a wrong split would show as extra or missing
// records. In q'{a';b}' the literal ends only at the closing brace plus quote, so its content is
// a';b and the INSERT stays one record. In the first case the inner END and semicolons must not
// finish procedure P; the CREATE TABLE U after it proves where P really ended.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fb3Language,
    ::testing::Values(
        LanguageCase{"SubRoutinesUnderSemicolon",
                     "CREATE PROCEDURE P (X INTEGER) RETURNS (Y INTEGER) AS\n"
                     "  DECLARE V INTEGER;\n"
                     "  DECLARE FUNCTION F (I INTEGER) RETURNS INTEGER;\n"
                     "  DECLARE PROCEDURE SP (I INTEGER) RETURNS (O INTEGER) AS\n"
                     "    DECLARE K INTEGER = 2;\n"
                     "  BEGIN O = I * K; SUSPEND; END\n"
                     "  DECLARE FUNCTION F (I INTEGER) RETURNS INTEGER DETERMINISTIC AS\n"
                     "  BEGIN RETURN I + 1; END\n"
                     "BEGIN\n"
                     "  SELECT O FROM SP(:X) INTO :V;\n"
                     "  Y = F(V);\n"
                     "  SUSPEND;\n"
                     "END;\n"
                     "CREATE TABLE U (A INTEGER);\n",
                     {kProcP, {sqlDDL, "U", saCreate, sotTable, ""}}},
        LanguageCase{
            "SubRoutinesInTriggersAndBlocks",
            "SET TERM ^ ;\n"
            "CREATE TRIGGER TR FOR T BEFORE INSERT AS\n"
            "  DECLARE FUNCTION TWICE (N INTEGER) RETURNS INTEGER AS BEGIN RETURN 2 * N; "
            "END;\n"
            "BEGIN NEW.A = TWICE(NEW.A); END^\n"
            "EXECUTE BLOCK RETURNS (R INTEGER) AS\n"
            "  DECLARE PROCEDURE NOTE (N INTEGER) AS BEGIN INSERT INTO T (A) VALUES "
            "(:N); END\n"
            "BEGIN EXECUTE PROCEDURE NOTE(1); R = 1; SUSPEND; END^\n",
            {{sqlDDL, "TR", saCreate, sotTrigger, ""}, {sqlExecute, "", saNone, sotNone, ""}}},
        LanguageCase{"AlternativeQuoteAndHexLiterals",
                     "CREATE TABLE U (S VARCHAR(20) DEFAULT q'{it's; x}', "
                     "H CHAR(2) CHARACTER SET OCTETS DEFAULT x'0A1F', CHECK (S <> Q'<a;b>'));\n"
                     "CREATE VIEW V AS SELECT q'(;)' AS A, q'[']' AS B, q'!x'!' AS C, x'41' AS H "
                     "FROM T WHERE S = q'#;#';\n"
                     "INSERT INTO T (S) VALUES (q'{a';b}');\n"
                     "CREATE PROCEDURE P AS DECLARE V VARCHAR(9) = q'<;>'; BEGIN V = x'3B'; "
                     "END;\n",
                     {{sqlDDL, "U", saCreate, sotTable, ""},
                      kViewV,
                      {sqlInsert, "T", saInsert, sotTable, ""},
                      kProcP}},
        LanguageCase{"ComputedColumnsWithATypeAndDateFunctions",
                     "CREATE TABLE U (A INTEGER, D DATE, B INTEGER COMPUTED BY (A + 1), "
                     "N INTEGER COMPUTED BY (NULL), E DATE COMPUTED (DATEADD(30 DAY TO D)), "
                     "CHECK (DATEDIFF(DAY, D, DATE '2030-01-01') > 0));\n"
                     "ALTER TABLE U ADD C BIGINT COMPUTED BY (DATEDIFF(MINUTE FROM D TO D));\n"
                     "ALTER TABLE U ALTER C TYPE INTEGER COMPUTED BY (DATEADD(DAY, -1, D) - D);\n"
                     "CREATE VIEW V AS SELECT DATEADD(1 MONTH TO D) AS A, "
                     "DATEADD(WEEK, 2, TIMESTAMP '2020-01-01 10:00') AS B, "
                     "DATEDIFF(MILLISECOND, D, D) AS C FROM T;\n",
                     {{sqlDDL, "U", saCreate, sotTable, ""},
                      {sqlDDL, "C", saCreate, sotColumn, "U"},
                      {sqlDDL, "C", saAlter, sotColumn, "U"},
                      kViewV}},
        LanguageCase{"CommonTablesSimilarAndWindows",
                     "CREATE VIEW V AS WITH RECURSIVE R (N) AS (SELECT 1 FROM RDB$DATABASE UNION "
                     "ALL SELECT N + 1 FROM R WHERE N < 3) SELECT N, "
                     "ROW_NUMBER() OVER (PARTITION BY N ORDER BY N DESC) AS RN, "
                     "RANK() OVER (ORDER BY N) AS RK, DENSE_RANK() OVER () AS DR, "
                     "LAG(N, 1, 0) OVER (ORDER BY N) AS LG, LEAD(N) OVER (ORDER BY N) AS LD, "
                     "FIRST_VALUE(N) OVER (ORDER BY N) AS FV, LAST_VALUE(N) OVER () AS LV, "
                     "NTH_VALUE(N, 2) FROM FIRST OVER (ORDER BY N) AS NF, "
                     "NTH_VALUE(N, 2) FROM LAST OVER (ORDER BY N) AS NL, "
                     "SUM(N) OVER () AS S, COUNT(*) OVER (PARTITION BY N) AS C FROM R "
                     "WHERE CAST(N AS VARCHAR(5)) SIMILAR TO '[0-9]\\_' ESCAPE '\\' "
                     "OR CAST(N AS VARCHAR(5)) NOT SIMILAR TO '%';\n"
                     "CREATE PROCEDURE P RETURNS (Y INTEGER) AS BEGIN\n"
                     "  IF (EXISTS (WITH C AS (SELECT A FROM T) SELECT 1 FROM C)) THEN Y = 1;\n"
                     "  IF (1 IN (WITH C AS (SELECT A FROM T) SELECT A FROM C)) THEN Y = 2;\n"
                     "  FOR WITH C AS (SELECT A FROM T) SELECT A FROM C INTO :Y DO SUSPEND;\n"
                     "  UPDATE OR INSERT INTO T (A, S) VALUES (1, 'a') MATCHING (A) "
                     "RETURNING A INTO :Y;\n"
                     "END;\n"
                     "UPDATE OR INSERT INTO T (A, S) VALUES (1, 'a') MATCHING (A) RETURNING A;\n",
                     {kViewV, kProcP, {sqlUpdate, "T", saUpdate, sotTable, ""}}},
        LanguageCase{
            "TypeOfColumnAndDdlTriggers",
            "CREATE PROCEDURE P (X TYPE OF COLUMN T.A) RETURNS (Y TYPE OF COLUMN T.S) AS\n"
            "  DECLARE V TYPE OF COLUMN T.D;\n"
            "BEGIN END;\n"
            "CREATE TRIGGER TD BEFORE CREATE TABLE OR ALTER PACKAGE BODY OR DROP "
            "CHARACTER SET AS DECLARE E VARCHAR(60); BEGIN "
            "E = RDB$GET_CONTEXT('DDL_TRIGGER', 'EVENT_TYPE'); END;\n"
            "CREATE TRIGGER TA INACTIVE AFTER ANY DDL STATEMENT POSITION 3 AS BEGIN END;\n",
            {kProcP,
             {sqlDDL, "TD", saCreate, sotTrigger, ""},
             {sqlDDL, "TA", saCreate, sotTrigger, ""}}},
        LanguageCase{"MappingsAndCharacterSets",
                     "CREATE MAPPING M USING PLUGIN SRP FROM ANY USER TO USER;\n"
                     "CREATE GLOBAL MAPPING G USING ANY PLUGIN FROM USER A TO ROLE R;\n"
                     "ALTER MAPPING M USING PLUGIN SRP FROM USER B TO USER C;\n"
                     "CREATE OR ALTER GLOBAL MAPPING G USING MAPPING FROM ANY USER TO USER;\n"
                     "DROP MAPPING M;\n"
                     "DROP GLOBAL MAPPING G;\n"
                     "ALTER CHARACTER SET UTF8 SET DEFAULT COLLATION UNICODE_CI_AI;\n",
                     {{sqlDDL, "M", saCreate, sotMapping, ""},
                      {sqlDDL, "G", saCreate, sotMapping, "GLOBAL"},
                      {sqlDDL, "M", saAlter, sotMapping, ""},
                      {sqlDDL, "G", saAlter, sotMapping, "GLOBAL"},
                      {sqlDDL, "M", saDrop, sotMapping, ""},
                      {sqlDDL, "G", saDrop, sotMapping, "GLOBAL"},
                      {sqlDDL, "UTF8", saAlter, sotCharacterSet, ""}}}),
    [](const ::testing::TestParamInfo<LanguageCase>& i) { return i.param.Name; });

// The model knows what the new forms declare.
TEST(Fb3Language, ModelHoldsTypesOfColumnsComputedColumnsAndDdlEvents) {
    // B is declared BIGINT while its expression works on an INTEGER column, so the type check
    // below can tell the declared type from one taken from the operand. The two triggers cover a
    // list of events and the ANY form.
    ExParsed p(std::string(kTables) +
                   "CREATE TABLE U (A INTEGER, B BIGINT COMPUTED BY (A * 2));\n"
                   "CREATE PROCEDURE P (X TYPE OF COLUMN T.S) AS BEGIN END;\n"
                   "CREATE TRIGGER TD AFTER CREATE TABLE OR DROP PACKAGE BODY AS BEGIN END;\n"
                   "CREATE TRIGGER TA BEFORE ANY DDL STATEMENT AS BEGIN END;\n",
               st_FireBird_3x);
    // Stops on any error because the lookups of U, P, TD and TA below are dereferenced without a
    // null check.
    ASSERT_EQ(p.Errors(), Strings{});
    const TFldData* b = p.Objs->FindTable("U")->Fields.Find("B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->DataType, dtBIGINT);
    // The expression is stored with its outer parentheses.
    EXPECT_EQ(std::string(b->Source), "(A * 2)");
    const TFldData* x = p.Objs->FindProcedure("P")->InParams.Find("X");
    ASSERT_NE(x, nullptr);
    // A TYPE OF COLUMN parameter is not resolved to the column's own type: it keeps the marker
    // dtColumnType plus the reference. For T.S the relation goes to TypeOfRelation and the column
    // name to DomainName, so DomainName does not name a domain here.
    EXPECT_EQ(x->DataType, dtColumnType);
    EXPECT_EQ(std::string(x->TypeOfRelation), "T");
    EXPECT_EQ(x->DomainName, "S");
    const TTrgData* td = p.Objs->FindTrigger("TD");
    // A DDL trigger belongs to no table, and the model files it under the fixed name DATABASE.
    EXPECT_EQ(td->TableName, "DATABASE");
    // Holds just the event list, with OR kept between the events; BEFORE or AFTER is held
    // separately in Phase.
    EXPECT_EQ(std::string(td->DatabaseEvent), "CREATE TABLE OR DROP PACKAGE BODY");
    EXPECT_EQ(td->Phase, tpAfter);
    EXPECT_EQ(std::string(p.Objs->FindTrigger("TA")->DatabaseEvent), "ANY DDL STATEMENT");
}

// A comment after a routine's last END is part of its statement, as isql
// sends it; other statements end at their last token.
TEST(Fb3Language, CommentAfterTheLastEndStaysInTheRoutinesText) {
    ExParsed p("SET TERM ^ ;\n"
               "CREATE PROCEDURE P AS BEGIN END -- after\n^\n"
               "CREATE FUNCTION F RETURNS INT AS BEGIN RETURN 1; END /* f */ ^\n"
               "CREATE TRIGGER TR ON CONNECT AS BEGIN END\n-- line\n^\n"
               "CREATE VIEW V AS SELECT 1 A FROM RDB$DATABASE /* v */ ^\n"
               "CREATE GENERATOR G /* g */ ^\n"
               "SET TERM ; ^\n"
               "CREATE PROCEDURE Q AS BEGIN END /* q */ ;\n",
               st_FireBird_3x);
    ASSERT_EQ(p.Errors(), Strings{});
    // The terminator and the blanks before it are left out, and SET TERM adds no text. The line
    // break inside the trigger's text comes back as CR LF although the script has a bare LF. The
    // view keeps its trailing comment like the routines, while the generator loses its own. Q
    // shows the same rule under the semicolon terminator.
    EXPECT_EQ(p.Texts(),
              (Strings{"CREATE PROCEDURE P AS BEGIN END -- after",
                       "CREATE FUNCTION F RETURNS INT AS BEGIN RETURN 1; END /* f */",
                       "CREATE TRIGGER TR ON CONNECT AS BEGIN END\r\n-- line",
                       "CREATE VIEW V AS SELECT 1 A FROM RDB$DATABASE /* v */",
                       "CREATE GENERATOR G", "CREATE PROCEDURE Q AS BEGIN END /* q */"}));
    // The older level keeps its texts.
    ExParsed old("SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN END -- after\n^\n");
    // Without a level argument the text stops at END and the comment is dropped.
    EXPECT_EQ(old.Texts(), Strings{"CREATE PROCEDURE P AS BEGIN END"});
}

// What Firebird 2.5 has of these forms is read at st_FireBird_2x; the
// Firebird 3 ones stay errors there.
TEST(Fb3Language, OlderLevelReadsWhatFirebird25Has) {
    // No level is given, so this is read at the older one.
    ExParsed p(
        std::string(kTables) +
        "CREATE TABLE U (H CHAR(1) CHARACTER SET OCTETS DEFAULT x'3B', A INTEGER, "
        "B INTEGER COMPUTED BY (DATEADD(1 DAY TO CURRENT_DATE) - CURRENT_DATE));\n"
        "CREATE VIEW V AS WITH C AS (SELECT S FROM T) SELECT S FROM C "
        "WHERE S SIMILAR TO 'a%' AND DATEDIFF(DAY FROM DATE '2020-01-01' TO CURRENT_DATE) > 0;\n"
        "UPDATE OR INSERT INTO T (A) VALUES (1) MATCHING (A);\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P (X TYPE OF COLUMN T.A) AS BEGIN "
        "FOR WITH C AS (SELECT A FROM T) SELECT A FROM C INTO :X DO EXIT; END^\n");
    EXPECT_EQ(p.Errors(), Strings{});
    // Five records: tables T and U, view V, the UPDATE OR INSERT and procedure P. SET TERM is not
    // counted.
    EXPECT_EQ(p.Records().size(), 5u);
    // Each form is parsed in a script of its own, so an error in one cannot hide that another was
    // accepted.
    for (const char* fb3 : {"CREATE VIEW V AS SELECT q'{x}' A FROM T;",
                            "CREATE VIEW V AS SELECT RANK() OVER (ORDER BY A) R FROM T;",
                            "SET TERM ^ ;\nCREATE PROCEDURE P AS DECLARE FUNCTION F RETURNS INT "
                            "AS BEGIN RETURN 1; END BEGIN END^\n",
                            "CREATE TRIGGER TD BEFORE CREATE TABLE AS BEGIN END;"}) {
        ExParsed older(std::string(kTables) + fb3);
        // Checks only that some error is reported, not which one; the streamed fragment tells
        // which form was wrongly accepted.
        EXPECT_FALSE(older.Errors().empty()) << fb3;
    }
}

} // namespace
} // namespace engine::extest
