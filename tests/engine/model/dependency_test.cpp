#include "engine/model/dbcModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace engine;

namespace {

// A small structure: table T (ID, NAME), view V with column VID, domain D,
// procedure P, and a view W that refers to them.
struct Fixture {
    TObjs Objs;
    TTblData* T;
    TFldData* Id;
    TViwData* V;
    TFldData* Vid;
    TDmnData* D;
    TPrcData* P;
    TViwData* W;

    Fixture() {
        auto t = std::make_unique<TTblData>(&Objs);
        t->SetName("T");
        Id = t->Fields.AddName("ID", &Objs);
        t->Fields.AddName("NAME", &Objs);
        T = Objs.AddObject(std::move(t));
        auto v = std::make_unique<TViwData>(&Objs);
        v->SetName("V");
        Vid = v->Columns.AddName("VID", &Objs);
        V = Objs.AddObject(std::move(v));
        auto d = std::make_unique<TDmnData>(&Objs);
        d->SetName("D");
        D = Objs.AddObject(std::move(d));
        auto p = std::make_unique<TPrcData>(&Objs);
        p->SetName("P");
        P = Objs.AddObject(std::move(p));
        auto w = std::make_unique<TViwData>(&Objs);
        w->SetName("W");
        W = Objs.AddObject(std::move(w));
    }
};

} // namespace

TEST(Dependency, ColumnNameResolvesToTheColumn) {
    struct Case {
        const char* target; // "T", "V" or "P"
        const char* field;
        const char* expectObj; // name of the object the record points at; "" = none
    } cases[] = {
        {"T", "ID", "ID"},    // a column the table has: linked to the column
        {"T", "MISSING", ""}, // a column the table lacks: nothing
        {"V", "VID", "VID"},  // a column of the view's column list
        {"V", "OTHER", ""},   //
        {"T", "", "T"},       // the whole table
        {"P", "OUTX", "P"},   // a procedure: the field name is dropped
    };
    for (const auto& c : cases) {
        Fixture f;
        TDbObj* target = c.target == std::string("T")   ? static_cast<TDbObj*>(f.T)
                         : c.target == std::string("V") ? static_cast<TDbObj*>(f.V)
                                                        : static_cast<TDbObj*>(f.P);
        TDependObj* rec = LinkDependency(&f.Objs, f.W, target, 7, 3, c.field);
        if (std::string(c.expectObj).empty()) {
            EXPECT_EQ(rec, nullptr) << c.target << "." << c.field;
            EXPECT_TRUE(f.W->DependsOn.Empty());
            EXPECT_TRUE(target->UsedBy.Empty());
            continue;
        }
        ASSERT_NE(rec, nullptr) << c.target << "." << c.field;
        EXPECT_EQ(rec->Obj->Name, c.expectObj);
        EXPECT_EQ(rec->GetName(), c.expectObj);
        EXPECT_EQ(rec->Kind, rec->Obj->Kind);
        EXPECT_EQ(rec->Line, 7);
        EXPECT_EQ(rec->Column, 3);
        ASSERT_EQ(rec->Obj->UsedBy.Count(), 1u);
        TDependObj* back = rec->Obj->UsedBy.First();
        EXPECT_EQ(back->Obj, f.W);
        EXPECT_EQ(back->GetName(), "W");
        EXPECT_EQ(back->Kind, okView);
    }
}

TEST(Dependency, LinkingTwiceRecordsOnePair) {
    Fixture f;
    EXPECT_NE(LinkDependency(&f.Objs, f.W, f.T, 1, 1, "ID"), nullptr);
    EXPECT_EQ(LinkDependency(&f.Objs, f.W, f.T, 2, 5, "ID"), nullptr);
    EXPECT_EQ(f.W->DependsOn.Count(), 1u);
    EXPECT_EQ(f.Id->UsedBy.Count(), 1u);
    EXPECT_EQ(LinkDependency(&f.Objs, nullptr, f.T, 1, 1), nullptr);
    EXPECT_EQ(LinkDependency(&f.Objs, f.W, nullptr, 1, 1), nullptr);
}

TEST(Dependency, TableToDomainThroughItsOwnColumn) {
    Fixture f;
    // The table is linked to the domain as a whole and its column ID too.
    LinkDependency(&f.Objs, f.T, f.D, 1, 1, "ID");
    ASSERT_EQ(f.D->UsedBy.Count(), 2u);
    std::string users;
    for (TDependObj* r : f.D->UsedBy)
        users += r->GetName() + ",";
    EXPECT_EQ(users, "T,ID,");
    EXPECT_EQ(f.T->DependsOn.Count(), 1u);
    EXPECT_EQ(f.Id->DependsOn.Count(), 1u);
    // A column the table lacks: the table link only.
    Fixture g;
    LinkDependency(&g.Objs, g.T, g.D, 1, 1, "NOPE");
    EXPECT_EQ(g.D->UsedBy.Count(), 1u);
}

TEST(Dependency, DestroyedObjectLeavesNoRecordBehind) {
    Fixture f;
    // A rejected view (duplicate name) that was linked before filing.
    auto dup = std::make_unique<TViwData>(&f.Objs);
    dup->SetName("W");
    LinkDependency(&f.Objs, dup.get(), f.T, 1, 1, "ID");
    LinkDependency(&f.Objs, dup.get(), f.D, 1, 1);
    LinkDependency(&f.Objs, f.P, dup.get(), 1, 1);
    LinkDependency(&f.Objs, dup.get(), dup.get(), 1, 1); // a self reference
    EXPECT_EQ(f.Id->UsedBy.Count(), 1u);
    EXPECT_EQ(f.Objs.AddObject(std::move(dup)), nullptr);
    EXPECT_TRUE(f.Id->UsedBy.Empty());
    EXPECT_TRUE(f.D->UsedBy.Empty());
    EXPECT_TRUE(f.P->DependsOn.Empty());
}

TEST(Dependency, ClearedParametersLeaveNoRecordBehind) {
    Fixture f;
    TFldData* param = f.P->InParams.AddName("X", &f.Objs);
    LinkDependency(&f.Objs, param, f.D, 1, 1);
    LinkDependency(&f.Objs, f.W, param, 1, 1);
    f.P->ClearParams();
    EXPECT_TRUE(f.P->InParams.Empty());
    EXPECT_TRUE(f.D->UsedBy.Empty());
    EXPECT_TRUE(f.W->DependsOn.Empty());
}

TEST(Dependency, LongRecordListsAreFreedWithoutRecursion) {
    // One domain used by very many columns: its UsedBy list is freed record by
    // record, whichever side goes first.
    TObjs objs;
    auto dmn = std::make_unique<TDmnData>(&objs);
    dmn->SetName("D");
    TDmnData* d = objs.AddObject(std::move(dmn));
    auto table = std::make_unique<TTblData>(&objs);
    table->SetName("T");
    for (int i = 0; i < 50000; ++i) {
        LinkDependency(&objs, table->Fields.AddName("C" + std::to_string(i), &objs), d, 1, 1);
    }
    EXPECT_EQ(d->UsedBy.Count(), 50000u);
    objs.AddObject(std::move(table));
    objs.Clear(); // tables go before domains
    auto lone = std::make_unique<TDmnData>(&objs);
    auto user = std::make_unique<TViwData>(&objs);
    for (int i = 0; i < 50000; ++i) {
        LinkDependency(&objs, user->Columns.AddName("C" + std::to_string(i), &objs), lone.get(), 1,
                       1);
    }
    lone.reset(); // the domain goes first: every column loses its record
    EXPECT_TRUE(user->Columns[0]->DependsOn.Empty());
}
