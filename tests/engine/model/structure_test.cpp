/*
 * Tests of the TObjs structure, which owns schema objects in one sorted collection per family and
 * finds them by name. An object is created, named and then handed to AddObject, which returns a
 * pointer to the filed object or null when it was refused. The tests cover how the server type
 * decides whether case matters, what happens to refused objects, and how Clear and destruction
 * release everything. Subclasses that count their own destruction make ownership visible.
 */
#include "engine/model/dbcModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace engine;

namespace {

// Returns an object that is named but not yet filed. The name has to be set before AddObject,
// since the object is filed under a key made from it.
template <class T> std::unique_ptr<T> Make(TObjs& objs, const std::string& name) {
    auto obj = std::make_unique<T>(&objs);
    obj->SetName(name);
    return obj;
}

// A table that counts its destructions.
struct CountedTable : TTblData {
    // The counter belongs to the test and must be declared so that it outlives the structure
    // holding the table.
    CountedTable(TObjs* objs, int& destroyed) : TTblData(objs), Destroyed(destroyed) {}
    ~CountedTable() override { ++Destroyed; }
    int& Destroyed;
};

// A domain that counts its destructions and notes how many objects still
// referenced it when it went.
struct CountedDomain : TDmnData {
    CountedDomain(TObjs* objs, int& destroyed, std::size_t& usedByLeft)
        : TDmnData(objs), Destroyed(destroyed), UsedByLeft(usedByLeft) {}
    ~CountedDomain() override {
        ++Destroyed;
        // UsedBy can still be read here because the members of a base class are destroyed after
        // the body of the derived destructor.
        UsedByLeft = UsedBy.Count();
    }
    int& Destroyed;
    std::size_t& UsedByLeft;
};

} // namespace

// Where case matters, ORDERS and Orders are two tables and the lookup finds the second. Where it
// does not, the second is refused as a duplicate, AddObject returns null, and the lookup finds the
// first.
TEST(Structure, NameCaseFollowsServerType) {
    struct Case {
        std::uint8_t serverType;
        std::size_t tables;  // after filing ORDERS and Orders
        bool findsOtherCase; // FindTable("Orders") finds the first one
    } cases[] = {
        {stIBServer, 2, false},   {stASAServer, 1, true}, {stMySQLServer, 2, false},
        {stMSSQLServer, 1, true}, {stASEServer, 1, true},
    };
    for (const auto& c : cases) {
        TObjs objs;
        objs.SetServerType(c.serverType);
        TTblData* first = objs.AddObject(Make<TTblData>(objs, "ORDERS"));
        TTblData* second = objs.AddObject(Make<TTblData>(objs, "Orders"));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(second != nullptr, c.tables == 2) << int(c.serverType);
        EXPECT_EQ(objs.Tables.Count(), c.tables) << int(c.serverType);
        TTblData* found = objs.FindTable("Orders");
        EXPECT_EQ(found == first, c.findsOtherCase) << int(c.serverType);
    }
}

TEST(Structure, SwitchingServerTypeResortsFiledObjects) {
    TObjs objs;
    objs.AddObject(Make<TTblData>(objs, "b"));
    objs.AddObject(Make<TTblData>(objs, "A"));
    // The tables were filed under the previous rule, so the switch has to rearrange what is
    // already there; the lookups below use the opposite case to prove it.
    objs.SetServerType(stMSSQLServer);
    EXPECT_NE(objs.FindTable("B"), nullptr);
    EXPECT_NE(objs.FindTable("a"), nullptr);
    std::string order;
    for (TTblData* t : objs.Tables)
        order += t->Name;
    // The tables were filed as b, then A, so this shows that iteration follows the sorted keys and
    // not the order of filing.
    EXPECT_EQ(order, "Ab");
}

// The second domain has the same key, so the call returns null and the first one remains
// reachable.
TEST(Structure, DuplicateKeyKeepsFirst) {
    TObjs objs;
    TDmnData* first = objs.AddObject(Make<TDmnData>(objs, "D_ID"));
    auto second = Make<TDmnData>(objs, "D_ID");
    EXPECT_EQ(objs.AddObject(std::move(second)), nullptr);
    EXPECT_EQ(objs.Domains.Count(), 1u);
    EXPECT_EQ(objs.FindDomain("D_ID"), first);
}

