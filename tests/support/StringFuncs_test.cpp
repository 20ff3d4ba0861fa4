/*
 * Checks string helpers through tables of inputs and expected results. They cover searching and
 * splitting with positions counted from 1, comparing versions, resolving file and database paths,
 * trimming, ASCII case handling and SQL quoting. Texts are treated as bytes, so letters outside
 * ASCII have to come through unchanged. The path cases mix Windows and Unix forms, since both are
 * recognised whatever the platform.
 */
#include "support/StringFuncs.h"

#include <gtest/gtest.h>

using namespace support;

TEST(StringFuncs, PosFrom) {
    struct Case {
        const char* Sub;
        const char* S;
        int Offset;
        int Expected;
    };
    // The result counts from the start of S, not from Offset: "b" in "abcabc" from 3 is found at
    // 5. Zero means not found, and is also the answer for an empty Sub or an Offset below 1.
    const Case Cases[] = {
        {"b", "abcabc", 1, 2},  {"b", "abcabc", 2, 2},      {"b", "abcabc", 3, 5},
        {"b", "abcabc", 6, 0},  {"c", "abcabc", 6, 6},      {"c", "abcabc", 7, 0},
        {"b", "abcabc", 0, 0},  {"b", "abcabc", -3, 0},     {"", "abc", 1, 0},
        {"a", "", 1, 0},        {"B", "abc", 1, 0},         {"abcd", "abc", 1, 0},
        {"ca", "abcabc", 1, 3}, {"\xE0", "\xC0\xE0", 1, 2},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Sub) + " in " + C.S + " from " + std::to_string(C.Offset));
        EXPECT_EQ(PosFrom(C.Sub, C.S, C.Offset), C.Expected);
    }
}

TEST(StringFuncs, Tokens) {
    struct Case {
        const char* S;
        const char* Delim;
        int Count;
        std::vector<std::string> Tokens; // tokens 1..Count
    };
    // An empty text has no tokens, yet delimiters at the ends or side by side produce empty ones.
    // Matching runs from the left without overlap, so "aaa" split by "aa" gives "" and "a". An
    // empty delimiter leaves the text whole.
    const Case Cases[] = {
        {"", ".", 0, {}},
        {"a.b.c", ".", 3, {"a", "b", "c"}},
        {"abc", ".", 1, {"abc"}},
        {".a.", ".", 3, {"", "a", ""}},
        {"a..b", ".", 3, {"a", "", "b"}},
        {"x<>y<>z", "<>", 3, {"x", "y", "z"}},
        {"aaa", "aa", 2, {"", "a"}},
        {"abc", "", 1, {"abc"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.S) + " / " + C.Delim);
        EXPECT_EQ(TokenCount(C.S, C.Delim), C.Count);
        for (int N = 1; N <= C.Count; ++N)
            EXPECT_EQ(GetToken(C.S, C.Delim, N), C.Tokens[static_cast<std::size_t>(N - 1)])
                << "token " << N;
        // Numbers outside 1 to Count give an empty string, which a caller cannot tell from an
        // empty token without TokenCount.
        EXPECT_EQ(GetToken(C.S, C.Delim, C.Count + 1), "");
        EXPECT_EQ(GetToken(C.S, C.Delim, 0), "");
    }
}

TEST(StringFuncs, CompareVersion) {
    struct Case {
        const char* A;
        const char* B;
        int Expected;
    };
    // Components compare as numbers, so 1.10 is above 1.9 and 1.02 equals 1.2. A missing component
    // counts as 0, and so does one that is not wholly a number: "1.2a" becomes 1.0, not 1.2.
    const Case Cases[] = {
        {"1.4.9999.9999", "1.5.0.4", -1},
        {"2.0.0.0", "1.9999.9999.9999", 1},
        {"", "0", 0},
        {"", "0.0.1", -1},
        {"1.2", "1.2.0", 0},
        {"1.2", "1.02", 0},
        {"1.2.0", "1.02", 0},
        {"1.10", "1.9", 1},
        {"1.x.3", "1.0.3", 0},
        {"1.x", "1.1", -1},
        {"abc", "", 0},
        {"1..2", "1.0.2", 0},
        {"1.2.3.4.5", "1.2.3.4", 1},
        {"1.2.3.4", "1.2.3.4.0.0", 0},
        {"2.15.300.4001", "2.15.300.4001", 0},
        {"3", "10", -1},
        {"1.2a", "1.0", 0},
        {"1.99999999999999999999", "1.0", 0}, // out of range counts as 0
        {"100000.1", "99999.9", 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.A) + " vs " + C.B);
        EXPECT_EQ(CompareVersion(C.A, C.B), C.Expected);
        // Swapping the arguments must flip the sign, which a sort relies on.
        EXPECT_EQ(CompareVersion(C.B, C.A), -C.Expected);
    }
}

