// Forms of Firebird 3 scripts met when running real scripts: EXCEPTION ...
// USING, JOIN ... USING, COMMENT ON DATABASE, ALTER DATABASE and names that
// are keywords of the grammar but no reserved words of Firebird 3; what the
// older level reads of them.
#include "ExParseHelper.h"

#include "engine/model/IbKeywords.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::extest;
using engine::test::CheckForms;
using engine::test::FormCase;

namespace {

const char* const kTable = "CREATE TABLE T (A INTEGER, B INTEGER);\n"
                           "CREATE EXCEPTION E 'bad @1';\n";

// A procedure whose block holds Body, after the table T.
std::string Procedure(const std::string& body) {
    return test::ProcedureAfter(kTable, body);
}

struct BodyCase {
    const char* Body;
    bool Fb3Clean; // read without errors at st_FireBird_3x
};

} // namespace

TEST(Fb3ParityForms, ExceptionUsing) {
    const BodyCase cases[] = {
        {"  EXCEPTION E USING (X);", true},
        {"  EXCEPTION E USING (X + 1, 'two', :Y);", true},
        {"  IF (X > 0) THEN EXCEPTION E USING (X); ELSE EXCEPTION E;", true},
        {"  EXCEPTION E 'text';", true},
        {"  EXCEPTION E USING X;", false},
        {"  EXCEPTION E USING (X;", false},
        {"  EXCEPTION E USING ();", false},
    };
    for (const auto& c : cases) {
        ExParsed p(Procedure(c.Body), st_FireBird_3x);
        EXPECT_EQ(p.Errors().empty(), c.Fb3Clean) << c.Body;
        // A body with an error makes its statement one record of its whole text.
        const Rec procedure{sqlDDL, "P", saCreate, sotProcedure, ""};
        EXPECT_EQ(p.Records().back(), c.Fb3Clean ? procedure : test::kUnparsed) << c.Body;
        // The older level does not know the form.
        if (c.Fb3Clean && std::string(c.Body).find("USING") != std::string::npos) {
            ExParsed old(Procedure(c.Body), st_FireBird_2x);
            EXPECT_FALSE(old.Errors().empty()) << c.Body;
        }
    }
}

TEST(Fb3ParityForms, JoinUsing) {
    const char* const tables = "CREATE TABLE T (A INTEGER, B INTEGER);\n"
                               "CREATE TABLE U (A INTEGER, B INTEGER, C INTEGER);\n";
    const BodyCase cases[] = {
        {"SELECT T.A, U.C FROM T JOIN U USING (A)", true},
        {"SELECT A, C FROM T T1 LEFT JOIN U U1 USING (A, B) WHERE A = 1", true},
        {"SELECT A FROM T JOIN U USING (A) JOIN T T2 ON T2.B = U.B", true},
        {"SELECT A FROM T JOIN U USING A", false},
        {"SELECT A FROM T JOIN U USING (A", false},
    };
    for (const auto& c : cases) {
        const std::string script = std::string(tables) + "CREATE VIEW V AS " + c.Body + ";\n";
        ExParsed p(script, st_FireBird_3x);
        EXPECT_EQ(p.Errors().empty(), c.Fb3Clean) << c.Body;
        if (c.Fb3Clean) {
            EXPECT_EQ(p.Records().back(), (Rec{sqlDDL, "V", saCreate, sotView, ""})) << c.Body;
            // The older level takes what Firebird 2.5 takes, JOIN ... USING
            // among it.
            ExParsed old(script, st_FireBird_2x);
            EXPECT_TRUE(old.Errors().empty()) << c.Body;
        }
    }
}

TEST(Fb3ParityForms, CommentOnDatabase) {
    const std::vector<FormCase> cases = {
        {"COMMENT ON DATABASE IS 'The shop';",
         {{sqlDDL, "DATABASE", saDescription, sotDatabase, ""}},
         {}},
        {"COMMENT ON DATABASE IS NULL;",
         {{sqlDDL, "DATABASE", saDescription, sotDatabase, ""}},
         {}},
        {"COMMENT ON DATABASE IS 5;", {test::kUnparsed}, {"Invalid comment text"}},
    };
    CheckForms<ExParsed>(cases, st_FireBird_3x);
    ExParsed text("COMMENT ON DATABASE IS 'The shop';", st_FireBird_3x);
    ASSERT_EQ(text.Statements.size(), 1u);
    EXPECT_EQ(text.Statements[0]->Description, "The shop");
    // The older level refuses the form as before.
    ExParsed old("COMMENT ON DATABASE IS 'The shop';", st_FireBird_2x);
    EXPECT_EQ(old.Errors(), std::vector<std::string>{"Unknown Comment-statement"});
    EXPECT_EQ(old.Records(), std::vector<Rec>{test::kUnparsed});
}

