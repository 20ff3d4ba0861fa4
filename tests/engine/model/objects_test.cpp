/*
 * Tests of single schema objects: the values they start with, the kind numbers they carry, the
 * setters that keep paired members in step, and what they do when destroyed. Many objects are
 * built with a null structure, which shows they work without one; where a lookup by name is
 * involved, a TObjs is filled first. The last test swaps a global message hook to capture what a
 * table reports while it frees its columns, and puts the hook back before checking.
 */
#include "engine/frame/EngineHooks.h"
#include "engine/model/dbcModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;

// The expected codes fit a sum with two bits per action, taking insert as 1, update as 2 and
// delete as 3. The first action is shifted by 1, the second by 3 and the third by 5; a before
// trigger subtracts 1. Insert, update and delete before give 2 + 16 + 96 - 1 = 113, and after
// gives 114. The last row shows that a fourth action adds nothing.
TEST(Trigger, TypeCodes) {
    struct Case {
        std::uint8_t phase;
        std::vector<std::uint8_t> actions;
        std::int32_t code;
    } cases[] = {
        {tpBefore, {taInsert}, 1},
        {tpAfter, {taInsert}, 2},
        {tpBefore, {taUpdate}, 3},
        {tpAfter, {taUpdate}, 4},
        {tpBefore, {taDelete}, 5},
        {tpAfter, {taDelete}, 6},
        {tpBefore, {taInsert, taUpdate}, 17},
        {tpBefore, {taInsert, taUpdate, taDelete}, 113},
        {tpAfter, {taInsert, taUpdate, taDelete}, 114},
        {tpAfter, {taInsert, taUpdate, taDelete, taInsert}, 114},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TTrgData::TriggerTypeCode(c.phase, c.actions), c.code) << c.code;
    }
}

// The name SAME belongs to a view filed first and to a table filed later, so the order of filing
// must not decide which one the trigger gets.
TEST(Trigger, SetTableNamePrefersTables) {
    TObjs objs;
    auto view = std::make_unique<TViwData>(&objs);
    view->SetName("SAME");
    // The unique_ptr is given away here, so the returned pointer is what the later comparisons
    // use.
    TViwData* v = objs.AddObject(std::move(view));
    auto onlyView = std::make_unique<TViwData>(&objs);
    onlyView->SetName("V");
    TViwData* ov = objs.AddObject(std::move(onlyView));
    auto table = std::make_unique<TTblData>(&objs);
    table->SetName("SAME");
    TTblData* t = objs.AddObject(std::move(table));

    TTrgData trg(&objs);
    EXPECT_TRUE(trg.Active);
    EXPECT_EQ(trg.Position, 0);
    trg.SetTableName("SAME");
    EXPECT_EQ(trg.TableObj, t);
    EXPECT_NE(trg.TableObj, v);
    trg.SetTableName("V");
    EXPECT_EQ(trg.TableObj, ov);
    // An unknown name must clear the link left by the previous call, yet the name itself is kept.
    trg.SetTableName("NOWHERE");
    EXPECT_EQ(trg.TableObj, nullptr);
    EXPECT_EQ(trg.TableName, "NOWHERE");

    // With no structure there is nothing to search, so the name is stored and the link stays null.
    TTrgData loose(nullptr);
    loose.SetTableName("SAME");
    EXPECT_EQ(loose.TableObj, nullptr);
    EXPECT_EQ(loose.TableName, "SAME");
}

