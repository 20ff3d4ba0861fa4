/*
 * Checks two containers: a list of named script streams and an in-memory table. The stream test
 * adds entries, looks them up by index and frees them, following how the later entries move down
 * and how bad indexes are treated. The table test counts change notices while the table is
 * emptied, with the controls enabled or disabled.
 */
#include "support/StringFuncs.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace support;

// Ownership itself is the unique_ptr's; a leak or double free shows in the sanitizer build.
TEST(ScriptStreams, AddGetFree) {
    ScriptStreamList List;
    EXPECT_EQ(AddScriptStream(List, "BEFORESQL.TXT", std::make_unique<ScriptStream>("a")), 0);
    EXPECT_EQ(AddScriptStream(List, "META1.SQL", std::make_unique<ScriptStream>("b")), 1);
    // An entry without a stream still takes up an index, so the next one gets 3.
    EXPECT_EQ(AddScriptStream(List, "EMPTY", nullptr), 2);
    EXPECT_EQ(AddScriptStream(List, "AFTERSQL.TXT", std::make_unique<ScriptStream>("c")), 3);

    const auto* E = GetScriptStream(List, 1);
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->Name, "META1.SQL");
    ASSERT_NE(E->Stream, nullptr);
    EXPECT_EQ(*E->Stream, "b");
    // An index of -1 quietly means no entry, here and in FreeScriptStream; one past the end
    // throws.
    EXPECT_EQ(GetScriptStream(List, -1), nullptr);
    EXPECT_THROW(GetScriptStream(List, 4), std::out_of_range);

    // The address is kept so that the stream can be recognised after two removals have moved its
    // entry from index 3 to 1.
    const ScriptStream* Last = List[3].Stream.get();
    FreeScriptStream(List, 1);
    ASSERT_EQ(List.size(), 3u);
    EXPECT_EQ(GetScriptStream(List, 1)->Name, "EMPTY");
    FreeScriptStream(List, 1); // an entry without a stream
    ASSERT_EQ(List.size(), 2u);
    EXPECT_EQ(GetScriptStream(List, 1)->Name, "AFTERSQL.TXT");
    EXPECT_EQ(GetScriptStream(List, 1)->Stream.get(), Last); // moved with its entry, not copied

    FreeScriptStream(List, -1);
    EXPECT_THROW(FreeScriptStream(List, 2), std::out_of_range);
    EXPECT_EQ(List.size(), 2u);
}

TEST(MemTable, EmptyMemTable) {
    struct Case {
        const char* Name;
        bool StartOpen;
        int Rows;
        bool DisableControls;
        int ExpectedNotices;
    };
    // With controls on there is one notice per row removed; with them off, a single one at the end
    // if there were rows.
    const Case Cases[] = {
        {"closed, empty", false, 0, true, 0},
        {"open, three rows, controls on", true, 3, false, 3},
        {"open, three rows, controls off", true, 3, true, 1},
        {"closed with rows", false, 2, false, 2},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TMemTable<std::pair<int, std::string>> Table;
        for (int I = 0; I < C.Rows; ++I)
            Table.Rows.emplace_back(I, "row");
        if (C.StartOpen) Table.Open();
        int Notices = 0;
        // Attached after the table is filled and opened, so only notices from EmptyMemTable are
        // counted.
        Table.OnDataChange = [&] { ++Notices; };
        EmptyMemTable(Table, C.DisableControls);
        // A table that was closed ends up open.
        EXPECT_TRUE(Table.IsOpen());
        EXPECT_TRUE(Table.Rows.empty());
        EXPECT_FALSE(Table.ControlsDisabled());
        EXPECT_EQ(Notices, C.ExpectedNotices);
    }
}
