#include "platform/FileVersion.h"

#include <gtest/gtest.h>

using platform::GetFileVersionText;

TEST(FileVersion, WindowsAndLinuxPrograms) {
    const std::string Dir = std::string(RENOVAL_TEST_DATA) + "/pe/";
    struct Case {
        const char* File;
        const char* Expected;
    };
    // A file that is no program and one that does not exist share the zero result.
    const Case Cases[] = {
        {"version64.exe", "2.15.300.4001"}, {"version32.exe", "2.15.300.4001"},
        {"noversion64.exe", "0.0.0.0"},     {"version.rc", "0.0.0.0"},
        {"missing.exe", "0.0.0.0"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.File);
        EXPECT_EQ(GetFileVersionText(Dir + C.File), C.Expected);
    }
    // A Linux program: the version of its package note ("1:2.10.3-1"); one
    // without a note has none.
    EXPECT_EQ(GetFileVersionText(ELF_NOTE_SAMPLE), "2.10.3.0");
    EXPECT_EQ(GetFileVersionText("/bin/sh"), "0.0.0.0");
}