// A value in double quotes is rewritten as an SQL string in single quotes, with each inner
// apostrophe doubled: "it's" becomes 'it''s'. A lone double quote has no partner and is returned
// unchanged, as are numbers, keywords and text already in single quotes.
TEST(Field, DefaultText) {
    struct Case {
        std::string value, text;
    } cases[] = {
        {"", ""},
        {"0", "0"},
        {"'abc'", "'abc'"},
        {"\"abc\"", "'abc'"},
        {"\"it's\"", "'it''s'"},
        {"\"\"", "''"},
        {"\"", "\""},
        {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
        {"_WIN1251 'x'", "_WIN1251 'x'"},
    };
    for (const auto& c : cases) {
        TFldData f(nullptr);
        f.DefaultValue = c.value;
        EXPECT_EQ(f.GetDefaultText(), c.text) << c.value;
    }
}

TEST(Field, ConstructionAndTypeNames) {
    TFldData f(nullptr);
    EXPECT_EQ(f.Kind, okField);
    EXPECT_TRUE(f.Nullable);
    EXPECT_EQ(ObjectTypeOf(&f), sotColumn);
    // Code 0 gives a placeholder text and dtDomain an empty string. Neither may be a null pointer,
    // since EXPECT_STREQ would then fail.
    EXPECT_STREQ(DataTypeName(0), "? DataType");
    EXPECT_STREQ(DataTypeName(dtDOUBLE_PRECISION), "DOUBLE PRECISION");
    EXPECT_STREQ(DataTypeName(dtSMALLINT), "SMALLINT");
    EXPECT_STREQ(DataTypeName(84), "INTERVAL DAY TO SECOND");
    EXPECT_STREQ(DataTypeName(dtBOOLEAN), "BOOLEAN");
    EXPECT_STREQ(DataTypeName(dtDomain), "");
}

TEST(Objects, KindsAndObjectTypes) {
    TObjs objs;
    struct Case {
        std::unique_ptr<TDbObj> obj;
        std::int32_t kind;
        TStmtObjType type;
    };
    // The kinds are written as plain numbers, so a change in the numbering fails here. The objects
    // are declared after objs and are therefore destroyed before it.
    Case cases[] = {
        {std::make_unique<TDmnData>(&objs), 100, sotDomain},
        {std::make_unique<TTblData>(&objs), 101, sotTable},
        {std::make_unique<TViwData>(&objs), 103, sotView},
        {std::make_unique<TIdxData>(&objs), 104, sotIndex},
        {std::make_unique<TPrcData>(&objs), 105, sotProcedure},
        {std::make_unique<TTrgData>(&objs), 106, sotTrigger},
        {std::make_unique<TGnrData>(&objs), 107, sotGenerator},
        {std::make_unique<TExcData>(&objs), 108, sotException},
        {std::make_unique<TUdfData>(&objs), 109, sotFunction},
        {std::make_unique<TRolData>(&objs), 110, sotRole},
        {std::make_unique<TGntData>(&objs), 111, sotGrant},
        {std::make_unique<TDbObj>(&objs), 150, sotNone},
    };
    // Each row owns its object through a unique_ptr, so the loop has to take rows by reference; a
    // copy would not compile.
    for (const auto& c : cases) {
        EXPECT_EQ(c.obj->Kind, c.kind) << c.obj->ClassName();
        EXPECT_EQ(ObjectTypeOf(c.obj.get()), c.type) << c.obj->ClassName();
    }
    // A dependency record is not a schema object; made on its own it has the
    // dependency kind.
    EXPECT_EQ(TDependObj(&objs).Kind, 112);
}

// The result of a function and the type item of a domain exist as soon as their owner is
// constructed, and both refer back to it.
TEST(Objects, OwnedItemsPointAtTheirOwner) {
    TUdfData udf(nullptr);
    EXPECT_TRUE(udf.Arguments.Empty());
    EXPECT_EQ(udf.Result->OwnerObject, &udf);
    EXPECT_EQ(udf.Result->ReturnArgument, 0);
    TDmnData dmn(nullptr);
    EXPECT_EQ(dmn.TypeItem->OwnerObject, &dmn);
    EXPECT_TRUE(dmn.TypeItem->Name.empty());
}

// The limit and the cache size are each a text paired with a flag. The unbounded value and a cache
// size of 0 are stored as an empty text with the flag set; an ordinary value stores the text and
// clears the flag again.
TEST(Generator, Setters) {
    TGnrData g(nullptr);
    EXPECT_EQ(g.CacheSize, "20");
    EXPECT_TRUE(g.NoMaxValue);
    EXPECT_FALSE(g.NoCache);
    g.SetMaxValue("1000");
    EXPECT_EQ(g.MaxValue, "1000");
    EXPECT_FALSE(g.NoMaxValue);
    g.SetMaxValue(TGnrData::kUnboundedMax);
    EXPECT_EQ(g.MaxValue, "");
    EXPECT_TRUE(g.NoMaxValue);
    g.SetCacheSize("0");
    EXPECT_EQ(g.CacheSize, "");
    EXPECT_TRUE(g.NoCache);
    g.SetCacheSize("50");
    EXPECT_EQ(g.CacheSize, "50");
    EXPECT_FALSE(g.NoCache);
    // Setting the flag directly must also drop the size of 50 stored just before.
    g.SetNoCache(true);
    EXPECT_EQ(g.CacheSize, "");
}

TEST(Procedure, ClearParamsEmptiesBothLists) {
    TPrcData p(nullptr);
    p.InParams.AddName("A", nullptr);
    p.OutParams.AddName("B", nullptr);
    p.ClearParams();
    EXPECT_TRUE(p.InParams.Empty());
    EXPECT_TRUE(p.OutParams.Empty());
}

namespace {

// A column that fails to release what it holds.
struct StuckField : TFldData {
    using TFldData::TFldData;
    const char* ClassName() const override { return "TStuckFld"; }
    // The failure is raised here and not in the destructor, because an exception leaving a
    // destructor would end the program.
    void BeforeDestruction() override { throw std::runtime_error("locked"); }
};

struct CountedField : TFldData {
    CountedField(TObjs* objs, int& destroyed) : TFldData(objs), Destroyed(destroyed) {}
    ~CountedField() override { ++Destroyed; }
    // Refers to the test's counter, which must outlive the field.
    int& Destroyed;
};

} // namespace

// The counted column stands between two stuck ones. Its count of 1 proves that the first failure
// does not stop the release, and the second message proves that the work goes on to the last
// column.
TEST(Table, DestructionReportsAColumnThatCannotBeFreedAndGoesOn) {
    std::vector<std::string> shown;
    // The hook is shared by the whole program, so the previous one is kept for restoring.
    auto saved = EngineHooks().MessageBox;
    EngineHooks().MessageBox = [&shown](const std::string& text) { shown.push_back(text); };
    int destroyed = 0;
    {
        // The inner block ends the table's life while the replacement hook is still installed.
        auto table = std::make_unique<TTblData>(nullptr);
        table->Fields.Add("A", std::make_unique<StuckField>(nullptr));
        table->Fields.Add("B", std::make_unique<CountedField>(nullptr, destroyed));
        table->Fields.Add("C", std::make_unique<StuckField>(nullptr));
    }
    // The replacement holds a reference to the local list, so it must not stay installed after
    // this test returns.
    EngineHooks().MessageBox = saved;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Destroy TStuckFld: locked", "Destroy TStuckFld: locked"}));
}
