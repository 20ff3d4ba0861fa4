// isql's EXIT at the Firebird 3 level ends the script; older levels keep
// reporting it as an unknown statement.
#include "ParseHelper.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::test;

TEST(Fb3Exit, EndsTheScript) {
    const std::vector<FormCase> cases = {
        // The text after EXIT is not read, broken or not.
        {"CREATE GENERATOR G;\nEXIT;\nCREATE GENERATOR H;\nthis is no SQL 'at all",
         {{sqlDDL, "G", saCreate, sotGenerator, ""}},
         {}},
        // The last line of many scripts, with and without its terminator.
        {"CREATE GENERATOR G;\nexit;\n", {{sqlDDL, "G", saCreate, sotGenerator, ""}}, {}},
        {"CREATE GENERATOR G;\nEXIT", {{sqlDDL, "G", saCreate, sotGenerator, ""}}, {}},
        // Under another terminator.
        {"SET TERM ^ ;\nCREATE GENERATOR G^\nEXIT^\nCREATE GENERATOR H^",
         {{sqlDDL, "G", saCreate, sotGenerator, ""}},
         {}},
        // EXIT inside a body is PSQL, not the command.
        {"SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; END^\nSET TERM ; ^\n"
         "CREATE GENERATOR G;",
         {{sqlDDL, "P", saCreate, sotProcedure, ""}, {sqlDDL, "G", saCreate, sotGenerator, ""}},
         {}},
    };
    CheckForms(cases, st_FireBird_3x);
    Parsed logged("EXIT;", st_FireBird_3x);
    EXPECT_TRUE(logged.Logged("isql command ends the script: EXIT"));
}

TEST(Fb3Exit, OlderLevelReportsIt) {
    Parsed p("CREATE GENERATOR G;\nEXIT;\nCREATE GENERATOR H;");
    EXPECT_EQ(p.Records(), (std::vector<Rec>{{sqlDDL, "G", saCreate, sotGenerator, ""},
                                             kUnparsed,
                                             {sqlDDL, "H", saCreate, sotGenerator, ""}}));
    EXPECT_FALSE(p.Errors().empty());
}
