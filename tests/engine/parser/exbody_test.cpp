// Bodies read by the extended parser: where a body ends, the record that
// covers it, its Source text, and the terminator swap.
#include "ExParseHelper.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine::extest {
namespace {

// Checks where a body ends and what the parser keeps of it, by handing whole scripts to ExParsed,
// whose constructor runs the parse, and then reading its Errors, Records, Texts and Objs. Where a
// body is faulty, a good CREATE GENERATOR follows it, so finding that record shows that the parser
// resumed at the right place. A script that begins with these tables gets two records from them, a
// table and a generator, so the statement under test has index 2. A statement added here would
// shift those indices and the counts of 4.
const char* const kTables = "CREATE TABLE ITEMS (ID INTEGER, PRICE NUMERIC(15,2), QTY INTEGER);\n"
                            "CREATE GENERATOR G_ID;\n";

TEST(ExBody, ProcedureWithSemicolonsEndsAtItsEndWithoutSetTerm) {
    // The parser sees the lines joined with CR LF.
    const std::string proc = "CREATE PROCEDURE P (A INTEGER) RETURNS (B INTEGER) AS\r\n"
                             "DECLARE VARIABLE X INTEGER;\r\n"
                             "BEGIN\r\n"
                             "  X = A + 1;\r\n"
                             "  IF (X > 0) THEN BEGIN B = X; SUSPEND; END\r\n"
                             "END";
    // The terminator stays ";" in the whole script, so the four semicolons inside the body must
    // not split it, and the END of the inner IF block must not close it. Only the semicolon after
    // the last END ends the statement.
    ExParsed p(std::string(kTables) + proc + ";\nCREATE GENERATOR G2;\n");
    // gtest evaluates the streamed message only when the check fails, so Errors()[0] is not read
    // from an empty list.
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    ASSERT_EQ(p.Statements.size(), 4u);
    EXPECT_EQ(p.Records()[2], (Rec{sqlDDL, "P", saCreate, sotProcedure, ""}));
    // The text keeps its CR LF line ends and stops before the closing semicolon.
    EXPECT_EQ(p.Texts()[2], proc);
    EXPECT_EQ(p.Records()[3], (Rec{sqlDDL, "G2", saCreate, sotGenerator, ""}));
    const TPrcData* prc = p.Objs->FindProcedure("P");
    ASSERT_NE(prc, nullptr);
    // Source leaves out the header: it starts at DECLARE, behind the AS and its line break, and
    // runs to the last END.
    EXPECT_EQ(prc->Source, proc.substr(proc.find("DECLARE")));
    // The terminator is ";" again after the body.
    EXPECT_EQ(p.Parser->Terminator, ";");
}

TEST(ExBody, BodiesUnderSetTermAndTriggerSourceStartsWithAs) {
    ExParsed p(std::string(kTables) + "SET TERM ^ ;\n"
                                      "CREATE TRIGGER T1 FOR ITEMS BEFORE INSERT AS\n"
                                      "BEGIN\n"
                                      "  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_ID, 1);\n"
                                      "  IF (:NEW.QTY IS NULL) THEN NEW.QTY = :OLD.QTY;\n"
                                      "END^\n"
                                      "SET TERM ; ^\n"
                                      "CREATE VIEW V AS SELECT ID FROM ITEMS;\n");
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    // The two SET TERM lines leave no statement, so the four are the table, the generator, the
    // trigger and the view.
    ASSERT_EQ(p.Statements.size(), 4u);
    EXPECT_EQ(p.Records()[2], (Rec{sqlDDL, "T1", saCreate, sotTrigger, ""}));
    EXPECT_EQ(p.Records()[3], (Rec{sqlDDL, "V", saCreate, sotView, ""}));
    EXPECT_EQ(p.Texts()[3], "CREATE VIEW V AS SELECT ID FROM ITEMS");
    const TTrgData* t = p.Objs->FindTrigger("T1");
    ASSERT_NE(t, nullptr);
    // The script has a bare LF after AS; the CR found here comes from the parser, which joins the
    // lines with CR LF.
    EXPECT_EQ(t->Source.str().substr(0, 3), "AS\r");
    // The ^ that ends the trigger is not part of its Source.
    EXPECT_EQ(t->Source.str().substr(t->Source.size() - 3), "END");
    // :NEW.x and :OLD.x are the context variables as well.
    const auto deps = Deps(t);
    EXPECT_NE(std::find(deps.begin(), deps.end(), "ITEMS.QTY"), deps.end());
    // A view's Source starts behind its AS, whereas the trigger's Source above includes the AS.
    EXPECT_EQ(p.Objs->FindView("V")->Source, "SELECT ID FROM ITEMS");
}

// Each script has one faulty body followed by a good statement; the parse
// reports the body's error with its object prefix and goes on at the
// statement after it.
struct BodyErrorCase {
    const char* Name;
    // Written without a terminator, since the test appends the ^. Semicolons in it stay inside the
    // body.
    const char* Body;
    // The whole message with its object prefix, because Errors()[0] is compared for equality.
    // Reported[0] need only start with it, as the handler's text goes on with the position.
    const char* FirstError;
};

// Adds nothing of its own; it gives TEST_P and the list of cases a common suite name and parameter
// type.
class ExBodyErrors : public ::testing::TestWithParam<BodyErrorCase> {};

TEST_P(ExBodyErrors, ReportsPrefixedErrorAndResumes) {
    const BodyErrorCase& c = GetParam();
    ExParsed p(std::string(kTables) + "SET TERM ^ ;\n" + c.Body +
               "^\nCREATE GENERATOR AFTER_IT^\n");
    ASSERT_FALSE(p.Errors().empty());
    EXPECT_EQ(p.Errors()[0], c.FirstError);
    ASSERT_FALSE(p.Reported.empty());
    EXPECT_EQ(p.Reported[0].substr(0, std::string(c.FirstError).size()), c.FirstError);
    // back() on an empty list is undefined, so an empty one has to end the test here.
    ASSERT_FALSE(p.Records().empty());
    // Looking at the last record leaves open whether the faulty statement left one of its own.
    EXPECT_EQ(p.Records().back(), (Rec{sqlDDL, "AFTER_IT", saCreate, sotGenerator, ""}));
}

// A message names the symbol it met either by kind, such as <Integer value> for the 1 in PLAN
// (ITEMS 1), or as written, such as <)>. In MissingEnd the body runs into the ^ that the test
// appends, so the symbol named is <Terminator>. NEW./OLD. is tried both as the target of an
// assignment and as a factor, and both have to give the same message. Name becomes part of the
// test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Messages, ExBodyErrors,
    ::testing::Values(
        BodyErrorCase{"NewInProcedure", "CREATE PROCEDURE P AS BEGIN NEW.X = 1; END",
                      "Procedure P: NEW./OLD. context variable is not into trigger body."},
        BodyErrorCase{"OldFactorInProcedure",
                      "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN R = OLD.X; END",
                      "Procedure P: NEW./OLD. context variable is not into trigger body."},
        BodyErrorCase{"ExtractCentury",
                      "CREATE PROCEDURE P (D DATE) RETURNS (R INTEGER) AS\n"
                      "BEGIN R = EXTRACT(CENTURY FROM D); END",
                      "Procedure P: Invalid <part> in EXTRACT(part FROM value) function."},
        BodyErrorCase{"BadAssignment", "CREATE TRIGGER T FOR ITEMS AFTER INSERT AS BEGIN X; END",
                      "Trigger T: Invalid statement (? assignment)"},
        BodyErrorCase{"Execute", "CREATE PROCEDURE P AS BEGIN EXECUTE X; END",
                      "Procedure P: Must be: PROCEDURE / STATEMENT."},
        BodyErrorCase{"AlterInBody", "CREATE PROCEDURE P AS BEGIN ALTER TABLE X; END",
                      "Procedure P: Unknown ALTER-statement"},
        BodyErrorCase{"SetInBody", "CREATE PROCEDURE P AS BEGIN SET TERM X; END",
                      "Procedure P: Unknown SET-statement"},
        BodyErrorCase{"ViewWith", "CREATE VIEW V AS SELECT ID FROM ITEMS WITH READ",
                      "View V: Must be: WITH LOCK / WITH CHECK OPTION"},
        BodyErrorCase{"Nulls", "CREATE VIEW V AS SELECT ID FROM ITEMS ORDER BY ID NULLS LOW",
                      "View V: Must be: NULLS FIRST / NULLS LAST (order by clause)."},
        BodyErrorCase{"Plan", "CREATE VIEW V AS SELECT ID FROM ITEMS PLAN (ITEMS 1)",
                      "View V: Invalid symbol in PLAN-expression: <Integer value>"},
        BodyErrorCase{"Factor", "CREATE VIEW V AS SELECT ID FROM ITEMS WHERE ID = )",
                      "View V: Invalid factor in expression (<)>)"},
        BodyErrorCase{"NotKeyword", "CREATE VIEW V AS SELECT ID FROM ITEMS WHERE ID NOT FROM",
                      "View V: Must be: IS/IN/EXISTS/SINGULAR/LIKE/BETWEEN/STARTING/CONTAINING."},
        BodyErrorCase{"IsWhat", "CREATE VIEW V AS SELECT ID FROM ITEMS WHERE ID IS 1",
                      "View V: Must be: NULL/DISTINCT FROM."},
        BodyErrorCase{"MergeUsing",
                      "CREATE PROCEDURE P AS BEGIN MERGE INTO ITEMS I FROM X ON 1 = 1; END",
                      "Procedure P: Must be: USING"},
        BodyErrorCase{
            "MergeMatched",
            "CREATE PROCEDURE P AS BEGIN MERGE INTO ITEMS I USING ITEMS J ON I.ID = J.ID\n"
            "WHEN FOUND THEN DELETE; END",
            "Procedure P: Must be: MATCHED"},
        BodyErrorCase{"MissingEnd", "CREATE PROCEDURE P AS BEGIN SUSPEND;",
                      "Procedure P: Missing: END (<Terminator>)"}),
    [](const ::testing::TestParamInfo<BodyErrorCase>& i) { return std::string(i.param.Name); });

