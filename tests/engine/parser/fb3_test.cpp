// The Firebird 3 statement level: the forms it adds, and the older levels
// reading the same text as before.
#include "ParseHelper.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::test;

// Parses short scripts at the Firebird 3 level and holds the records and error messages against
// expected ones, then parses similar statements at the default level to pin what differs there.
// The first test hands CheckForms a table whose rows give a script, its expected records in
// statement order and its expected errors. In that table CREATE OR ALTER gives saAlter for the
// procedure but saCreate for the trigger, exception and sequence, and a statement that fails
// leaves kUnparsed together with its message. Each Parsed is built from its own script, so the
// tests can run in any order.
TEST(Fb3, NewFormsBecomeRecords) {
    CheckForms(
        {
            {"CREATE OR ALTER PROCEDURE P AS BEGIN END;",
             {{sqlDDL, "P", saAlter, sotProcedure, ""}},
             {}},
            {"CREATE TABLE T (A INTEGER);\n"
             "CREATE OR ALTER TRIGGER TR FOR T BEFORE INSERT AS BEGIN END;",
             {{sqlDDL, "T", saCreate, sotTable, ""}, {sqlDDL, "TR", saCreate, sotTrigger, ""}},
             {}},
            {"CREATE OR ALTER EXCEPTION E 'x'; CREATE OR ALTER SEQUENCE S;",
             {{sqlDDL, "E", saCreate, sotException, ""}, {sqlDDL, "S", saCreate, sotGenerator, ""}},
             {}},
            {"RECREATE TABLE T (A INTEGER); RECREATE VIEW V AS SELECT A FROM T;",
             {{sqlDDL, "T", saCreate, sotTable, ""}, {sqlDDL, "V", saCreate, sotView, ""}},
             {}},
            {"RECREATE GLOBAL TEMPORARY TABLE G (A BOOLEAN) ON COMMIT PRESERVE ROWS;",
             {{sqlDDL, "G", saCreate, sotTable, ""}},
             {}},
            {"CREATE GLOBAL TEMPORARY TABLE G (A INTEGER) ON COMMIT DELETE ROWS;",
             {{sqlDDL, "G", saCreate, sotTable, ""}},
             {}},
            {"EXECUTE PROCEDURE P 1, 'a'; EXECUTE PROCEDURE Q;",
             {{sqlExecute, "P", saNone, sotProcedure, ""},
              {sqlExecute, "Q", saNone, sotProcedure, ""}},
             {}},
            {"SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE X INTEGER; BEGIN X = 1; END^\nSET TERM ; ^",
             {{sqlExecute, "", saNone, sotNone, ""}},
             {}},
            {"EXECUTE STATEMENT 'x';", {kUnparsed}, {"Must be: PROCEDURE / BLOCK"}},
            {"CREATE TABLE T (A INTEGER);\nGRANT SELECT ON T TO PUBLIC;\n"
             "COMMENT ON COLUMN T.A IS 'a';",
             {{sqlDDL, "T", saCreate, sotTable, ""},
              {sqlDDL, "T", saCreate, sotGrant, ""},
              {sqlDDL, "A", saDescription, sotColumn, "T"}},
             {}},
            {"SET LIST ON; SET ECHO OFF; SET BAIL ON; SET HEADING OFF; SET COUNT ON;\n"
             "SET STATS ON; SET PLAN ON; SET WARNINGS OFF; SHOW TABLES; INPUT 'x.sql';\n"
             "OUTPUT out.txt; SET STATISTICS INDEX IX;",
             {{sqlDDL, "IX", saSetting, sotIndex, ""}},
             {}},
            {"CREATE OR ALTER PACKAGE_X P;", {kUnparsed}, {"Unknown CREATE OR ALTER statement."}},
        },
        st_FireBird_3x);
}

TEST(Fb3, IsqlCommandsAreLoggedAsPassedOver) {
    // CREATE GENERATOR comes last to prove that parsing goes on with the next statement after two
    // commands were passed over.
    Parsed p("SET LIST ON;\nSHOW TABLE T;\nCREATE GENERATOR G;", st_FireBird_3x);
    EXPECT_TRUE(p.Logged("isql command passed over: SET LIST ON"));
    EXPECT_TRUE(p.Logged("isql command passed over: SHOW TABLE T"));
    // The whole list is compared, so a record added for SET or SHOW would fail here.
    EXPECT_EQ(p.Records(), (std::vector<Rec>{{sqlDDL, "G", saCreate, sotGenerator, ""}}));
}

// The same text at st_FireBird_2x: the older level takes what Firebird 2.5
// takes (RECREATE, EXECUTE PROCEDURE) and passes GRANT, COMMENT ON and isql's
// commands over as it always did.
TEST(Fb3, OlderLevelKeepsItsReading) {
    // Three statements give one record here, while the Firebird 3 level also records a GRANT and a
    // COMMENT ON.
    Parsed grant("CREATE TABLE T (A INTEGER);\nGRANT SELECT ON T TO PUBLIC;\n"
                 "COMMENT ON TABLE T IS 'x';");
    EXPECT_EQ(grant.Records(), (std::vector<Rec>{{sqlDDL, "T", saCreate, sotTable, ""}}));
    Parsed execute("EXECUTE PROCEDURE P;");
    EXPECT_EQ(execute.Records(), (std::vector<Rec>{{sqlExecute, "P", saNone, sotProcedure, ""}}));
    EXPECT_TRUE(execute.Errors().empty());
    // Here SET LIST becomes a sqlSet record without a name; the Firebird 3 level logs it and
    // records nothing.
    Parsed list("SET LIST ON;");
    EXPECT_EQ(list.Records(), (std::vector<Rec>{{sqlSet, "", saSetting, sotNone, ""}}));
    Parsed recreate("RECREATE TABLE T (A INTEGER);");
    EXPECT_EQ(recreate.Records(), (std::vector<Rec>{{sqlDDL, "T", saCreate, sotTable, ""}}));
    EXPECT_TRUE(recreate.Errors().empty());
    // A Firebird 3 form is still an error there.
    Parsed sequence("RECREATE SEQUENCE S;");
    // The statement still takes its place in the records as kUnparsed. Only the presence of an
    // error is checked, not its wording.
    EXPECT_EQ(sequence.Records(), std::vector<Rec>{kUnparsed});
    EXPECT_FALSE(sequence.Errors().empty());
}
