// Every statement and factor form of the body grammar parses without an
// error, and the body ends where the form ends: the statement after it is
// read as a statement of its own, in a script without SET TERM.
#include "ExParseHelper.h"

#include <gtest/gtest.h>

namespace engine::extest {
namespace {

// Wraps one grammar form at a time in a CREATE PROCEDURE or CREATE VIEW, parses it behind this
// schema, and checks that there is no error and that the statement ends where it should. The
// table-driven tests append CREATE GENERATOR AFTER_IT: a form that ended too early would leave
// extra statements, and one that ended too late would swallow the generator, so the count of
// kSchemaRecords + 2 covers both. The seven statements here have to agree with kSchemaRecords,
// which is also the index of the statement under test.
const char* const kSchema =
    "CREATE TABLE T (ID INTEGER, A INTEGER, B VARCHAR(20), D DATE, TS TIMESTAMP);\n"
    "CREATE TABLE U (ID INTEGER, T_ID INTEGER, C INTEGER);\n"
    "CREATE GENERATOR G;\n"
    "CREATE EXCEPTION E 'e';\n"
    "CREATE INDEX IX_T ON T (ID);\n"
    "CREATE TABLE ARR (ID INTEGER, Q INTEGER [1:4]);\n"
    "CREATE PROCEDURE SP (N INTEGER) RETURNS (M INTEGER) AS BEGIN M = N; SUSPEND; END;\n";
// Records of kSchema; the statement under test comes next.
constexpr std::size_t kSchemaRecords = 7;

// Shared by three suites that wrap Body differently: as statements between BEGIN and END, as an
// expression used twice in a view, or as the whole select of a view. Name becomes the suffix of
// the test's name, so it must be unique within its suite.
struct FormCase {
    const char* Name;
    const char* Body; // statements of a procedure body
};

// A fixture class for each suite lets it have its own list of cases, while the parameter type
// stays the same.
class ExStatementForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(ExStatementForms, ParsesWithoutErrorToItsEnd) {
    // The header declares what the forms refer to: X, R, S, V, W, Z and the cursor CUR. It also
    // puts several kinds of declaration before the body, with and without VARIABLE, with a start
    // value after = or DEFAULT, and a cursor, so a fault in reading them would fail the whole
    // suite.
    const std::string proc =
        std::string("CREATE PROCEDURE P (X INTEGER) RETURNS (R INTEGER, S VARCHAR(20)) AS\n"
                    "DECLARE VARIABLE V INTEGER;\n"
                    "DECLARE VARIABLE W VARCHAR(20) = 'x';\n"
                    "DECLARE Z INTEGER DEFAULT 0;\n"
                    "DECLARE CUR CURSOR FOR (SELECT ID FROM T);\n"
                    "BEGIN\n") +
        GetParam().Body + "\nEND";
    // The terminator is ";" and the forms contain semicolons, so the parser has to find the
    // closing END by reading the grammar.
    ExParsed p(std::string(kSchema) + proc + ";\nCREATE GENERATOR AFTER_IT;\n");
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    // Seven from the schema, the procedure and AFTER_IT make nine. The ASSERT also guards the
    // indexing below.
    ASSERT_EQ(p.Statements.size(), kSchemaRecords + 2);
    EXPECT_EQ(p.Records()[kSchemaRecords], (Rec{sqlDDL, "P", saCreate, sotProcedure, ""}));
    // SQL holds the lines of the statement. END was put on a line of its own, so the last entry is
    // exactly "END", without the semicolon behind it.
    EXPECT_EQ(p.Statements[kSchemaRecords]->SQL.back(), "END");
    EXPECT_EQ(p.Records()[kSchemaRecords + 1],
              (Rec{sqlDDL, "AFTER_IT", saCreate, sotGenerator, ""}));
}

// Several forms contain an END that must not close the procedure. In NestedBlocksAndEmptyStatement
// the semicolon after END END is an empty statement, and SUSPEND still follows in the same body.
// In When the handlers stand inside an inner block, behind its statements. BIN_SHL is not declared
// in the schema, and calling it is still no error. ExecuteProcedure calls the procedure being
// created, with arguments bare, in parentheses and left out.
INSTANTIATE_TEST_SUITE_P(
    Psql, ExStatementForms,
    ::testing::Values(
        FormCase{"NestedBlocksAndEmptyStatement", "BEGIN BEGIN EXIT; END END; SUSPEND;"},
        FormCase{"Labels", "L1: WHILE (V < 10) DO BEGIN V = V + 1; IF (V = 5) THEN LEAVE L1; "
                           "IF (V = 6) THEN BREAK; END"},
        FormCase{"FunctionCallStatement", "BIN_SHL(1, 2);"},
        FormCase{"Assignments", "V = X * 2 + (X - 1) / 3; S = W || 'a' || B; R = -V;"},
        FormCase{"IfElseChain", "IF (X = 1) THEN R = 1; ELSE IF (X = 2) THEN R = 2; ELSE R = 3;"},
        FormCase{"ForSelectWithCursor",
                 "FOR SELECT ID, A FROM T WHERE A > :X ORDER BY A DESC INTO :R, :V AS CURSOR C "
                 "DO BEGIN UPDATE T SET A = 0 WHERE CURRENT OF C; SUSPEND; END"},
        FormCase{"ForExecuteStatement",
                 "FOR EXECUTE STATEMENT 'SELECT 1 FROM RDB$DATABASE' INTO :R DO SUSPEND;"},
        FormCase{"SingletonSelect", "SELECT FIRST 1 SKIP 2 DISTINCT A, B FROM T INTO :R, :S;"},
        FormCase{"InsertForms", "INSERT INTO T (ID, A) VALUES (GEN_ID(G, 1), :X);\n"
                                "INSERT INTO U SELECT ID, ID, A FROM T;\n"
                                "INSERT INTO T DEFAULT VALUES;\n"
                                "INSERT INTO T (ID) VALUES (1) RETURNING ID INTO :R;"},
        FormCase{"UpdateOrInsert",
                 "UPDATE OR INSERT INTO T (ID, A) VALUES (1, 2) MATCHING (ID) RETURNING A INTO R;"},
        FormCase{"UpdateForms", "UPDATE T X SET X.A = 1, B = 'b' WHERE X.ID = :X "
                                "PLAN (X INDEX (IX_T)) ORDER BY ID ROWS 1 TO 5;"},
        FormCase{"DeleteForms", "DELETE FROM T WHERE ID IN (SELECT T_ID FROM U WHERE C > 0);\n"
                                "DELETE FROM T X WHERE CURRENT OF CUR;"},
        FormCase{"Merge", "MERGE INTO T USING (SELECT T_ID, C FROM U) S ON T.ID = S.T_ID\n"
                          "WHEN MATCHED THEN UPDATE SET A = S.C\n"
                          "WHEN NOT MATCHED THEN INSERT (ID, A) VALUES (S.T_ID, S.C);"},
        FormCase{"With", "WITH RECURSIVE Q (N) AS (SELECT 1 FROM RDB$DATABASE), "
                         "Q2 AS (SELECT ID FROM T) SELECT COUNT(*) FROM Q INTO :R;"},
        FormCase{"ExecuteProcedure", "EXECUTE PROCEDURE P :X RETURNING_VALUES :R, :S;\n"
                                     "EXECUTE PROCEDURE P (X + 1) RETURNING_VALUES (:R, :S);\n"
                                     "EXECUTE PROCEDURE P;"},
        FormCase{"ExecuteStatement", "EXECUTE STATEMENT 'SELECT 1 FROM RDB$DATABASE' INTO :R;"},
        FormCase{"Exceptions", "EXCEPTION E; EXCEPTION E 'text ' || X; EXCEPTION;"},
        FormCase{"When", "BEGIN EXIT; WHEN SQLCODE -530, GDSCODE lock_conflict DO R = 0; "
                         "WHEN EXCEPTION E DO R = 1; WHEN ANY DO EXCEPTION; END"},
        FormCase{"PostEvent", "POST_EVENT 'changed' || X;"},
        FormCase{"Sequences", "ALTER SEQUENCE G RESTART WITH 10; SET GENERATOR G TO 5;\n"
                              "SET STATISTICS INDEX IX_T;"},
        FormCase{"Cursors", "OPEN CUR; FETCH CUR INTO :V; CLOSE CUR;"}),
    [](const ::testing::TestParamInfo<FormCase>& i) { return std::string(i.param.Name); });

class ExFactorForms : public ::testing::TestWithParam<FormCase> {};

// Each body is an expression in a select list and in a condition.
TEST_P(ExFactorForms, ParsesAsExpression) {
    // The expression is used twice because its surroundings differ: bare in the select list, where
    // AS COL1 has to end it, and in parentheses in the condition, where IS NOT NULL follows.
    const std::string view = std::string("CREATE VIEW V AS SELECT ") + GetParam().Body +
                             " AS COL1 FROM T WHERE (" + GetParam().Body + ") IS NOT NULL";
    // The server version is given because the set of keywords depends on it; CASE and EXTRACT, for
    // example, are plain identifiers under st_InterBase_6x.
    ExParsed p(std::string(kSchema) + view + ";\nCREATE GENERATOR AFTER_IT;\n", st_FireBird_2x);
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    ASSERT_EQ(p.Statements.size(), kSchemaRecords + 2);
    // Compares the whole text, without the semicolon. This works because the forms have no line
    // breaks: the parser joins lines with CR LF, so a case with a bare LF in it would not match.
    EXPECT_EQ(p.Texts()[kSchemaRecords], view);
}

// In Predicates the first AND belongs to BETWEEN 1 AND 2, and only the next one joins two
// conditions. In Case the END closes just the CASE, and the expression goes on with ||. The blanks
// in Signs keep two minus signs from starting a comment. The ESCAPE character is a single
// backslash, doubled here only for C++.
INSTANTIATE_TEST_SUITE_P(
    Factors, ExFactorForms,
    ::testing::Values(
        FormCase{"Literals", "1 + 2.5 * 3E2 - 'x' || NULL"},
        FormCase{"ContextValues", "CURRENT_DATE || USER || CURRENT_USER || CURRENT_ROLE || "
                                  "CURRENT_TIMESTAMP || CURRENT_TIME(3) || CURRENT_TIMESTAMP(0)"},
        FormCase{"DbKey", "RDB$DB_KEY || T.RDB$DB_KEY"},
        FormCase{"Cast", "CAST(A AS VARCHAR(10) CHARACTER SET WIN1251) || CAST(D AS TIMESTAMP)"},
        FormCase{"GenId", "GEN_ID(G, 1) + GEN_ID(G, A * 2)"},
        FormCase{"UpperAndAggregates",
                 "UPPER(B) || COUNT(*) || COUNT(DISTINCT A) || AVG(ALL A) || MIN(A) || MAX(A) "
                 "|| SUM(A)"},
        FormCase{"Case", "CASE A WHEN 1 THEN 'one' WHEN 2 THEN 'two' ELSE 'many' END || "
                         "CASE WHEN A > 1 THEN B END"},
        FormCase{"Subquery", "(SELECT MAX(C) FROM U WHERE U.T_ID = T.ID)"},
        FormCase{"Signs", "-A + +A - -(A)"},
        FormCase{"Extract", "EXTRACT(YEAR FROM D) + EXTRACT(MONTH FROM D) + EXTRACT(WEEKDAY FROM "
                            "D) + EXTRACT(YEARDAY FROM TS) + EXTRACT(HOUR FROM TS)"},
        FormCase{"IntroducerAndCollate", "_WIN1251 'abc' || B COLLATE PXW_CYRL"},
        FormCase{"Functions", "COALESCE(A, 0) + NULLIF(A, 1) + IIF(A > 1, 1, 0) + "
                              "CHAR_LENGTH(B) + POSITION('a' IN B) + POSITION('a', B, 2)"},
        FormCase{"Substring", "SUBSTRING(B FROM 2 FOR 3) || SUBSTRING(B FROM A + 1)"},
        FormCase{"Trim", "TRIM(B) || TRIM(LEADING 'x' FROM B) || TRIM(BOTH FROM B)"},
        FormCase{"LeftRight", "LEFT(B, 2) || RIGHT(B, 3)"},
        FormCase{"NextValue", "NEXT VALUE FOR G"},
        FormCase{"Predicates",
                 "CASE WHEN A BETWEEN 1 AND 2 AND B CONTAINING 'x' AND B LIKE 'a%' ESCAPE '\\' "
                 "AND B STARTING WITH 'a' AND B STARTS 'b' AND A NOT IN (1, 2) AND A IN (SELECT "
                 "C FROM U) AND A IS DISTINCT FROM 3 AND A IS NOT NULL AND NOT A = 1 AND "
                 "EXISTS (SELECT * FROM U) AND SINGULAR (SELECT * FROM U) AND A > ALL (SELECT C "
                 "FROM U) AND A = ANY (SELECT C FROM U) AND A <> SOME (SELECT C FROM U) AND A "
                 "<= 1 OR A >= 2 OR A == 3 OR A < 4 THEN 1 END"}),
    [](const ::testing::TestParamInfo<FormCase>& i) { return std::string(i.param.Name); });

class ExSelectForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(ExSelectForms, ParsesAsViewSelect) {
    // Body is the complete select, so clauses that can only stand at its end, such as PLAN, ROWS
    // or WITH CHECK OPTION, are followed directly by the terminator.
    const std::string view = std::string("CREATE VIEW V AS ") + GetParam().Body;
    ExParsed p(std::string(kSchema) + view + ";\nCREATE GENERATOR AFTER_IT;\n", st_FireBird_2x);
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    ASSERT_EQ(p.Statements.size(), kSchemaRecords + 2);
    // The text has to match to the last character, so these forms must stay free of line breaks
    // too.
    EXPECT_EQ(p.Texts()[kSchemaRecords], view);
}

// Only the syntax is checked. The Plan case names IX_T under U, though the index belongs to T, and
// names it twice, and neither is an error. Joins uses U several times, which is why the later ones
// have aliases, and its CROSS JOIN comes without an ON condition. Subscript needs the array column
// Q, the reason for the table ARR in the schema.
INSTANTIATE_TEST_SUITE_P(
    Selects, ExSelectForms,
    ::testing::Values(
        FormCase{"Joins", "SELECT T.A, U.C FROM T INNER JOIN U ON U.T_ID = T.ID LEFT JOIN U U2 "
                          "ON U2.ID = U.ID RIGHT OUTER JOIN U U3 ON 1 = 1 FULL JOIN T T2 ON "
                          "T2.ID = T.ID CROSS JOIN U U4"},
        FormCase{"ParenthesisedJoin", "SELECT * FROM (T JOIN U ON U.T_ID = T.ID)"},
        FormCase{"DerivedTableWithColumns", "SELECT X.N FROM (SELECT A FROM T) AS X (N)"},
        FormCase{"ProcedureWithArguments", "SELECT S.M FROM T, SP (T.ID) S WHERE T.ID = S.M"},
        FormCase{"GroupHavingOrder", "SELECT A, COUNT(*) FROM T GROUP BY A HAVING COUNT(*) > 1 "
                                     "ORDER BY 2 DESC NULLS LAST, A ASC NULLS FIRST"},
        FormCase{"Union", "SELECT A FROM T UNION ALL SELECT C FROM U UNION SELECT 1 FROM "
                          "RDB$DATABASE"},
        FormCase{"Plan", "SELECT A FROM T JOIN U ON U.T_ID = T.ID PLAN JOIN (T NATURAL, U INDEX "
                         "(IX_T, IX_T))"},
        FormCase{"PlanSortMerge", "SELECT A FROM T PLAN SORT MERGE (SORT (T ORDER IX_T INDEX "
                                  "(IX_T)), (T NATURAL))"},
        FormCase{"RowsWithTies", "SELECT A FROM T ORDER BY A ROWS 1 TO 10"},
        FormCase{"WithCheckOption", "SELECT A FROM T WHERE A > 0 WITH CHECK OPTION"},
        FormCase{"ForUpdate", "SELECT A FROM T FOR UPDATE OF A WITH LOCK"},
        FormCase{"Subscript", "SELECT Q[1], ARR.Q[ID + 1] FROM ARR WHERE Q[2] = 1"}),
    [](const ::testing::TestParamInfo<FormCase>& i) { return std::string(i.param.Name); });

TEST(ExGrammar, YaffilAndOlderVersionsReadTheirWordsAsIdentifiers) {
    // CASE, EXTRACT, ROWS and CROSS are no keywords of st_InterBase_6x; the
    // body still parses.
    ExParsed p(std::string(kSchema) +
                   "CREATE VIEW V AS SELECT EXTRACT(YEAR FROM D) FROM T CROSS JOIN U;\n",
               st_InterBase_6x);
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    // One more than the schema, since no AFTER_IT follows here: the view is the last statement of
    // the script.
    ASSERT_EQ(p.Statements.size(), kSchemaRecords + 1);
}

TEST(ExGrammar, FirstAndSkipAreNoWordsOfInterBase6) {
    // The same FIRST 1 is accepted in the SingletonSelect case, which leaves the server version at
    // its default. Here FIRST can only be a name, and the number behind it does not fit.
    ExParsed p(std::string(kSchema) + "CREATE VIEW V AS SELECT FIRST 1 A FROM T;\n",
               st_InterBase_6x);
    // Any error will do, as the wording is not compared.
    ASSERT_FALSE(p.Errors().empty());
}

} // namespace
} // namespace engine::extest
