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
         {"GRANT USAGE ON EXCEPTION X TO PUBLIC",
          "GRANT USAGE ON SEQUENCE X TO R WITH GRANT OPTION", "GRANT USAGE ON SEQUENCE X TO U"}},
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

TEST(Fb3Model, UsersAreObjects) {
    const char* script = "CREATE USER ANNA PASSWORD 'Secret#1' FIRSTNAME 'Anna';\n"
                         "ALTER USER BORIS SET PASSWORD 'Secret#2' ACTIVE;\n"
                         "CREATE OR ALTER USER ANNA PASSWORD 'Secret#3';\n"
                         "ALTER CURRENT USER SET PASSWORD 'Secret#4';\n"
                         "CREATE ROLE ANNA; DROP USER CYRIL;\n"
                         "GRANT SELECT ON T TO ANNA;";
    ExParsed p(script, st_FireBird_3x);
    EXPECT_EQ(p.Errors(), std::vector<std::string>{});
    EXPECT_EQ(p.Records(), (std::vector<Rec>{{sqlDDL, "ANNA", saCreate, sotUser, ""},
                                             {sqlDDL, "BORIS", saAlter, sotUser, ""},
                                             {sqlDDL, "ANNA", saAlter, sotUser, ""},
                                             {sqlDDL, "CURRENT USER", saAlter, sotUser, ""},
                                             {sqlDDL, "ANNA", saCreate, sotRole, ""},
                                             {sqlDDL, "CYRIL", saDrop, sotUser, ""},
                                             {sqlDDL, "T", saCreate, sotGrant, ""}}));
    // A user and a role may share a name; each is an object of its own.
    for (const char* name : {"ANNA", "BORIS"}) {
        const TRolData* user = p.Objs->FindUser(name);
        ASSERT_NE(user, nullptr) << name;
        EXPECT_EQ(user->RoleKind, rkUser);
        EXPECT_EQ(ObjectTypeOf(user), sotUser);
        EXPECT_EQ(user->Description, "");
    }
    EXPECT_EQ(ObjectTypeOf(p.Objs->FindRole("ANNA")), sotRole);
    EXPECT_EQ(p.Objs->FindUser("CYRIL"), nullptr);
    EXPECT_EQ(p.Objs->FindUser("CURRENT USER"), nullptr);
    EXPECT_EQ(p.Objs->Roles.Count(), 3u);
    // Without a grantee kind the grant still goes to the role of that name.
    EXPECT_EQ(p.Objs->Grants.begin()->GranteeType, gtRole);
    // No password reaches the structure, a message or a record's description.
    for (const TRolData* r : p.Objs->Roles) {
        EXPECT_EQ(r->Name.find("Secret"), std::string::npos);
        EXPECT_EQ(r->Description.str().find("Secret"), std::string::npos);
    }
    for (const auto& s : p.Statements)
        EXPECT_EQ(s->Description.find("Secret"), std::string::npos);
    // The older level files the users of CREATE USER; the Firebird 3 forms
    // (ACTIVE, CREATE OR ALTER USER, ALTER CURRENT USER) are errors there.
    ExParsed old(script, st_FireBird_2x);
    EXPECT_NE(old.Objs->FindUser("ANNA"), nullptr);
    EXPECT_EQ(old.Objs->FindUser("BORIS"), nullptr);
    EXPECT_EQ(old.Errors().size(), 3u);
}

TEST(Fb3Model, AlterDomainToRenamesIt) {
    // As the server does (isql-fb): the columns and the view follow the new
    // name; a name another domain has, or a domain procedure parameters use,
    // is refused and the model stays as it was.
    ExParsed p("CREATE DOMAIN D_OLD AS INTEGER DEFAULT 1;\n"
               "CREATE TABLE T (A D_OLD, B INTEGER); CREATE VIEW V AS SELECT A FROM T;\n"
               "ALTER DOMAIN D_OLD TO D_NEW SET DEFAULT 2;\n"
               "CREATE DOMAIN D_TAKEN AS INTEGER; ALTER DOMAIN D_NEW TO D_TAKEN;\n"
               "CREATE DOMAIN D_PARAM AS INTEGER;\n"
               "CREATE PROCEDURE P (X D_PARAM) AS BEGIN END; ALTER DOMAIN D_PARAM TO D_P2;",
               st_FireBird_3x);
    EXPECT_EQ(p.Errors(), std::vector<std::string>{});
    EXPECT_EQ(p.Objs->FindDomain("D_OLD"), nullptr);
    const TDmnData* d = p.Objs->FindDomain("D_NEW");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Name, "D_NEW");
    EXPECT_EQ(d->TypeItem->DefaultValue, "2");
    const TTblData* t = p.Objs->FindTable("T");
    EXPECT_EQ(t->FindField("A")->DomainName, "D_NEW");
    EXPECT_EQ(Deps(t->FindField("A")), std::vector<std::string>{"D_NEW"});
    EXPECT_EQ(Deps(p.Objs->FindView("V")), (std::vector<std::string>{"T", "T.A", "D_NEW"}));
    EXPECT_NE(p.Objs->FindDomain("D_TAKEN"), d);
    EXPECT_NE(p.Objs->FindDomain("D_PARAM"), nullptr);
    EXPECT_EQ(p.Objs->FindDomain("D_P2"), nullptr);
    // The older level reads ALTER DOMAIN by skipping it: nothing is renamed.
    ExParsed old("CREATE DOMAIN D_OLD AS INTEGER; ALTER DOMAIN D_OLD TO D_NEW;");
    EXPECT_NE(old.Objs->FindDomain("D_OLD"), nullptr);
    EXPECT_EQ(old.Objs->FindDomain("D_NEW"), nullptr);
}
