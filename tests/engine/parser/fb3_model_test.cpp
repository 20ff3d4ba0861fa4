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
