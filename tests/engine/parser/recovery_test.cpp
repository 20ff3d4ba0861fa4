// A statement's failure stays inside that statement: a statement the parser
// cannot read is one record of its whole text up to the script's
// terminator, and the statements after it load as if it were not there.
#include "ExParseHelper.h"

#include "engine/parser/dbcStatementExtent.h"

#include <gtest/gtest.h>

namespace engine::extest {
namespace {

using test::kUnparsed;
using Strings = std::vector<std::string>;

const Rec kTableT{sqlDDL, "T", saCreate, sotTable, ""};
const Rec kTableU{sqlDDL, "U", saCreate, sotTable, ""};

struct RecoveryCase {
    const char* Name;
    const char* Script;
    std::vector<Rec> Records;
    Strings Texts;      // of the records, in order
    Strings Errors;     // every message, in order
    bool CertainExtent; // of the one unread record
};

class Recovery : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(Recovery, TheFailedStatementIsOneRecordAndTheRestLoads) {
    const RecoveryCase& c = GetParam();
    for (const auto version : {st_FireBird_2x, st_FireBird_3x}) {
        SCOPED_TRACE(version == st_FireBird_3x ? "st_FireBird_3x" : "st_FireBird_2x");
        ExParsed p(c.Script, version);
        EXPECT_EQ(p.Records(), c.Records);
        EXPECT_EQ(p.Texts(), c.Texts);
        EXPECT_EQ(p.Errors(), c.Errors);
        for (const auto& st : p.Statements)
            if (st->StatementType == sqlUnparsed) EXPECT_EQ(st->CertainExtent, c.CertainExtent);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Recovery,
    ::testing::Values(
        // A routine the grammar cannot read (a declaration of a kind there
        // is none of) ends where the script's terminator is; its own EXIT is
        // no isql command.
        RecoveryCase{"RoutineWithExit",
                     "SET TERM ^ ;\n"
                     "CREATE PROCEDURE P AS DECLARE PACKAGE SUB AS BEGIN END BEGIN EXIT; END^\n"
                     "SET TERM ; ^\n"
                     "CREATE TABLE T (A INTEGER);\n",
                     {kUnparsed, kTableT},
                     {"CREATE PROCEDURE P AS DECLARE PACKAGE SUB AS BEGIN END BEGIN EXIT; END",
                      "CREATE TABLE T (A INTEGER)"},
                     {"Procedure P: Missing: <;> (AS)", "Missing: <TERM> (BEGIN)"},
                     true},
        // What follows the routine's early END is part of it, not a
        // statement of its own (EXECUTE PROCEDURE SUB; END).
        RecoveryCase{"RoutineBodyAfterAnInnerEnd",
                     "SET TERM ^ ;\n"
                     "CREATE PROCEDURE P AS DECLARE PACKAGE SUB AS BEGIN END\n"
                     "BEGIN EXECUTE PROCEDURE SUB; END^\n"
                     "CREATE TABLE T (A INTEGER)^\n",
                     {kUnparsed, kTableT},
                     {"CREATE PROCEDURE P AS DECLARE PACKAGE SUB AS BEGIN END\r\n"
                      "BEGIN EXECUTE PROCEDURE SUB; END",
                      "CREATE TABLE T (A INTEGER)"},
                     {"Procedure P: Missing: <;> (AS)", "Missing: <TERM> (BEGIN)"},
                     true},
        // A character that starts no token between two statements is an
        // error of its own.
        RecoveryCase{"StrayCharacterBetweenStatements",
                     "CREATE TABLE T (A INTEGER);\n#\nCREATE TABLE U (B INTEGER);\n",
                     {kTableT, kTableU},
                     {"CREATE TABLE T (A INTEGER)", "CREATE TABLE U (B INTEGER)"},
                     {"Invalid char in source text: \"#\"."},
                     true},
        // Inside a statement it fails that statement alone.
        RecoveryCase{"StrayCharactersInsideAStatement",
                     "SET BULK_INSERT INSERT INTO T VALUES (?, ?);\n"
                     "CREATE TABLE U (B INTEGER);\n",
                     {kUnparsed, kTableU},
                     {"SET BULK_INSERT INSERT INTO T VALUES (?, ?)", "CREATE TABLE U (B INTEGER)"},
                     {"Invalid char in source text: \"?\".", "Missing: <TERM> (<EOF>)"},
                     true},
        // A missing token: the record holds the text up to the terminator,
        // the grammar's complaints about the next statement are dropped.
        RecoveryCase{"MissingTokenBeforeTheTerminator",
                     "CREATE TABLE T (A INTEGER;\nCREATE TABLE U (B INTEGER);\n",
                     {kUnparsed, kTableU},
                     {"CREATE TABLE T (A INTEGER", "CREATE TABLE U (B INTEGER)"},
                     {"Missing: <)> (<Terminator>)"},
                     true},
        // The grammar reads on into the next statement: that one is read
        // again from its start, and its line numbers hold.
        RecoveryCase{"GrammarReadsPastTheTerminator",
                     "CREATE DATABASE 'x' DEFAULT;\nCREATE TABLE T (A INTEGER);\n#\n",
                     {kUnparsed, kTableT},
                     {"CREATE DATABASE 'x' DEFAULT", "CREATE TABLE T (A INTEGER)"},
                     {"Missing: CHARACTER (<Terminator>)", "Invalid char in source text: \"#\"."},
                     true},
        // The terminator inside a string literal or a comment ends nothing.
        RecoveryCase{"TerminatorInLiteralsAndComments",
                     "CREATE FOO 'a;''b' /* c; */ -- d;\n \"e;\";\nCREATE TABLE T (A INTEGER);",
                     {kUnparsed, kTableT},
                     {"CREATE FOO 'a;''b' /* c; */ -- d;\r\n \"e;\"", "CREATE TABLE T (A INTEGER)"},
                     {"Unknown CREATE statement.", "Missing: <TERM> (<Ident>: FOO)"},
                     true},
        // Under ";" a routine's body holds ";": the statement ends after the
        // END of its outermost BEGIN, which the grammar cannot vouch for.
        RecoveryCase{"RoutineUnderSemicolon",
                     "CREATE PROCEDURE P AS DECLARE X INTEGER; BEGIN X = ; EXIT; END;\n"
                     "CREATE TABLE T (A INTEGER);",
                     {kUnparsed, kTableT},
                     {"CREATE PROCEDURE P AS DECLARE X INTEGER; BEGIN X = ; EXIT; END",
                      "CREATE TABLE T (A INTEGER)"},
                     {"Procedure P: Invalid factor in expression (<;>)"},
                     false},
        // A statement without a terminator runs to the end of the text.
        RecoveryCase{"UnterminatedStatement",
                     "CREATE TABLE T (A INTEGER);\nCREATE TABLE U (B",
                     {kTableT, kUnparsed},
                     {"CREATE TABLE T (A INTEGER)", "CREATE TABLE U (B"},
                     {"Missing: <)> (<EOF>)", "Missing: <TERM> (<EOF>)"},
                     false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The unread record starts at the statement's line; the error names its own.
TEST(Recovery, ErrorsKeepTheirPositions) {
    ExParsed p("CREATE TABLE T (A INTEGER);\n\nCREATE TABLE U (B INTEGER,\n  C FOO BAR);\n"
               "CREATE TABLE V (C INTEGER);\n#",
               st_FireBird_3x);
    ASSERT_EQ(p.Parser->Messages.Count(), 3u);
    EXPECT_EQ(p.Parser->Messages[0].Line, 4);
    EXPECT_EQ(p.Parser->Messages[2].Text, "Invalid char in source text: \"#\".");
    EXPECT_EQ(p.Parser->Messages[2].Line, 6);
    EXPECT_EQ(p.Records(),
              (std::vector<Rec>{kTableT, kUnparsed, {sqlDDL, "V", saCreate, sotTable, ""}}));
    // Only the first error of the load reaches the handler.
    ASSERT_EQ(p.Reported.size(), 1u);
}

// isql's EXIT is a command where a statement starts, and nowhere else.
TEST(Recovery, ExitEndsTheScriptOnlyWhereAStatementStarts) {
    ExParsed p("SET TERM ^ ;\n"
               "CREATE PROCEDURE P AS BEGIN IF (1 = 1) THEN EXIT; X = ; END^\n"
               "EXIT^\n"
               "CREATE TABLE T (A INTEGER)^",
               st_FireBird_3x);
    EXPECT_EQ(p.Records(), std::vector<Rec>{kUnparsed});
    EXPECT_TRUE(p.Logged("isql command ends the script: EXIT"));
}

struct ExtentCase {
    const char* Text;
    const char* Terminator;
    const char* Statement; // the text before the terminator
    const char* Rest;      // the text after it
    bool Terminated;
    bool Certain;
};

TEST(StatementExtent, EndsAtTheTerminatorOutsideLiteralsAndComments) {
    const ExtentCase cases[] = {
        {"A; B;", ";", "A", " B;", true, true},
        {"A 'x;y' \"p;q\" B; C", ";", "A 'x;y' \"p;q\" B", " C", true, true},
        {"A 'it''s;' B;", ";", "A 'it''s;' B", "", true, true},
        {"A -- x;\r\nB; C", ";", "A -- x;\r\nB", " C", true, true},
        {"A /* x; */ B; C", ";", "A /* x; */ B", " C", true, true},
        {"A; B^ C", "^", "A; B", " C", true, true},
        {"A !! B", "!!", "A ", " B", true, true},
        // SET TERM ends at the old terminator.
        {"SET TERM ^ ; X", ";", "SET TERM ^ ", " X", true, true},
        {"SET TERM ; ^ X", "^", "SET TERM ; ", " X", true, true},
        // A word terminator ends only where a word starts.
        {"GOTO CATEGORY GO X", "GO", "", "TO CATEGORY GO X", true, true},
        {"X CATEGORY GO Y", "GO", "X CATEGORY ", " Y", true, true},
        // Routines under ";".
        {"CREATE PROCEDURE P AS DECLARE X INTEGER; BEGIN X = 1; IF (X = 1) THEN BEGIN EXIT; END "
         "X = CASE X WHEN 1 THEN 2 END; END; Y;",
         ";",
         "CREATE PROCEDURE P AS DECLARE X INTEGER; BEGIN X = 1; IF (X = 1) THEN BEGIN EXIT; END "
         "X = CASE X WHEN 1 THEN 2 END; END",
         " Y;", true, false},
        {"create or alter trigger T for X as begin end; Y;", ";",
         "create or alter trigger T for X as begin end", " Y;", true, false},
        {"EXECUTE BLOCK AS BEGIN END; Y;", ";", "EXECUTE BLOCK AS BEGIN END", " Y;", true, false},
        {"ALTER TRIGGER T INACTIVE; Y;", ";", "ALTER TRIGGER T INACTIVE", " Y;", true, false},
        // Sub-routines before the body: their declarations and blocks end
        // nothing; a forward declaration ends at its ";".
        {"EXECUTE BLOCK AS DECLARE FUNCTION F (A INTEGER) RETURNS INTEGER; "
         "DECLARE PROCEDURE S AS DECLARE V INTEGER; BEGIN V = 1; END "
         "DECLARE FUNCTION F (A INTEGER) RETURNS INTEGER AS BEGIN RETURN A; END; "
         "BEGIN EXECUTE PROCEDURE S; END; Y;",
         ";",
         "EXECUTE BLOCK AS DECLARE FUNCTION F (A INTEGER) RETURNS INTEGER; "
         "DECLARE PROCEDURE S AS DECLARE V INTEGER; BEGIN V = 1; END "
         "DECLARE FUNCTION F (A INTEGER) RETURNS INTEGER AS BEGIN RETURN A; END; "
         "BEGIN EXECUTE PROCEDURE S; END",
         " Y;", true, false},
        {"CREATE PROCEDURE P AS DECLARE FUNCTION F (A INTEGER = CAST(1 AS INTEGER)) RETURNS INT; "
         "BEGIN END; Y;",
         ";",
         "CREATE PROCEDURE P AS DECLARE FUNCTION F (A INTEGER = CAST(1 AS INTEGER)) RETURNS INT; "
         "BEGIN END",
         " Y;", true, false},
        // Alternative-quote literals end at their own closing pair.
        {"A q'{it's; x}' Q'(;)' q'[;]' q'<;>' q'!a;'!' B; C", ";",
         "A q'{it's; x}' Q'(;)' q'[;]' q'<;>' q'!a;'!' B", " C", true, true},
        {"A x'3B' B; C", ";", "A x'3B' B", " C", true, true},
        // Other statements end at the first ";".
        {"SELECT CASE X WHEN 1 THEN 2 END FROM T; Y", ";", "SELECT CASE X WHEN 1 THEN 2 END FROM T",
         " Y", true, true},
        {"EXECUTE PROCEDURE P; BEGIN; Y", ";", "EXECUTE PROCEDURE P", " BEGIN; Y", true, true},
        // Without a terminator the statement runs to the end.
        {"A 'x;", ";", "A 'x;", "", false, false},
        {"A /* x;", ";", "A /* x;", "", false, false},
        {"A B", ";", "A B", "", false, false},
    };
    for (const auto& c : cases) {
        const std::string_view text = c.Text;
        const TStatementExtent e = FindStatementExtent(text, 0, c.Terminator);
        EXPECT_EQ(text.substr(0, e.End), c.Statement) << c.Text;
        EXPECT_EQ(text.substr(e.Next), c.Rest) << c.Text;
        EXPECT_EQ(e.Terminated, c.Terminated) << c.Text;
        EXPECT_EQ(e.Certain, c.Certain) << c.Text;
    }
    // From the middle of a text.
    const TStatementExtent e = FindStatementExtent("A; B; C", 2, ";");
    EXPECT_EQ(e.End, 4u);
    EXPECT_EQ(e.Next, 5u);
}

} // namespace
} // namespace engine::extest