TEST(Fb3ParityForms, AlterDatabase) {
    const Rec alter{sqlDDL, "DATABASE", saAlter, sotDatabase, ""};
    const std::vector<FormCase> cases = {
        {"ALTER DATABASE SET LINGER TO 60;", {alter}, {}},
        {"ALTER DATABASE DROP LINGER;", {alter}, {}},
        {"ALTER DATABASE SET DEFAULT CHARACTER SET WIN1251;", {alter}, {}},
        {"ALTER DATABASE SET LINGER TO 5 SET DEFAULT CHARACTER SET UTF8; "
         "ALTER DATABASE DROP LINGER;",
         {alter, alter},
         {}},
        {"ALTER DATABASE BEGIN BACKUP; ALTER DATABASE DROP LINGER;",
         {test::kUnparsed, alter},
         {"Unknown ALTER DATABASE clause"}},
        {"ALTER DATABASE SET PAGES 5;",
         {test::kUnparsed},
         {"Must be: SET LINGER / SET DEFAULT CHARACTER SET"}},
        {"ALTER DATABASE;", {test::kUnparsed}, {"Missing: ALTER DATABASE clause"}},
    };
    CheckForms<ExParsed>(cases, st_FireBird_3x);
    // The older level refuses the form as before.
    ExParsed old("ALTER DATABASE SET LINGER TO 60;", st_FireBird_2x);
    EXPECT_FALSE(old.Errors().empty());
    for (const Rec& r : old.Records())
        EXPECT_NE(r.ObjType, sotDatabase);
}

TEST(Fb3ParityForms, NonReservedWordsNameColumns) {
    const char* scripts[] = {
        "CREATE TABLE T (ID INTEGER, ACTIVE BOOLEAN DEFAULT TRUE NOT NULL, TYPE INTEGER, "
        "KEY VARCHAR(10), PRIMARY KEY (ID));",
        "CREATE TABLE T (ACTIVE INTEGER, INACTIVE INTEGER); CREATE INDEX IX ON T (ACTIVE, TYPE);",
    };
    for (const char* s : scripts) {
        ExParsed p(s, st_FireBird_3x);
        EXPECT_TRUE(p.Errors().empty()) << s << "\n" << p.Errors()[0];
        ExParsed old(s, st_FireBird_2x);
        EXPECT_FALSE(old.Errors().empty()) << s;
    }
    const std::pair<const char*, bool> reserved[] = {
        {"ACTIVE", false}, {"TYPE", false},  {"KEY", false},    {"SELECT", true},
        {"USING", true},   {"RETURN", true}, {"BOOLEAN", true},
    };
    for (const auto& [w, r] : reserved)
        EXPECT_EQ(IsFb3ReservedWord(w), r) << w;
    ExParsed bad("CREATE TABLE T (SELECT INTEGER);", st_FireBird_3x);
    EXPECT_FALSE(bad.Errors().empty());
}

// Under a terminator of its own a statement may end with ";" before the
// terminator ("END;" then "^" on the next line): isql sends the ";" with it
// and the server takes it. The statement is one record; text after the ";"
// other than blanks and comments is still an error.
TEST(Fb3ParityForms, SemicolonBeforeTerminator) {
    const char* const table = "SET TERM ^ ;\nCREATE TABLE T (A INTEGER)^\n";
    struct Case {
        const char* Statement;
        Rec Record;
        // How the record's text ends: a routine or view keeps the ";" (and
        // at st_FireBird_3x comments after it); a form whose record is made
        // at the ";" leaves it out, which the server takes as well.
        const char* TextEnd;
    };
    const Case cases[] = {
        {"CREATE TRIGGER TR FOR T ACTIVE BEFORE INSERT POSITION 0\nAS BEGIN\n  NEW.A = 1;\nEND;\n^",
         {sqlDDL, "TR", saCreate, sotTrigger, ""},
         "END;"},
        {"CREATE PROCEDURE P AS\nBEGIN\n  EXIT;\nEND; -- done\n^",
         {sqlDDL, "P", saCreate, sotProcedure, ""},
         nullptr},
        {"CREATE VIEW V AS SELECT A FROM T;\n^", {sqlDDL, "V", saCreate, sotView, ""}, "FROM T;"},
        {"CREATE TABLE U (B INTEGER);^", {sqlDDL, "U", saCreate, sotTable, ""}, "(B INTEGER)"},
        {"CREATE INDEX TA ON T (A) ;\n^", {sqlDDL, "TA", saCreate, sotIndex, ""}, "T (A)"},
    };
    for (const auto level : {st_FireBird_3x, st_FireBird_2x}) {
        for (const auto& c : cases) {
            const std::string script = std::string(table) + c.Statement + "\nSET TERM ; ^\n";
            ExParsed p(script, level);
            EXPECT_TRUE(p.Errors().empty()) << c.Statement;
            ASSERT_EQ(p.Records().size(), 2u) << c.Statement;
            EXPECT_EQ(p.Records().back(), c.Record) << c.Statement;
            if (!c.TextEnd) continue;
            const std::string text = p.Texts().back();
            const std::string end = c.TextEnd;
            EXPECT_TRUE(text.size() >= end.size() &&
                        text.compare(text.size() - end.size(), end.size(), end) == 0)
                << text;
        }
        // Two statements before one terminator are one statement the server refuses.
        ExParsed two(std::string(table) +
                         "CREATE TABLE U (B INTEGER); CREATE TABLE W (C INTEGER)^\n",
                     level);
        EXPECT_FALSE(two.Errors().empty());
        EXPECT_EQ(two.Records().back(), test::kUnparsed);
    }
}
