// The older Firebird level (st_FireBird_2x) reads what a Firebird 2.5 server
// takes: global temporary tables, RECREATE and CREATE OR ALTER, EXECUTE
// PROCEDURE and EXECUTE BLOCK as statements of the script; what Firebird 3
// added stays an error there.
#include "ExParseHelper.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::extest;
using test::CheckForms;
using test::FormCase;
using test::kUnparsed;
using Strings = std::vector<std::string>;

namespace {

const Rec kTableT{sqlDDL, "T", saCreate, sotTable, ""};

} // namespace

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
        },
        st_FireBird_2x);
    ExParsed mapping("CREATE GLOBAL MAPPING M USING PLUGIN P FROM ANY USER TO USER;",
                     st_FireBird_2x);
    EXPECT_EQ(mapping.Records(), std::vector<Rec>{kUnparsed});
    ASSERT_FALSE(mapping.Errors().empty());
    EXPECT_EQ(mapping.Errors()[0], "Missing: TEMPORARY (<Ident>: MAPPING)");
    // The older Firebird levels read none of the new forms.
    for (const char* script :
         {"CREATE GLOBAL TEMPORARY TABLE G (A INTEGER);", "RECREATE TABLE T (A INTEGER);",
          "EXECUTE PROCEDURE P;", "CREATE OR ALTER EXCEPTION E 'x';"}) {
        ExParsed older(script, st_FireBird_15);
        EXPECT_EQ(older.Records(), std::vector<Rec>{kUnparsed}) << script;
    }
}

// The model takes the temporary table, and CREATE OR ALTER of a filed
// procedure changes that procedure.
TEST(Fb25Level, ModelHoldsTemporaryTablesAndReusedProcedures) {
    ExParsed p("CREATE GLOBAL TEMPORARY TABLE G (A INTEGER) ON COMMIT PRESERVE ROWS;\n"
               "RECREATE GLOBAL TEMPORARY TABLE H (A INTEGER) ON COMMIT DELETE ROWS;\n"
               "SET TERM ^ ;\n"
               "CREATE PROCEDURE P (X INTEGER) AS BEGIN END^\n"
               "CREATE OR ALTER PROCEDURE P (Y INTEGER, Z INTEGER) AS BEGIN END^\n",
               st_FireBird_2x);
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
    EXPECT_EQ(proc->InParams.Find("X"), nullptr);
    EXPECT_NE(proc->InParams.Find("Z"), nullptr);
}
