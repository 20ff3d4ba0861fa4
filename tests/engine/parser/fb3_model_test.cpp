// What the Firebird 3 level leaves in the model: comments, grants of USAGE,
// users, and domains renamed by ALTER DOMAIN ... TO.
#include "ExParseHelper.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::extest;

TEST(Fb3Model, CommentTextOfObjectsAndDatabase) {
    struct Case {
        const char* Comment;
        const char* Text; // the record's description and the table's
        std::vector<std::string> Errors;
    };
    const Case cases[] = {
        {"COMMENT ON TABLE T IS 'Orders';", "Orders", {}},
        {"COMMENT ON TABLE T IS NULL;", "", {}},
        {"COMMENT ON TABLE T IS 5;", "", {"Invalid comment text"}},
        {"COMMENT ON DATABASE IS 'Shop';", "Shop", {}},
        {"COMMENT ON DATABASE IS NULL;", "", {}},
        {"COMMENT ON DATABASE IS T;", "", {"Invalid comment text"}},
    };
    for (const Case& c : cases) {
        ExParsed p(std::string("CREATE TABLE T (A INTEGER);\n") + c.Comment, st_FireBird_3x);
        EXPECT_EQ(p.Errors(), c.Errors) << c.Comment;
        ASSERT_EQ(p.Statements.size(), 2u) << c.Comment;
        EXPECT_EQ(p.Statements[1]->Description, c.Text) << c.Comment;
        const bool onTable = std::string(c.Comment).find("TABLE") != std::string::npos;
        EXPECT_EQ(p.Objs->FindTable("T")->Description, onTable ? c.Text : "") << c.Comment;
    }
}

namespace {

// The GRANT texts of the grants filed in the structure, in key order.
std::vector<std::string> GrantTexts(const TObjs& objs) {
    std::vector<std::string> r;
    for (const TGntData* g : objs.Grants)
        r.push_back(g->GetCreateSQL());
    return r;
}

} // namespace

TEST(Fb3Model, UsageGrantsAreRecordsAndMerged) {
    struct Case {
        const char* Script;
        std::vector<Rec> Records;
        std::vector<std::string> Grants;
    };
    const Rec grant{sqlDDL, "X", saCreate, sotGrant, ""};
    const std::vector<Case> cases = {
        {"GRANT USAGE ON EXCEPTION X TO PUBLIC; GRANT USAGE ON SEQUENCE X TO USER U;\n"
         "GRANT USAGE ON GENERATOR X TO ROLE R WITH GRANT OPTION;",
         {grant, grant, grant},
         {"GRANT USAGE ON EXCEPTION X TO PUBLIC", "GRANT USAGE ON SEQUENCE X TO R WITH GRANT OPTION",
          "GRANT USAGE ON SEQUENCE X TO U"}},
        // Firebird 3's server refuses USAGE on these kinds (isql-fb sends
        // the statement and shows the server's error); they are read and
        // sent the same way.
        {"GRANT USAGE ON DOMAIN X TO PUBLIC; GRANT USAGE ON CHARACTER SET X TO PUBLIC;\n"
         "GRANT USAGE ON COLLATION X TO PUBLIC;",
         {grant, grant, grant},
         {"GRANT USAGE ON CHARACTER SET X TO PUBLIC", "GRANT USAGE ON COLLATION X TO PUBLIC",
          "GRANT USAGE ON DOMAIN X TO PUBLIC"}},
        // Objects of different kinds may share a name: their grants stay apart.
        {"GRANT USAGE ON SEQUENCE X TO U; GRANT USAGE ON EXCEPTION X TO U;\n"
         "GRANT EXECUTE ON PROCEDURE X TO U; GRANT EXECUTE ON FUNCTION X TO U;\n"
         "GRANT USAGE ON SEQUENCE X TO U; GRANT USAGE ON DOMAIN X TO U;",
         std::vector<Rec>(6, grant),
         {"GRANT EXECUTE ON FUNCTION X TO U", "GRANT EXECUTE ON PROCEDURE X TO U",
          "GRANT USAGE ON DOMAIN X TO U", "GRANT USAGE ON EXCEPTION X TO U",
          "GRANT USAGE ON SEQUENCE X TO U"}},
    };
    for (const Case& c : cases) {
        ExParsed p(c.Script, st_FireBird_3x);
        EXPECT_EQ(p.Errors(), std::vector<std::string>{}) << c.Script;
        EXPECT_EQ(p.Records(), c.Records) << c.Script;
        EXPECT_EQ(p.Texts().size(), c.Records.size());
        EXPECT_EQ(GrantTexts(*p.Objs), c.Grants) << c.Script;
    }
    // The older level merges as before.
    ExParsed old("GRANT SELECT ON X TO U; GRANT EXECUTE ON PROCEDURE X TO U;", st_FireBird_2x);
    EXPECT_EQ(GrantTexts(*old.Objs), std::vector<std::string>{"GRANT SELECT, EXECUTE ON X TO U"});
}
