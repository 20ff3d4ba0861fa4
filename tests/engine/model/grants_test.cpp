/*
 * Checks how grant records become GRANT statements and how repeated grants are folded together. A
 * record built from plain fields is rendered by GetCreateSQL, while AddGrant either files it and
 * returns it, or absorbs it into one already filed and returns null. Filed grants sit under a key
 * made from their text without quotes, and that key lags behind after a merge until RekeyGrants
 * runs. The merge tests therefore look at the return value, the count, the statement and the key.
 */
#include "engine/model/dbcModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// The tables below fill this by position, so reordering the fields would change the meaning of
// every initialiser.
struct GrantFields {
    std::uint64_t privileges;
    std::string object;
    std::int32_t objectType;
    std::string grantee;
    std::int32_t granteeType;
    std::int32_t option;
    std::vector<std::string> columns;
};

// Builds a record without filing it; the caller owns it until it is moved into AddGrant or
// AddObject.
std::unique_ptr<TGntData> Grant(TObjs& objs, const GrantFields& s) {
    auto g = std::make_unique<TGntData>(&objs);
    g->Privileges = s.privileges;
    g->ObjectName = s.object;
    g->ObjectType = s.objectType;
    g->Grantee = s.grantee;
    g->GranteeType = s.granteeType;
    g->GrantOption = s.option;
    g->Columns = s.columns;
    return g;
}

constexpr std::uint64_t P(TGntPrivilege p) {
    return PrivilegeBit(p);
}

} // namespace

// Privileges come out in a fixed order, whatever order the bits were combined in, and a column
// list follows the last one. On a procedure only EXECUTE is written, even with the SELECT bit set.
// A role grant has no ON part and says ADMIN OPTION instead of GRANT OPTION. Users are named bare,
// while procedure, trigger and view grantees get their kind in front.
TEST(GrantText, Forms) {
    struct Case {
        GrantFields fields;
        std::string text;
    } cases[] = {
        {{P(gpSelect) | P(gpUpdate), "CUSTOMERS", gtTable, "P_SYNC", gtProcedure, 1, {"NAME"}},
         "GRANT SELECT, UPDATE (NAME) ON CUSTOMERS TO PROCEDURE P_SYNC WITH GRANT OPTION"},
        // GRANT ALL on a table sets exactly the five table privileges.
        {{kTablePrivileges, "T", gtTable, "U", gtUser, 0, {}}, "GRANT ALL ON T TO U"},
        {{P(gpAll), "T", gtUnknown, "U", gtUser, 0, {}}, "GRANT ALL ON T TO U"},
        {{P(gpSelect) | P(gpInsert) | P(gpUpdate) | P(gpDelete), "T", gtView, "U", gtUser, 0, {}},
         "GRANT DELETE, INSERT, SELECT, UPDATE ON T TO U"},
        {{P(gpReferences) | P(gpSelect), "T", gtTable, "V1", gtView, 0, {}},
         "GRANT SELECT, REFERENCES ON T TO VIEW V1"},
        {{P(gpExecute), "P", gtProcedure, "Q", gtProcedure, 0, {}},
         "GRANT EXECUTE ON PROCEDURE P TO PROCEDURE Q"},
        {{P(gpExecute) | P(gpSelect), "P", gtProcedure, "TR", gtTrigger, 0, {}},
         "GRANT EXECUTE ON PROCEDURE P TO TRIGGER TR"},
        {{0, "MANAGER", gtRole, "ANNA", gtUser, 1, {}}, "GRANT MANAGER TO ANNA WITH ADMIN OPTION"},
        {{0, "MANAGER", gtRole, "ANNA", gtUser, 0, {}}, "GRANT MANAGER TO ANNA"},
        {{P(gpSelect), "order", gtTable, "u1", gtUser, 0, {"id", "NAME"}},
         "GRANT SELECT (\"id\", NAME) ON \"order\" TO \"u1\""},
    };
    for (const auto& c : cases) {
        TObjs objs;
        auto g = Grant(objs, c.fields);
        // The quotes around lower-case names in the last case go with dialect 3, which a new TObjs
        // starts with.
        EXPECT_EQ(g->GetCreateSQL(), c.text);
    }
}

TEST(GrantText, RawTextAndKey) {
    TObjs objs;
    auto raw = std::make_unique<TGntData>(&objs);
    // The raw text is the statement as long as the other fields are unset; once object and grantee
    // are filled in, the statement is built from them.
    raw->RawText = "GRANT SOMETHING";
    EXPECT_EQ(raw->GetCreateSQL(), "GRANT SOMETHING");
    raw->ObjectType = gtTable;
    raw->ObjectName = "T";
    raw->Grantee = "U";
    // No privilege was set, so the list is empty and two blanks remain between GRANT and ON.
    EXPECT_EQ(raw->GetCreateSQL(), "GRANT  ON T TO U");

    auto g = Grant(objs, {P(gpSelect), "order", gtTable, "u1", gtUser, 0, {"id"}});
    EXPECT_EQ(g->GetKeyName(), "GRANT SELECT (id) ON order TO u1");
    EXPECT_EQ(objs.IBServerOptions.SQLDialect, 3);
}