TEST(ExBody, ComputedColumnAndCheckErrorsCarryTheirPrefix) {
    // Two faults in one statement: after the one in the computed column the rest of the column
    // list is still read, so the check of C gives an error of its own.
    ExParsed p("CREATE TABLE T (A INTEGER, B COMPUTED BY (A +), C INTEGER CHECK (C IS NOT));\n"
               "CREATE GENERATOR AFTER_IT;\n");
    ASSERT_EQ(p.Errors().size(), 2u);
    EXPECT_EQ(p.Errors()[0], "Field T/B: Invalid factor in expression (<)>)");
    // The constraint has no name in the script, and so none stands between the word and the colon.
    EXPECT_EQ(p.Errors()[1], "Check-constraint : Must be: NULL/DISTINCT FROM.");
    // The first error reaches the handler with the position text.
    ASSERT_EQ(p.Reported.size(), 1u);
    // The faulty parenthesis is character 46 of the line (character 42 opens the pair), so the
    // position lies a little past the symbol that the message names.
    EXPECT_EQ(p.Reported[0], "Field T/B: Invalid factor in expression (<)>)\r\nScript:  Line:1 "
                             "Pos:48\r\n");
    EXPECT_EQ(p.Records().back(), (Rec{sqlDDL, "AFTER_IT", saCreate, sotGenerator, ""}));
    // A body with errors still gets its text.
    EXPECT_EQ(p.Objs->FindTable("T")->FindField("B")->Source, "(A +)");
}

