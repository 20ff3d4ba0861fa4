// The set of links a body has asked for: a triple is new once, whatever the
// other triples with the same ends or name, through growth and after being
// emptied.
#include "engine/parser/dbcLinkSet.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

const TDbObj* Obj(std::uintptr_t N) {
    return reinterpret_cast<const TDbObj*>(N * 64);
}

TEST(LinkSet, EachTripleIsNewOnce) {
    struct Case {
        std::uintptr_t From, To;
        const char* Field;
        bool New;
    };
    const Case cases[] = {
        {1, 2, "", true},    {1, 2, "", false},  {1, 2, "ID", true}, {1, 2, "ID", false},
        {2, 1, "ID", true},  {1, 3, "ID", true}, {3, 2, "ID", true}, {1, 2, "I", true},
        {1, 2, "IDX", true}, {1, 2, "I", false},
    };
    TLinkSet set;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.From) + " " + std::to_string(c.To) + " " + c.Field);
        EXPECT_EQ(set.Insert(Obj(c.From), Obj(c.To), c.Field), c.New);
    }
    EXPECT_EQ(set.Size(), 7u);
}

TEST(LinkSet, GrowsAndEmpties) {
    TLinkSet set;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 1000; ++i)
            ASSERT_TRUE(
                set.Insert(Obj(1), Obj(std::uintptr_t(i % 7 + 2)), "F" + std::to_string(i)));
        for (int i = 0; i < 1000; ++i)
            ASSERT_FALSE(
                set.Insert(Obj(1), Obj(std::uintptr_t(i % 7 + 2)), "F" + std::to_string(i)));
        EXPECT_EQ(set.Size(), 1000u);
        set.Clear();
        EXPECT_EQ(set.Size(), 0u);
    }
}

} // namespace
