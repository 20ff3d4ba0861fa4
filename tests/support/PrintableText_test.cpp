// Control characters of outside texts become visible escapes; UTF-8 text,
// tabs and (when asked) line breaks stay.
#include "support/PrintableText.h"

#include <gtest/gtest.h>

using support::PrintableText;
using support::TPrintableOptions;

TEST(PrintableText, EscapesControlsAndKeepsText) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"plain text 1.2.0.0", "plain text 1.2.0.0"},
        {"Търговия Склад", "Търговия Склад"},
        {"a\tb", "a\tb"},
        {"\x1b[2J\x1b[31mТърговия", "\\x1b[2J\\x1b[31mТърговия"},
        {"name\rforged", "name\\x0dforged"},
        {"one\r\ntwo\nthree", "one\\x0d\\x0atwo\\x0athree"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"bell\x07 del\x7f", "bell\\x07 del\\x7f"},
        // C1 controls in UTF-8: U+009B (CSI) and U+0085 (NEL).
        {"\xc2\x9b"
         "2J \xc2\x85",
         "\\xc2\\x9b2J \\xc2\\x85"},
        // U+00A0 and U+20AC are text.
        {"\xc2\xa0\xe2\x82\xac", "\xc2\xa0\xe2\x82\xac"},
        // Not UTF-8: a lone code page 1251 byte, a stray continuation byte,
        // a cut sequence, an overlong form, a surrogate.
        {"\xd2\xfa", "\\xd2\\xfa"},
        {"a\x9b"
         "b",
         "a\\x9bb"},
        {"\xe2\x82", "\\xe2\\x82"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintableText(c.input), c.expected) << c.input;
}

TEST(PrintableText, LineBreaksAndTabsOnRequest) {
    struct Case {
        std::string input;
        TPrintableOptions options;
        std::string expected;
    };
    const Case cases[] = {
        {"one\r\ntwo\nthree", {" | ", true}, "one | two | three"},
        // A lone CR is no line break: it would move the cursor back.
        {"name\rforged\r\n", {" | ", true}, "name\\x0dforged | "},
        {"head\r\n[12:00:00] forged", {"\n  ", true}, "head\n  [12:00:00] forged"},
        {"a\tb\x1b", {"", false}, "a\\x09b\\x1b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintableText(c.input, c.options), c.expected) << c.input;
}