TEST(GrantMerge, SameSubjectWithoutColumnsUnitesPrivileges) {
    TObjs objs;
    TGntData* first = objs.AddGrant(Grant(objs, {P(gpSelect), "T", gtTable, "U", gtUser, 0, {}}));
    ASSERT_NE(first, nullptr);
    // Null here means merged, not failed: INSERT joins the SELECT already filed. The next grant
    // repeats SELECT and adds nothing.
    EXPECT_EQ(objs.AddGrant(Grant(objs, {P(gpInsert), "T", gtTable, "U", gtUser, 0, {}})), nullptr);
    EXPECT_EQ(objs.AddGrant(Grant(objs, {P(gpSelect), "T", gtTable, "U", gtUser, 0, {}})), nullptr);
    ASSERT_EQ(objs.Grants.Count(), 1u);
    EXPECT_EQ(first->GetCreateSQL(), "GRANT INSERT, SELECT ON T TO U");
    // The key still holds the text it was filed under until the grants are re-keyed.
    EXPECT_EQ(objs.Grants.begin().Key(), "GRANT SELECT ON T TO U");
    // Needed after merging whenever keys must match the current statements.
    objs.RekeyGrants();
    EXPECT_EQ(objs.Grants.begin().Key(), "GRANT INSERT, SELECT ON T TO U");
    // Merging still works after re-keying.
    EXPECT_EQ(objs.AddGrant(Grant(objs, {P(gpDelete), "T", gtTable, "U", gtUser, 0, {}})), nullptr);
    EXPECT_EQ(first->GetCreateSQL(), "GRANT DELETE, INSERT, SELECT ON T TO U");
}

TEST(GrantMerge, ColumnListsMergeOnlyWithEqualPrivileges) {
    TObjs objs;
    TGntData* upd = objs.AddGrant(Grant(objs, {P(gpUpdate), "T", gtTable, "U", gtUser, 0, {"A"}}));
    ASSERT_NE(upd, nullptr);
    EXPECT_EQ(objs.AddGrant(Grant(objs, {P(gpUpdate), "T", gtTable, "U", gtUser, 0, {"B", "A"}})),
              nullptr);
    // B is appended after A, and the repeated A is dropped.
    EXPECT_EQ(upd->GetCreateSQL(), "GRANT UPDATE (A, B) ON T TO U");

    // Not merged: other privileges, one side without columns, another option,
    // grantee or object.
    const GrantFields separate[] = {
        {P(gpReferences), "T", gtTable, "U", gtUser, 0, {"C"}},
        {P(gpUpdate), "T", gtTable, "U", gtUser, 0, {}},
        {P(gpUpdate), "T", gtTable, "U", gtUser, 1, {"A"}},
        {P(gpUpdate), "T", gtTable, "U2", gtUser, 0, {"A"}},
        {P(gpUpdate), "T2", gtTable, "U", gtUser, 0, {"A"}},
    };
    for (const auto& s : separate)
        EXPECT_NE(objs.AddGrant(Grant(objs, s)), nullptr);
    // The five grants must not merge with each other either, so 1 + 5 gives 6.
    EXPECT_EQ(objs.Grants.Count(), 6u);

    // A later grant without columns merges into the one without columns,
    // not into a column grant.
    EXPECT_EQ(objs.AddGrant(Grant(objs, {P(gpSelect), "T", gtTable, "U", gtUser, 0, {}})), nullptr);
    // SELECT went into the UPDATE grant without columns that the loop filed for T and U, so the
    // count stays at 6.
    EXPECT_EQ(objs.Grants.Count(), 6u);
    EXPECT_EQ(upd->GetCreateSQL(), "GRANT UPDATE (A, B) ON T TO U");
}

TEST(GrantMerge, KeyIgnoresQuotingSoRepeatedGrantsAreRecognised) {
    TObjs objs; // dialect 3
    auto a = Grant(objs, {P(gpSelect), "order", gtTable, "u1", gtUser, 0, {"id"}});
    auto b = Grant(objs, {P(gpInsert), "order", gtTable, "u1", gtUser, 0, {"id"}});
    TGntData* filed = objs.AddGrant(std::move(a));
    ASSERT_NE(filed, nullptr);
    EXPECT_EQ(objs.Grants.begin().Key(), "GRANT SELECT (id) ON order TO u1");
    // Both grants have column lists but different privileges, so this one is filed as a second
    // record. The SELECT after it repeats the first and is absorbed.
    EXPECT_NE(objs.AddGrant(std::move(b)), nullptr);
    EXPECT_EQ(objs.AddGrant(Grant(objs, {P(gpSelect), "order", gtTable, "u1", gtUser, 0, {"id"}})),
              nullptr);
    EXPECT_EQ(objs.Grants.Count(), 2u);
}

TEST(GrantMerge, GrantsFiledThroughAddObjectTakeMerges) {
    TObjs objs;
    // AddObject is the other way to file a grant, and AddGrant must find such a record as a merge
    // target too.
    auto* g = objs.AddObject(Grant(objs, {P(gpSelect), "T", gtTable, "U", gtUser, 0, {}}));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(objs.AddGrant(Grant(objs, {P(gpDelete), "T", gtTable, "U", gtUser, 0, {}})), nullptr);
    EXPECT_EQ(g->GetCreateSQL(), "GRANT DELETE, SELECT ON T TO U");
    objs.Clear();
    // After Clear the same grant is filed as new, which shows that no merge target outlives the
    // records; g must not be used from here on.
    EXPECT_NE(objs.AddGrant(Grant(objs, {P(gpDelete), "T", gtTable, "U", gtUser, 0, {}})), nullptr);
}