TEST(ExBody, MessagesOutsideBodiesHaveNoPrefix) {
    ExParsed p("CREATE GENERATOR G;\nFOO;\n");
    ASSERT_FALSE(p.Errors().empty());
    // The message gives the kind of the symbol, so the word FOO does not appear in it.
    EXPECT_EQ(p.Errors()[0], "Unknown statement: <Ident>");
}

TEST(ExBody, ParenthesisedDefaultIsReadAsExpression) {
    // The default of A must end at its closing parenthesis, so that NOT NULL is left for the
    // column and B is still reached. B has the other form, a signed number without parentheses.
    ExParsed p("CREATE TABLE T (A INTEGER DEFAULT (1 + 2) NOT NULL, B INTEGER DEFAULT -1);\n");
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    const TTblData* t = p.Objs->FindTable("T");
    ASSERT_NE(t, nullptr);
    // A default is kept as script text, parentheses included, and not as the value 3.
    EXPECT_EQ(t->FindField("A")->DefaultValue, "(1 + 2)");
    EXPECT_FALSE(t->FindField("A")->Nullable);
    EXPECT_EQ(t->FindField("B")->DefaultValue, "-1");
}

TEST(ExBody, SemicolonAfterEndUnderOtherTerminatorClosesTheStatement) {
    // "END;" in a SET TERM !! script: the ";" is the statement's (isql sends
    // it with the statement), and the "!!" that follows ends it.
    ExParsed p("SET TERM !! ;\nCREATE PROCEDURE P AS BEGIN EXIT; END;\n!!\n");
    // Neither SET TERM nor the !! on its own line leaves a record.
    ASSERT_EQ(p.Records().size(), 1u);
    // The semicolon stays in the text and the !! does not. In the first test the semicolon is the
    // terminator itself and is left out.
    EXPECT_EQ(p.Texts()[0], "CREATE PROCEDURE P AS BEGIN EXIT; END;");
    EXPECT_TRUE(p.Errors().empty());
}

