/*
 * Tests of the SQL text that model objects produce for names, indexes and constraints. Names pass
 * through the quoting rule, which depends on server type, version and dialect, and the result
 * shows up inside the larger statements. Small builders create indexes and constraints that are
 * not filed, and the tests compare complete texts, line breaks included. The last test covers the
 * key text that stands in for a missing constraint name.
 */
#include "engine/model/dbcModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace engine;

// Quotes appear in the rows with server type 1 and dialect 3, when the shape of the name or a
// reserved word calls for them. The same names stay bare under dialect 1 or on another server
// type. BIGINT shows the effect of the version: bare on st_InterBase_6x, quoted on st_FireBird_15.
TEST(Quoting, ByDialectVersionAndServerType) {
    struct Case {
        std::string name;
        std::uint8_t serverType;
        TIBSQLServerVersionType version;
        int dialect;
        std::string expected;
    } cases[] = {
        {"CUSTOMER", 1, st_FireBird_15, 3, "CUSTOMER"},
        {"Customer", 1, st_FireBird_15, 3, "\"Customer\""},
        {"Customer", 1, st_FireBird_15, 1, "Customer"},
        {"1ST", 1, st_FireBird_15, 3, "\"1ST\""},
        {"MY TABLE", 1, st_FireBird_15, 3, "\"MY TABLE\""},
        {"A$B_1", 1, st_FireBird_15, 3, "A$B_1"},
        {"SELECT", 1, st_FireBird_15, 3, "\"SELECT\""},
        {"SELECT", 1, st_FireBird_15, 1, "SELECT"},
        {"ROLE", 1, st_FireBird_15, 3, "\"ROLE\""},
        {"BIGINT", 1, st_InterBase_6x, 3, "BIGINT"},
        {"BIGINT", 1, st_FireBird_15, 3, "\"BIGINT\""},
        {"Customer", stMSSQLServer, st_FireBird_15, 3, "Customer"},
    };
    for (const auto& c : cases) {
        // Each row is checked twice: through the free function with explicit arguments, then
        // through an object that reads the same settings from its structure.
        EXPECT_EQ(QuoteIdentifier(c.name, c.serverType, c.version, c.dialect), c.expected)
            << c.name << " dialect " << c.dialect;
        TObjs objs;
        objs.SetServerType(c.serverType);
        objs.IBServerOptions.SQLServerVersion = c.version;
        objs.IBServerOptions.SQLDialect = static_cast<TIBSQLDialectType>(c.dialect);
        TDbObj obj(&objs);
        obj.SetName(c.name);
        EXPECT_EQ(obj.QuotedName(), c.expected) << c.name;
    }
    // Without a structure there are no settings to read, so the name comes back unquoted and the
    // server type is 0.
    TDbObj loose(nullptr);
    EXPECT_EQ(loose.QuoteName("Customer"), "Customer");
    EXPECT_EQ(loose.GetServerType(), 0);
}

namespace {

std::unique_ptr<TIdxData> Index(TObjs& objs, const std::string& name, const std::string& table,
                                std::initializer_list<const char*> columns) {
    auto idx = std::make_unique<TIdxData>(&objs);
    idx->SetName(name);
    // The table is given by name alone and is never filed in the structure; the text needs no more
    // than the name.
    idx->TableName = table;
    for (const char* c : columns)
        idx->Columns.AddName(c, &objs);
    return idx;
}

} // namespace

TEST(IndexText, Forms) {
    TObjs objs;
    auto plain = Index(objs, "IX_A", "T", {"A"});
    EXPECT_EQ(plain->GetCreateSQL(), "CREATE INDEX IX_A ON T(A)");

    auto ud = Index(objs, "IX_UD", "ORDERS", {"CUST_ID", "Day"});
    ud->Unique = true;
    ud->Descending = true;
    EXPECT_EQ(ud->GetCreateSQL(), "CREATE UNIQUE DESC INDEX IX_UD ON ORDERS(CUST_ID, \"Day\")");
    // Switching the index off must leave the create text as it was.
    ud->Active = false;
    EXPECT_EQ(ud->GetCreateSQL(), "CREATE UNIQUE DESC INDEX IX_UD ON ORDERS(CUST_ID, \"Day\")");

    auto computed = Index(objs, "IX_C", "T", {});
    // The source brings its own parentheses, so the text adds none after COMPUTED BY. The index
    // has no columns, and no column list is written.
    computed->SetSource("(UPPER(NAME))");
    EXPECT_EQ(computed->GetCreateSQL(), "CREATE INDEX IX_C ON T COMPUTED BY(UPPER(NAME))");

    auto marked = Index(objs, "IX_M", "T", {"A", "B"});
    // Marks the second column, B. The order then follows that column's name, whereas Descending
    // above puts DESC before INDEX for the whole index.
    marked->Columns[1]->SortOrder = soDescending;
    EXPECT_EQ(marked->GetCreateSQL(), "CREATE INDEX IX_M ON T(A, B DESC)");
}

namespace {

std::unique_ptr<TCtrData> Constraint(TObjs& objs, const std::string& name, std::uint8_t type,
                                     const std::string& table,
                                     std::initializer_list<const char*> columns) {
    auto c = std::make_unique<TCtrData>(&objs);
    c->SetName(name);
    // Also sets the constraint's Kind, which assigning the type field directly would not do.
    c->SetConstraintType(type);
    c->SetTableName(table);
    for (const char* col : columns)
        c->Columns.AddName(col, &objs);
    return c;
}

} // namespace