// Eleven objects share the name X without clashing, because names have to be unique within a
// family and not across families.
TEST(Structure, EveryFamilyHasItsCollectionAndLookup) {
    TObjs objs;
    auto* d = objs.AddObject(Make<TDmnData>(objs, "X"));
    auto* f = objs.AddObject(Make<TUdfData>(objs, "X"));
    auto* tr = objs.AddObject(Make<TTrgData>(objs, "X"));
    auto* p = objs.AddObject(Make<TPrcData>(objs, "X"));
    auto* t = objs.AddObject(Make<TTblData>(objs, "X"));
    auto* e = objs.AddObject(Make<TExcData>(objs, "X"));
    auto* g = objs.AddObject(Make<TGnrData>(objs, "X"));
    auto* i = objs.AddObject(Make<TIdxData>(objs, "X"));
    auto* v = objs.AddObject(Make<TViwData>(objs, "X"));
    auto* r = objs.AddObject(Make<TRolData>(objs, "X"));
    auto* c = objs.AddObject(Make<TCtrData>(objs, "X"));
    EXPECT_EQ(objs.FindDomain("X"), d);
    EXPECT_EQ(objs.FindFunction("X"), f);
    EXPECT_EQ(objs.FindTrigger("X"), tr);
    EXPECT_EQ(objs.FindProcedure("X"), p);
    EXPECT_EQ(objs.FindTable("X"), t);
    EXPECT_EQ(objs.FindException("X"), e);
    EXPECT_EQ(objs.FindGenerator("X"), g);
    EXPECT_EQ(objs.FindIndex("X"), i);
    EXPECT_EQ(objs.FindView("X"), v);
    EXPECT_EQ(objs.FindRole("X"), r);
    // The key of a role is not its bare name but carries a prefix, which matters to code that
    // reads keys while iterating.
    EXPECT_EQ(objs.Roles.begin().Key(), "Role: X");
    EXPECT_EQ(objs.FindConstraint("X"), c);
    EXPECT_EQ(objs.FindTable("Y"), nullptr);
}

// Logins and roles share the class TRolData and differ in RoleKind. A login named ADMIN must
// neither be returned by FindRole nor hinder a role of the same name.
TEST(Structure, FindRoleTakesOnlyRoles) {
    TObjs objs;
    auto login = Make<TRolData>(objs, "ADMIN");
    login->RoleKind = rkLogin;
    objs.AddObject(std::move(login));
    EXPECT_EQ(objs.FindRole("ADMIN"), nullptr);
    auto* role = objs.AddObject(Make<TRolData>(objs, "ADMIN"));
    EXPECT_EQ(objs.FindRole("ADMIN"), role);
}

// A is both an input and an output, and the input wins. B exists as an output alone and is found
// there. An unknown parameter or procedure gives null.
TEST(Structure, FindProcParamLooksAtInputsFirst) {
    TObjs objs;
    auto proc = Make<TPrcData>(objs, "P");
    TFldData* inA = proc->InParams.AddName("A", &objs);
    TFldData* outA = proc->OutParams.AddName("A", &objs);
    TFldData* outB = proc->OutParams.AddName("B", &objs);
    objs.AddObject(std::move(proc));
    EXPECT_EQ(objs.FindProcParam("P", "A"), inA);
    EXPECT_NE(objs.FindProcParam("P", "A"), outA);
    EXPECT_EQ(objs.FindProcParam("P", "B"), outB);
    EXPECT_EQ(objs.FindProcParam("P", "C"), nullptr);
    EXPECT_EQ(objs.FindProcParam("NOPROC", "A"), nullptr);
}

TEST(Structure, FindTableAndViewFields) {
    TObjs objs;
    auto table = Make<TTblData>(objs, "T");
    TFldData* id = table->Fields.AddName("ID", &objs);
    objs.AddObject(std::move(table));
    auto view = Make<TViwData>(objs, "V");
    TFldData* vid = view->Columns.AddName("VID", &objs);
    objs.AddObject(std::move(view));
    EXPECT_EQ(objs.FindTableField("T", "ID"), id);
    EXPECT_EQ(objs.FindTableField("T", "id"), nullptr);
    EXPECT_EQ(objs.FindViewField("V", "VID"), vid);
    // The view lookup must not fall back to tables, although table T does have a field ID.
    EXPECT_EQ(objs.FindViewField("T", "ID"), nullptr);
}

