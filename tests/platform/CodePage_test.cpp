/*
 * Checks the conversion between Windows-1251 and UTF-8 both ways: known pairs, then a round trip
 * over single bytes, then input with no counterpart, which is replaced instead of rejected.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

using platform::Cp1251ToUtf8;
using platform::Utf8ToCp1251;

TEST(CodePage, RoundTripsCyrillic) {
    struct Case {
        std::string Cp1251;
        std::string Utf8;
    };
    const Case Cases[] = {
        {"", ""},
        {"plain ASCII 123", "plain ASCII 123"},
        {"\xC3\xF0\xE5\xF8\xEA\xE0", "Грешка"},
        {"\xCE\xE1\xED\xEE\xE2\xFF\xE2\xE0\xED\xE5 \xED\xE0 \xE1\xE0\xE7\xE0 2.15",
         "Обновяване на база 2.15"},
        {"\xA8\xB8\xB9\x96\x85\x80", "Ёё№–…Ђ"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Utf8);
        EXPECT_EQ(Cp1251ToUtf8(C.Cp1251), C.Utf8);
        EXPECT_EQ(Utf8ToCp1251(C.Utf8), C.Cp1251);
    }
}

TEST(CodePage, AllDefinedBytesRoundTrip) {
    std::string All;
    // 0x98 has no character in this code page: it would come back as '?' and break the equality.
    for (int B = 1; B < 256; ++B)
        if (B != 0x98) All += static_cast<char>(B);
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(All)), All);
}

TEST(CodePage, UnconvertibleBecomesQuestionMark) {
    struct Case {
        const char* Name;
        std::string Utf8;
        std::string Cp1251;
    };
    // A valid character outside the code page costs one mark whatever its length, so the four-byte
    // emoji gives one '?', while the overlong E0 80 80 gives one per byte.
    const Case Cases[] = {
        {"greek and CJK",
         "a\xCE\xB1\xE4\xB8\xAD"
         "b",
         "a??b"},
        {"emoji", "x\xF0\x9F\x98\x80y", "x?y"},
        {"lone continuation byte", "\x80\xD0\x96", "?\xC6"},
        {"truncated sequence at end", "\xD0\x96\xD0", "\xC6?"},
        {"overlong form", "\xE0\x80\x80z", "???z"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Utf8ToCp1251(C.Utf8), C.Cp1251);
    }
    EXPECT_EQ(Cp1251ToUtf8("a\x98z"), "a\xEF\xBF\xBDz");
}
