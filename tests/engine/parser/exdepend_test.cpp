// Dependency records made while bodies are read.
#include "ExParseHelper.h"

#include <gtest/gtest.h>

namespace engine::extest {
namespace {

using Strings = std::vector<std::string>;

const char* const kSchema =
    "CREATE TABLE ITEMS (ID INTEGER, PRICE NUMERIC(15,2), QTY INTEGER, NAME VARCHAR(20));\n"
    "CREATE TABLE ORDERS (ID INTEGER, ITEM_ID INTEGER, AMOUNT INTEGER);\n"
    "CREATE GENERATOR G_ID;\n"
    "CREATE EXCEPTION E_BAD 'bad';\n"
    "CREATE INDEX IX_ITEMS ON ITEMS (ID);\n"
    "DECLARE EXTERNAL FUNCTION STRLEN CSTRING(255) RETURNS INTEGER BY VALUE\n"
    "  ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n"
    "CREATE PROCEDURE NOTHING AS BEGIN EXIT; END;\n";

TEST(ExDepend, SelectListNamesColumnsOfTablesThatComeLater) {
    ExParsed p(std::string(kSchema) + "CREATE VIEW V AS SELECT PRICE, I.QTY FROM ITEMS I;\n");
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    EXPECT_EQ(Deps(p.Objs->FindView("V")), (Strings{"ITEMS", "ITEMS.PRICE", "ITEMS.QTY"}));
}

TEST(ExDepend, SelectWithErrorInItsListIsReadOnceAndLinksNoColumns) {
    ExParsed p(std::string(kSchema) +
               "CREATE VIEW V AS SELECT PRICE, EXTRACT(CENTURY FROM QTY) FROM ITEMS;\n");
    // One pass: the error is recorded once.
    EXPECT_EQ(p.Errors(),
              (Strings{"View V: Invalid <part> in EXTRACT(part FROM value) function."}));
    // PRICE stands before the fault and still gets no link. FROM is read after the error, so the
    // table does get one.
    EXPECT_EQ(Deps(p.Objs->FindView("V")), (Strings{"ITEMS"}));
}

TEST(ExDepend, ComputedColumnLinksToColumnsOfItsOwnTable) {
    ExParsed p("CREATE TABLE T (PRICE NUMERIC(15,2), QTY INTEGER,\n"
               "  TOTAL COMPUTED BY (PRICE * QTY));\n");
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    const TTblData* t = p.Objs->FindTable("T");
    ASSERT_NE(t, nullptr);
    // Only the columns are linked; the owning table is not listed, unlike the table of a trigger.
    EXPECT_EQ(Deps(t->FindField("TOTAL")), (Strings{"T.PRICE", "T.QTY"}));
    EXPECT_EQ(t->FindField("TOTAL")->Source, "(PRICE * QTY)");
    // The other side of the link.
    ASSERT_EQ(t->FindField("PRICE")->UsedBy.Count(), 1u);
    // The entry points to the computed field object itself, not to its table.
    EXPECT_EQ(t->FindField("PRICE")->UsedBy.First()->Obj, t->FindField("TOTAL"));
}

TEST(ExDepend, GenIdLinksTheGeneratorAndRdbReferencesLinkNothing) {
    ExParsed p(std::string(kSchema) +
               "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN\n"
               "  R = GEN_ID(G_ID, 1) + GEN_ID(G_MISSING, 1);\n"
               "  SELECT RDB$RELATION_ID FROM RDB$DATABASE INTO :R;\n"
               "  SELECT COUNT(*) FROM RDB$RELATIONS R WHERE R.RDB$RELATION_NAME = 'X' INTO :R;\n"
               "END;\n");
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    // G_MISSING is not in the schema and gives neither a link nor an error. R is an output
    // parameter and also the alias of RDB$RELATIONS, and the qualified column behind that alias
    // links nothing either.
    EXPECT_EQ(Deps(p.Objs->FindProcedure("P")), (Strings{"G_ID"}));
}

TEST(ExDepend, TriggerLinksItsTableThroughNewAndOldColumns) {
    ExParsed p(std::string(kSchema) +
               "CREATE TRIGGER T FOR ITEMS BEFORE UPDATE AS BEGIN\n"
               "  IF (NEW.PRICE <> OLD.PRICE) THEN NEW.QTY = 0;\n"
               "  SELECT MAX(ID) FROM ORDERS WHERE ITEM_ID = NEW.ID INTO NEW.NAME;\n"
               "END;\n");
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    // OLD.PRICE adds nothing after NEW.PRICE. In the select a plain ID belongs to ORDERS, although
    // ITEMS has an ID as well, and ITEMS.ID comes in only through NEW.ID. The INTO target NEW.NAME
    // counts as a reference too.
    EXPECT_EQ(Deps(p.Objs->FindTrigger("T")),
              (Strings{"ITEMS", "ITEMS.PRICE", "ITEMS.QTY", "ORDERS", "ORDERS.ID", "ORDERS.ITEM_ID",
                       "ITEMS.ID", "ITEMS.NAME"}));
}

// One body per row; the expected records of its DependsOn list.
struct LinkCase {
    const char* Name;
    const char* Script;
    // Must be in the order in which the links are made, because the vectors are compared element
    // by element.
    Strings Expected;
};

class ExLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ExLinks, RecordsTheseDependencies) {
    const LinkCase& c = GetParam();
    ExParsed p(std::string(kSchema) + c.Script);
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    // A script creates either P or V and the schema creates neither, so the lookup that succeeds
    // gives the object under test.
    const TDbObj* obj = p.Objs->FindProcedure("P");
    if (!obj) obj = p.Objs->FindView("V");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(Deps(obj), c.Expected);
}

// Some orders need a second look. In SubqueryInSelectList the inner select names ORDERS before the
// outer FROM names ITEMS, yet the inner columns follow both tables, so they wait for the outer
// FROM. In CorrelatedSubqueryResolvesOutwards ORDERS has no QTY, so the name is found one level
// out, as ITEMS.QTY. In DerivedTable D.N gives no link, only the NAME behind it. IX_NONE in
// PlanIndices does not exist and is left out without an error. E_BAD is used twice, raised and
// handled, but listed once.
INSTANTIATE_TEST_SUITE_P(
    Forms, ExLinks,
    ::testing::Values(
        LinkCase{"JoinWithAliases",
                 "CREATE VIEW V AS SELECT O.AMOUNT, I.NAME FROM ORDERS O\n"
                 "  LEFT OUTER JOIN ITEMS I ON I.ID = O.ITEM_ID;\n",
                 {"ORDERS", "ITEMS", "ORDERS.AMOUNT", "ITEMS.NAME", "ITEMS.ID", "ORDERS.ITEM_ID"}},
        LinkCase{"PlainNameFindsFirstTableWithColumn",
                 "CREATE VIEW V AS SELECT AMOUNT, PRICE FROM ORDERS, ITEMS;\n",
                 {"ORDERS", "ITEMS", "ORDERS.AMOUNT", "ITEMS.PRICE"}},
        LinkCase{"StarLinksEveryTableOfTheLevel",
                 "CREATE VIEW V AS SELECT * FROM ORDERS, ITEMS;\n",
                 {"ORDERS", "ITEMS"}},
        LinkCase{"CorrelatedSubqueryResolvesOutwards",
                 "CREATE VIEW V AS SELECT I.ID FROM ITEMS I\n"
                 "  WHERE EXISTS (SELECT 1 FROM ORDERS WHERE ITEM_ID = I.ID AND QTY > 0);\n",
                 {"ITEMS", "ITEMS.ID", "ORDERS", "ORDERS.ITEM_ID", "ITEMS.QTY"}},
        LinkCase{
            "SubqueryInSelectList",
            "CREATE VIEW V AS SELECT (SELECT SUM(AMOUNT) FROM ORDERS O WHERE O.ITEM_ID = I.ID)\n"
            "  FROM ITEMS I;\n",
            {"ORDERS", "ITEMS", "ORDERS.AMOUNT", "ORDERS.ITEM_ID", "ITEMS.ID"}},
        LinkCase{"DerivedTable",
                 "CREATE VIEW V AS SELECT D.N FROM (SELECT NAME N FROM ITEMS) D;\n",
                 {"ITEMS", "ITEMS.NAME"}},
        LinkCase{"PlanIndices",
                 "CREATE VIEW V AS SELECT ID FROM ITEMS PLAN (ITEMS INDEX (IX_ITEMS, IX_NONE));\n",
                 {"ITEMS", "ITEMS.ID", "IX_ITEMS"}},
        LinkCase{"ProcedureInFrom", "CREATE VIEW V AS SELECT * FROM NOTHING;\n", {"NOTHING"}},
        LinkCase{
            "ExternalFunctionAndCaseAndCast",
            "CREATE VIEW V AS SELECT CASE WHEN STRLEN(NAME) > 3 THEN CAST(QTY AS VARCHAR(10))\n"
            "  ELSE COALESCE(NAME, '') END FROM ITEMS;\n",
            {"STRLEN", "ITEMS", "ITEMS.NAME", "ITEMS.QTY"}},
        LinkCase{"InsertUpdateDeleteTargets",
                 "CREATE PROCEDURE P AS BEGIN\n"
                 "  INSERT INTO ORDERS (ID, AMOUNT) VALUES (1, 2);\n"
                 "  UPDATE ITEMS SET QTY = QTY - 1 WHERE ID = 1;\n"
                 "  DELETE FROM ORDERS WHERE AMOUNT = 0;\n"
                 "END;\n",
                 {"ORDERS", "ORDERS.ID", "ORDERS.AMOUNT", "ITEMS", "ITEMS.QTY", "ITEMS.ID"}},
        LinkCase{"ExecuteExceptionSetGeneratorStatistics",
                 "CREATE PROCEDURE P AS BEGIN\n"
                 "  EXECUTE PROCEDURE NOTHING;\n"
                 "  SET GENERATOR G_ID TO 5;\n"
                 "  SET STATISTICS INDEX IX_ITEMS;\n"
                 "  EXCEPTION E_BAD;\n"
                 "  WHEN EXCEPTION E_BAD DO EXIT;\n"
                 "END;\n",
                 {"NOTHING", "G_ID", "IX_ITEMS", "E_BAD"}},
        LinkCase{"PlainNameOutsideSelectMayBeGenerator",
                 "CREATE PROCEDURE P RETURNS (R INTEGER) AS DECLARE VARIABLE G_ID INTEGER;\n"
                 "BEGIN R = G_ID; R = NEXT VALUE FOR G_ID; END;\n",
                 {"G_ID"}},
        LinkCase{"MergeSetColumns",
                 "CREATE PROCEDURE P AS BEGIN\n"
                 "  MERGE INTO ITEMS I USING ORDERS O ON I.ID = O.ITEM_ID\n"
                 "  WHEN MATCHED THEN UPDATE SET QTY = O.AMOUNT\n"
                 "  WHEN NOT MATCHED THEN INSERT (ID) VALUES (O.ITEM_ID);\n"
                 "END;\n",
                 {"ITEMS", "ORDERS", "ITEMS.ID", "ORDERS.ITEM_ID", "ITEMS.QTY", "ORDERS.AMOUNT"}},
        LinkCase{"RecursiveCallIsNoDependency",
                 "CREATE PROCEDURE P AS BEGIN EXECUTE PROCEDURE P; END;\n",
                 {}}),
    [](const ::testing::TestParamInfo<LinkCase>& i) { return std::string(i.param.Name); });

TEST(ExDepend, ColumnsNamedLikeKeywordsAfterAQualifier) {
    // Dialect 3 makes the double quotes delimit names; in dialect 1 they would enclose strings.
    // The trigger then uses the same names without quotes, where only the qualifier in front tells
    // them from keywords.
    ExParsed p("SET SQL DIALECT 3;\n"
               "CREATE TABLE T (ID INTEGER, \"POSITION\" INTEGER, \"VALUE\" INTEGER);\n"
               "CREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN\n"
               "  NEW.POSITION = OLD.VALUE;\n"
               "  UPDATE T X SET X.VALUE = 1 WHERE X.POSITION = 2;\n"
               "END;\n");
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    // The UPDATE reaches the same two columns through the alias X, so it adds nothing to the links
    // made by NEW. and OLD.
    EXPECT_EQ(Deps(p.Objs->FindTrigger("TR")), (Strings{"T", "T.POSITION", "T.VALUE"}));
}

TEST(ExDepend, RecordsCarryLineAndColumnOfTheReference) {
    ExParsed p(std::string(kSchema) + "CREATE VIEW V AS\nSELECT PRICE\nFROM ITEMS;\n");
    const TViwData* v = p.Objs->FindView("V");
    ASSERT_NE(v, nullptr);
    // The two are ITEMS and ITEMS.PRICE, with the column last, although PRICE comes first in the
    // script.
    ASSERT_EQ(v->DependsOn.Count(), 2u);
    const TDependObj* price = v->DependsOn.Last();
    EXPECT_EQ(price->Line, 10);
    EXPECT_GT(price->Column, 0);
}

} // namespace
} // namespace engine::extest