TEST(ExBody, DeepNestingIsOneErrorAndTheNextStatementStillLoads) {
    const std::string parens(100000, '(');
    std::string blocks;
    for (int i = 0; i < 50000; ++i)
        blocks += "BEGIN ";
    // The CASE adds an END that has no BEGIN. With the outer block there are 50,001 BEGINs but
    // 50,002 ENDs, so a skip that paired END with BEGIN alone would stop one END too early.
    blocks += "IF (1 = CASE WHEN 1 = 1 THEN 1 END) THEN EXIT;";
    for (int i = 0; i < 50000; ++i)
        blocks += " END";
    // The blank keeps the signs apart, because two adjacent minus signs start a comment in SQL.
    std::string minus;
    for (int i = 0; i < 50000; ++i)
        minus += "- ";
    // Three ways to nest: parentheses, blocks and signs. The parentheses of the view are never
    // closed, so the skip cannot wait for their partners.
    const std::string nested[] = {
        "CREATE VIEW V AS SELECT " + parens + "1 FROM T",
        "CREATE PROCEDURE V AS BEGIN " + blocks + " END",
        "CREATE PROCEDURE V RETURNS (R INTEGER) AS BEGIN R = " + minus + "1; END",
    };
    for (const std::string& body : nested) {
        // With SET TERM the ^ marks the end of the statement; without it the end has to be found
        // although the procedure bodies contain semicolons themselves.
        for (const bool setTerm : {false, true}) {
            const std::string script = setTerm
                                           ? "SET TERM ^ ;\n" + body + "^\nCREATE GENERATOR G^\n"
                                           : body + ";\nCREATE GENERATOR G;\n";
            // The trace is cut to 30 characters because the bodies have more than 100,000.
            SCOPED_TRACE(body.substr(0, 30) + (setTerm ? " with SET TERM" : ""));
            ExParsed p(script);
            ASSERT_FALSE(p.Errors().empty());
            // Cuts off the object prefix, which differs between view and procedure. If there were
            // no ": ", find would give npos, npos + 2 wraps to 1, and the text without its first
            // letter would fail the comparison.
            EXPECT_EQ(p.Errors()[0].substr(p.Errors()[0].find(": ") + 2),
                      "Body nested too deeply.");
            // Neither leaving the nested levels nor skipping the rest may add a second error.
            EXPECT_EQ(p.Errors().size(), 1u) << p.Errors()[1];
            // The statement that failed keeps its record, which makes G the second one.
            ASSERT_EQ(p.Records().size(), 2u);
            EXPECT_EQ(p.Records()[1], (Rec{sqlDDL, "G", saCreate, sotGenerator, ""}));
        }
    }
}

TEST(ExBody, DeepNestingOutsideABodyEndsItsStatement) {
    // A parenthesised default or a constraint outside any body: the nesting
    // error comes first and the parser moves on (it used to stall on the
    // terminator of a domain's default for ever).
    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    const std::string scripts[] = {
        "CREATE DOMAIN D INTEGER DEFAULT " + deep + ";\nCREATE GENERATOR G;\n",
        "ALTER TABLE T ADD CONSTRAINT C CHECK (" + deep + " > 0);\nCREATE GENERATOR G;\n",
        "CREATE TABLE T (A INTEGER DEFAULT " + deep + ");\nCREATE GENERATOR G;\n",
    };
    for (const std::string& script : scripts) {
        SCOPED_TRACE(script.substr(0, 40));
        ExParsed p(script);
        ASSERT_FALSE(p.Errors().empty());
        const std::string first = p.Errors()[0];
        // Only the ending is compared, since a prefix may stand in front of it.
        EXPECT_TRUE(first.ends_with("Body nested too deeply.")) << first;
        ASSERT_FALSE(p.Records().empty());
    }
    // Only the first two scripts are held to exactly one error and two records; the CREATE TABLE
    // script has just the looser checks of the loop above.
    for (int i = 0; i < 2; ++i) {
        ExParsed p(scripts[i]);
        EXPECT_EQ(p.Errors().size(), 1u);
        ASSERT_EQ(p.Records().size(), 2u);
        EXPECT_EQ(p.Records()[1], (Rec{sqlDDL, "G", saCreate, sotGenerator, ""}));
    }
}

TEST(ExBody, ContextsAndLocalNamesAreEmptyAfterEveryBody) {
    // The body declares a local name and nests a select inside a FOR SELECT and inside an UPDATE,
    // so a level that is entered but not left would still show in the parser after the parse.
    ExParsed p(std::string(kTables) +
               "CREATE PROCEDURE P AS DECLARE VARIABLE X INTEGER; BEGIN\n"
               "  FOR SELECT ID FROM ITEMS WHERE ID IN (SELECT ID FROM ITEMS) INTO :X DO\n"
               "    UPDATE ITEMS SET QTY = (SELECT MAX(QTY) FROM ITEMS) WHERE ID = :X;\n"
               "END;\n");
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    EXPECT_TRUE(p.Parser->Contexts.empty());
    EXPECT_TRUE(p.Parser->LocalNames.empty());
    EXPECT_EQ(p.Parser->CurrentObject, nullptr);
}

} // namespace
} // namespace engine::extest