TEST(StringFuncs, SortableVersion) {
    struct Case {
        const char* V;
        const char* Expected;
    };
    // The result has exactly four components, padded with zeros to five digits; missing or
    // non-numeric ones become 00000 and a fifth is dropped. A longer number is not cut, so 123456
    // keeps six digits and no longer sorts correctly as text.
    const Case Cases[] = {
        {"2.0.15", "00002.00000.00015.00000"},        {"", "00000.00000.00000.00000"},
        {"1.4.9999.9999", "00001.00004.09999.09999"}, {"123456.1.2.3", "123456.00001.00002.00003"},
        {"1.2.3.4.5.6", "00001.00002.00003.00004"},   {"1.beta.3", "00001.00000.00003.00000"},
        {"01.002", "00001.00002.00000.00000"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.V);
        EXPECT_EQ(SortableVersion(C.V), C.Expected);
    }
    // Below 100000 per component the text order is the version order.
    EXPECT_LT(SortableVersion("1.9"), SortableVersion("1.10"));
    // The second component decides here: 00004 sorts before 00005, whatever follows.
    EXPECT_LT(SortableVersion("1.4.9999.9999"), SortableVersion("1.5.0.4"));
}

TEST(StringFuncs, ResolvePath) {
    const std::string Base = "/srv/app/";
    struct Case {
        const char* Path;
        const char* Expected;
    };
    // A path counts as absolute if it starts with a slash, two backslashes or a letter and a
    // colon, and is then returned unchanged. Others are joined to Base, with a single leading
    // backslash dropped and ".." left in place. A digit before the colon is no drive, so "1:x" is
    // joined. Empty and blank paths come back as they are.
    const Case Cases[] = {
        {"u.7z", "/srv/app/u.7z"},
        {"\\x.7z", "/srv/app/x.7z"},
        {"sub/x.7z", "/srv/app/sub/x.7z"},
        {"../x.7z", "/srv/app/../x.7z"},
        {"/opt/x.7z", "/opt/x.7z"},
        {"D:\\x.7z", "D:\\x.7z"},
        {"c:x.7z", "c:x.7z"},
        {"\\\\server\\share\\x.7z", "\\\\server\\share\\x.7z"},
        {"//server/share/x.7z", "//server/share/x.7z"},
        {"", ""},
        {"   ", "   "},
        {"1:x", "/srv/app/1:x"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Path);
        EXPECT_EQ(ResolvePath(C.Path, Base), C.Expected);
    }
}