TEST(ConstraintText, Forms) {
    TObjs objs;
    auto fk = Constraint(objs, "FK_ORDERS_CUST", ctForeignKey, "ORDERS", {"CUST_ID"});
    fk->SetRefTableName("CUSTOMERS");
    // The referenced columns are optional: with ID the text ends in CUSTOMERS (ID), while the rule
    // cases below add none and get no parentheses.
    fk->RefColumns.AddName("ID", &objs);
    fk->DeleteRule = crCascade;
    EXPECT_EQ(fk->GetCreateSQL(), "ALTER TABLE ORDERS ADD CONSTRAINT FK_ORDERS_CUST FOREIGN KEY "
                                  "(CUST_ID) REFERENCES CUSTOMERS (ID) ON DELETE CASCADE");

    // The update rule is written before the delete rule. crNone leaves its clause out, while
    // crRestrict is spelled out.
    struct Rule {
        std::uint8_t update, del;
        const char* text;
    } rules[] = {
        {crNone, crNone, ""},
        {crRestrict, crNone, " ON UPDATE RESTRICT"},
        {crSetDefault, crSetNull, " ON UPDATE SET DEFAULT ON DELETE SET NULL"},
        {crCascade, crCascade, " ON UPDATE CASCADE ON DELETE CASCADE"},
    };
    for (const auto& r : rules) {
        auto c = Constraint(objs, "", ctForeignKey, "T", {"A", "B"});
        c->SetRefTableName("R");
        c->UpdateRule = r.update;
        c->DeleteRule = r.del;
        // GetConstraintText is the part after ADD. With an empty name the CONSTRAINT word is
        // dropped too, so the text starts at FOREIGN KEY.
        EXPECT_EQ(c->GetConstraintText(), std::string("FOREIGN KEY (A, B) REFERENCES R") + r.text);
    }

    auto pk = Constraint(objs, "PK_T", ctPrimaryKey, "T", {"ID"});
    // An index name appends a USING clause on a new line that starts with a carriage return and
    // line feed, so comparisons must include both characters.
    pk->IndexName = "IX_PK";
    pk->DescIndex = true;
    EXPECT_EQ(pk->GetCreateSQL(),
              "ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID)\r\nUSING DESC INDEX IX_PK");
    pk->DescIndex = false;
    EXPECT_EQ(pk->GetUsingText(), "\r\nUSING INDEX IX_PK");

    auto uq = Constraint(objs, "", ctUnique, "order", {"a"});
    EXPECT_EQ(uq->GetCreateSQL(), "ALTER TABLE \"order\" ADD UNIQUE (\"a\")");

    auto ck = Constraint(objs, "CK_T", ctCheck, "T", {});
    // As with a computed index, the parentheses come from the source and not from the text
    // builder.
    ck->SetSource("(A > 0)");
    EXPECT_EQ(ck->GetConstraintText(), "CONSTRAINT CK_T CHECK(A > 0)");
}

// A new constraint already has the type ctForeignKey but the general kind okConstraint; the setter
// is what derives the specific kind. Default and not-null constraints share 119 and map to no
// statement object type.
TEST(ConstraintText, KindFollowsType) {
    TObjs objs;
    TCtrData c(&objs);
    EXPECT_EQ(c.ConstraintType, ctForeignKey);
    EXPECT_EQ(c.Kind, okConstraint);
    struct Case {
        std::uint8_t type;
        std::int32_t kind;
        TStmtObjType objType;
    } cases[] = {{ctPrimaryKey, 113, sotPrimaryKey}, {ctUnique, 115, sotUnique},
                 {ctForeignKey, 114, sotForeignKey}, {ctCheck, 116, sotCheck},
                 {ctDefault, 119, sotNone},          {ctNotNull, 119, sotNone},
                 {ctReference, 122, sotNone}};
    for (const auto& k : cases) {
        // The same object is used for every row, so each call must replace the kind left by the
        // previous one.
        c.SetConstraintType(k.type);
        EXPECT_EQ(c.Kind, k.kind) << int(k.type);
        EXPECT_EQ(ObjectTypeOf(&c), k.objType) << int(k.type);
    }
}

TEST(ConstraintText, UnnamedConstraintsAreKeyedByDialectOneText) {
    TObjs objs; // dialect 3: lower-case names are quoted in the log text
    auto a = Constraint(objs, "", ctUnique, "order", {"a"});
    // The key is built with the dialect switched to 1 for the moment, so order stays unquoted here
    // although the create text quotes it.
    EXPECT_EQ(a->GetKeyName(), "ALTER TABLE order ADD UNIQUE (a)");
    EXPECT_EQ(objs.IBServerOptions.SQLDialect, 3); // restored
    EXPECT_EQ(a->GetCreateSQL(), "ALTER TABLE \"order\" ADD UNIQUE (\"a\")");
    TCtrData* filed = objs.AddObject(std::move(a));
    ASSERT_NE(filed, nullptr);
    // An identical unnamed constraint shares the key and is not filed.
    EXPECT_EQ(objs.AddObject(Constraint(objs, "", ctUnique, "order", {"a"})), nullptr);
    // Lookup of an unnamed constraint takes the complete key text, unquoted names included.
    EXPECT_EQ(objs.FindConstraint("ALTER TABLE order ADD UNIQUE (a)"), filed);
    // A named one is keyed by its name.
    auto named = Constraint(objs, "uq_x", ctUnique, "order", {"a"});
    EXPECT_EQ(named->GetKeyName(), "uq_x");
}
