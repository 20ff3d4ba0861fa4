// Scripts made to hurt the parser: a very long line and bodies or literals
// that never end. Each load ends with its records and clear errors.
#include "ExParseHelper.h"

#include <gtest/gtest.h>

namespace engine::extest {
namespace {

// Feeds the whole parser scripts built in memory and checks the records and first errors that each
// load leaves in an ExParsed. One script puts two statements on a line of over ten million
// characters; the others stop inside a block, a literal or a column list and run once per server
// version.
TEST(HostileScript, TenMegabyteLineLoadsBothStatements) {
    const std::string literal(10u << 20, 'x');
    ExParsed p("CREATE TABLE T (A VARCHAR(10) DEFAULT '" + literal + "');" +
                   std::string(1000, ' ') + "CREATE GENERATOR G;\n",
               st_FireBird_3x);
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    ASSERT_EQ(p.Records().size(), 2u);
    EXPECT_EQ(p.Records()[1], (Rec{sqlDDL, "G", saCreate, sotGenerator, ""}));
}

struct NeverEndsCase {
    const char* Name;
    const char* Script;
    // Compared with the first message only, so later messages may change without failing a case.
    const char* FirstError;
};

class HostileNeverEnds : public ::testing::TestWithParam<NeverEndsCase> {};

TEST_P(HostileNeverEnds, EndOfTextIsAClearError) {
    for (const auto version : {st_FireBird_2x, st_FireBird_3x}) {
        ExParsed p(GetParam().Script, version);
        // Stops the test on an empty list, since the next line reads its first entry.
        ASSERT_FALSE(p.Errors().empty());
        EXPECT_EQ(p.Errors()[0], GetParam().FirstError);
    }
}

// In UnterminatedBegin the terminator is ^, so the semicolon after EXIT ends nothing and the open
// blocks reach the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileNeverEnds,
    ::testing::Values(NeverEndsCase{"UnterminatedBegin",
                                    "SET TERM ^;\nCREATE PROCEDURE P AS BEGIN BEGIN EXIT;\n",
                                    "Procedure P: Missing: END (<EOF>)"},
                      NeverEndsCase{"UnterminatedString",
                                    "CREATE TABLE T (A VARCHAR(10) DEFAULT 'abc\n",
                                    "Missing: <)> (<EOF>)"},
                      NeverEndsCase{"UnterminatedStatement", "CREATE TABLE T (A INTEGER",
                                    "Missing: <)> (<EOF>)"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
} // namespace engine::extest