TEST(SplitDatabasePath, KindsServersAndFiles) {
    using support::DatabasePathKind;
    struct Case {
        std::string path;
        bool ok;
        DatabasePathKind kind;
        std::string server;
        std::string file;
    };
    // One letter before the first colon is a drive, so "C:\data" is local, while "srv:C:\data"
    // splits after srv. With an "@" before that colon the split happens at the "@" instead, and
    // the rest, even "host:/db/main.fdb", is the file. A UNC path needs something after the server
    // name, otherwise the call fails.
    const Case cases[] = {
        {"/srv/db/main.fdb", true, DatabasePathKind::Local, "", "/srv/db/main.fdb"},
        {"C:\\data\\main.fdb", true, DatabasePathKind::Local, "", "C:\\data\\main.fdb"},
        {"main.fdb", true, DatabasePathKind::Local, "", "main.fdb"},
        {"srv:C:\\data\\main.fdb", true, DatabasePathKind::ColonServer, "srv",
         "C:\\data\\main.fdb"},
        {"localhost:/srv/db/main.fdb", true, DatabasePathKind::ColonServer, "localhost",
         "/srv/db/main.fdb"},
        {"srv@C:\\data\\main.fdb", true, DatabasePathKind::AtServer, "srv", "C:\\data\\main.fdb"},
        // The "@" form is only looked for where a ":" names a server.
        {"srv@/srv/db/main.fdb", true, DatabasePathKind::Local, "", "srv@/srv/db/main.fdb"},
        {"srv@host:/db/main.fdb", true, DatabasePathKind::AtServer, "srv", "host:/db/main.fdb"},
        {"\\\\srv\\data\\main.fdb", true, DatabasePathKind::UncServer, "srv", "data\\main.fdb"},
        {"\\\\srv", false, DatabasePathKind::Local, "", ""},
        {"", false, DatabasePathKind::Local, "", ""},
        {"127.0.0.1/3051:/srv/db/main.fdb", true, DatabasePathKind::ColonServer, "127.0.0.1/3051",
         "/srv/db/main.fdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        support::DatabasePath out;
        EXPECT_EQ(support::SplitDatabasePath(c.path, out), c.ok);
        // After a refusal the contents of out are not checked, so callers should not rely on them.
        if (!c.ok) continue;
        EXPECT_EQ(out.Kind, c.kind);
        EXPECT_EQ(out.Server, c.server);
        EXPECT_EQ(out.FilePath, c.file);
    }
}

TEST(StringFuncs, FileNameHelpers) {
    // Only a dot in the last path component starts an extension, and only the last such dot: a.b.c
    // becomes a.b.ini, while the dot in the folder v.x is left alone. Without an extension the new
    // one is appended.
    EXPECT_EQ(ChangeFileExt("/opt/vx/vxserver", ".ini"), "/opt/vx/vxserver.ini");
    EXPECT_EQ(ChangeFileExt("/opt/vx/VXServer.exe", ".ini"), "/opt/vx/VXServer.ini");
    EXPECT_EQ(ChangeFileExt("/opt/v.x/server", ".ini"), "/opt/v.x/server.ini");
    EXPECT_EQ(ChangeFileExt("/opt/vx/a.b.c", ".ini"), "/opt/vx/a.b.ini");
    EXPECT_EQ(IncludeTrailingSlash("/opt/vx"), "/opt/vx/");
    EXPECT_EQ(IncludeTrailingSlash("/opt/vx/"), "/opt/vx/");
    // An empty path must stay empty, as adding a slash would turn it into the root folder.
    EXPECT_EQ(IncludeTrailingSlash(""), "");
    EXPECT_EQ(ChangeFileExt("C:\\v.x\\server", ".ini"), "C:\\v.x\\server.ini");
}

TEST(StringFuncs, TrimmedAndUpperAscii) {
    const struct {
        std::string in, trimmed, upper;
    } cases[] = {
        {"  update.xml\r\n", "update.xml", "  UPDATE.XML\r\n"},
        {"\t\v\f", "", "\t\v\f"},
        {"", "", ""},
        // Code-page-1251 and UTF-8 letters pass through the ASCII upper-casing.
        {" \xE0\xE1 a", "\xE0\xE1 a", " \xE0\xE1 A"},
        {"бц x", "бц x", "бц X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Trimmed(c.in), c.trimmed);
        // The view variant must agree with the copying one on every case.
        EXPECT_EQ(TrimmedView(c.in), c.trimmed);
        EXPECT_EQ(UpperAscii(c.in), c.upper);
    }
}

// Blanks are the white space; the controls trim takes every byte up to and
// including the space (NUL and the other control characters too), and no
// byte of a code-page-1251 or UTF-8 letter.
TEST(StringFuncs, TrimmedControls) {
    // In the second case \x01 and NUL sit at the ends, so Trimmed removes nothing, not even the
    // blank behind \x01, while the controls trim reaches "a b". The byte \x7f is above the space
    // and therefore stays.
    const struct {
        std::string in, trimmed, controls;
    } cases[] = {
        {"  WIN1251 \r\n", "WIN1251", "WIN1251"},
        {std::string("\x01 a b\0", 6), std::string("\x01 a b\0", 6), "a b"},
        {"\x1f\x7f\x1f", "\x1f\x7f\x1f", "\x7f"},
        {" \xA0\xE0 ", "\xA0\xE0", "\xA0\xE0"},
        {"\t\v\f", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Trimmed(c.in), c.trimmed);
        EXPECT_EQ(TrimmedControls(c.in), c.controls);
        EXPECT_EQ(TrimmedControlsView(c.in), c.controls);
    }
}

TEST(StringFuncs, CaseOfAsciiLettersOnly) {
    EXPECT_EQ(LowerAscii("RDB$Index_1 \xC0\xE0 Ж"), "rdb$index_1 \xC0\xE0 Ж");
    // The second text is the prefix for the starts column. A text shorter than its prefix never
    // matches, and an empty prefix matches an empty text.
    const struct {
        std::string a, b;
        bool same, starts;
    } cases[] = {
        {"rdb$relations", "RDB$", false, true},
        {"IBE$LOG", "ibe$log", true, true},
        {"IB", "IBE$", false, false},
        {"\xE0"
         "bc",
         "\xC0"
         "BC",
         false, false}, // code-page-1251 letters compare exactly
        {"", "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(SameText(c.a, c.b), c.same);
        EXPECT_EQ(StartsWithText(c.a, c.b), c.starts);
    }
}

TEST(StringFuncs, QuotedLiteral) {
    EXPECT_EQ(QuotedLiteral(""), "''");
    // Each inner quote is doubled, so the three at the end are the doubled one after x and the
    // closing one.
    EXPECT_EQ(QuotedLiteral("it's 'x'"), "'it''s ''x'''");
    EXPECT_EQ(QuotedLiteral("/srv/db/main.fdb"), "'/srv/db/main.fdb'");
}