TEST(Structure, ObjectsOfOtherClassesAreNotFiled) {
    TObjs objs;
    // A null pointer is accepted and answered with null, just like an object whose class has no
    // collection.
    EXPECT_EQ(objs.AddObject(std::unique_ptr<TDbObj>()), nullptr);
    EXPECT_EQ(objs.AddObject(Make<TFldData>(objs, "C")), nullptr);
    EXPECT_EQ(objs.AddObject(Make<TDbObj>(objs, "O")), nullptr);
    EXPECT_TRUE(objs.Tables.Empty());
}

TEST(Structure, ClearDestroysEverythingAndResetsDatabaseOptions) {
    // Declared before objs, so the counter still exists when the structure is destroyed.
    int destroyed = 0;
    TObjs objs;
    objs.IBServerOptions.DatabaseOptions().PageSize = 8192;
    objs.IBServerOptions.SQLDialect = 1;
    for (const char* name : {"A", "B", "C"}) {
        auto t = std::make_unique<CountedTable>(&objs, destroyed);
        t->SetName(name);
        objs.AddObject(std::move(t));
    }
    // A rejected object kept alive is destroyed by Clear as well.
    auto kept = std::make_unique<CountedTable>(&objs, destroyed);
    kept->SetName("A");
    // Taken before the move, because AddObject returns null for a refused object and so gives no
    // other way to reach it.
    CountedTable* keptRaw = kept.get();
    // With false as the second argument the structure takes over the refused object instead of
    // freeing it, so keptRaw stays valid until Clear.
    EXPECT_EQ(objs.AddObject(std::move(kept), false), nullptr);
    EXPECT_EQ(keptRaw->Name, "A"); // still alive
    objs.AddObject(Make<TDmnData>(objs, "D"));

    objs.Clear();
    // Three filed tables plus the refused one.
    EXPECT_EQ(destroyed, 4);
    EXPECT_TRUE(objs.Tables.Empty());
    EXPECT_TRUE(objs.Domains.Empty());
    EXPECT_EQ(objs.IBServerOptions.DatabaseOptions().PageSize, 0);
    EXPECT_EQ(objs.IBServerOptions.SQLDialect, 1); // only the database options are reset
}

TEST(Structure, RejectedObjectIsFreedAtOnceWhenAsked) {
    int destroyed = 0;
    TObjs objs;
    objs.AddObject(Make<TTblData>(objs, "A"));
    auto dup = std::make_unique<CountedTable>(&objs, destroyed);
    dup->SetName("A");
    // With true the duplicate is gone before the call returns, so the count is already 1 while the
    // structure is still alive.
    EXPECT_EQ(objs.AddObject(std::move(dup), true), nullptr);
    EXPECT_EQ(destroyed, 1);
}

TEST(Structure, DestroysObjectsLinkedAcrossCollections) {
    // Domains are destroyed after tables: the domain's records of the table
    // and its column are gone by then, and each object goes once (the
    // sanitizer build checks the memory as well).
    int tablesDestroyed = 0;
    int domainsDestroyed = 0;
    // Starts at a value the test does not expect, so the final 0 must have been written by the
    // domain's destructor.
    std::size_t usedByLeft = 99;
    // Held by pointer so that the test can destroy the structure at a chosen moment and then read
    // the counters.
    auto objs = std::make_unique<TObjs>();
    auto domain = std::make_unique<CountedDomain>(objs.get(), domainsDestroyed, usedByLeft);
    domain->SetName("D");
    auto* d = objs->AddObject(std::move(domain));
    auto table = std::make_unique<CountedTable>(objs.get(), tablesDestroyed);
    table->SetName("T");
    TFldData* col = table->Fields.AddName("C", objs.get());
    auto* t = objs->AddObject(std::move(table));
    // The column and its table are both linked to the domain, which gives the two UsedBy records
    // checked next.
    LinkDependency(objs.get(), col, d, 1, 1);
    LinkDependency(objs.get(), t, d, 1, 1);
    ASSERT_EQ(d->UsedBy.Count(), 2u);
    // From here on d, t and col dangle, so the checks below read just the local counters.
    objs.reset();
    EXPECT_EQ(tablesDestroyed, 1);
    EXPECT_EQ(domainsDestroyed, 1);
    EXPECT_EQ(usedByLeft, 0u);
}
