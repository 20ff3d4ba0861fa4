// The token reader, cursor, comments, terminators and error reporting of the
// parser base.
#include "engine/frame/EngineHooks.h"
#include "engine/parser/dbcSQLParser.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

// Drives the parser base without a grammar: TokenParser turns a script into a list of Tok values,
// display names and reported errors, which the tests compare with literal lists. Tests of whole
// scripts go through Parse, which calls ParseStatements; tests of the cursor or of single values
// call SetSource and then step by hand. Errors take two paths, the Messages list and a handler,
// and the later tests check what reaches which.
struct Tok {
    int Type;
    std::string Text; // identifier text, string content or number text
    bool operator==(const Tok&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Tok& t) {
    return os << "{" << t.Type << ", \"" << t.Text << "\"}";
}

// A SQL parser whose statement loop only collects the tokens; SELECT is its
// one keyword.
class TokenParser : public TCustomSQLParser {
public:
    // Code 30 lies just above the punctuation codes, which the token table shows up to 29; Record
    // relies on that to tell words from signs. The handler keeps errors in Reported, away from the
    // message box hook.
    TokenParser() : TCustomSQLParser(nullptr) {
        ResWords.Add("SELECT", 30);
        OnErrorMessage = [this](TEngineComponent*, const std::string& text) {
            Reported.push_back(text);
        };
    }
    // The first token is read before the loop and each one is recorded before the next is read, so
    // the end-of-text token never enters the list.
    void ParseStatements() override {
        NextToken();
        while (TokenType != tkEOF) {
            Record();
            NextToken();
        }
    }
    // Words take their text from TokenText and literals from StrValue; signs keep an empty text.
    // TokenTypeName describes the current token, so it must be called before the parser moves on.
    void Record() {
        std::string text;
        if (TokenType == tkIdent || TokenType >= 30)
            text = TokenText;
        else if (TokenType == tkString || TokenType == tkInteger || TokenType == tkFloat)
            text = StrValue;
        Tokens.push_back({TokenType, text});
        Names.push_back(TokenTypeName());
    }
    std::vector<Tok> Tokens;
    std::vector<std::string> Names;
    std::vector<std::string> Reported;
};

// The terminator has to be set before Parse, because it decides whether ";" comes out as 12 or 13.
// Messages are dropped with the local parser, so callers compare tokens only.
std::vector<Tok> Scan(const std::string& text, const std::string& terminator = ";") {
    TokenParser p;
    p.SetTerminator(terminator);
    p.Parse({text}, nullptr);
    return p.Tokens;
}

} // namespace

TEST(ResWordList, SynonymsNameTheirCodeByTheLaterWordAndDuplicatesKeepTheFirst) {
    TResWordList list;
    list.Add("INTEGER", 51);
    list.Add("INT", 51);
    // Lookup ignores case, so this is a duplicate of INT: the count stays at 3, INT keeps 51 and
    // code 99 gets no word.
    list.Add("int", 99);
    list.Add("CHAR", 56);
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.WordOf(51), "INTEGER");
    EXPECT_EQ(list.Find("Int"), 51);
    EXPECT_EQ(list.WordOf(99), "<?\?\?>");
    EXPECT_EQ(list.Find("VARCHAR"), -1);
    list.Clear();
    EXPECT_EQ(list.WordOf(51), "<?\?\?>");
}

TEST(Lexer, TokenSequences) {
    struct Case {
        const char* Text;
        const char* Terminator;
        std::vector<Tok> Expected;
    };
    const Case cases[] = {
        {"a;b^", "^", {{1, "A"}, {13, ""}, {1, "B"}, {12, ""}}},
        {"a;b;", ";", {{1, "A"}, {12, ""}, {1, "B"}, {12, ""}}},
        {"x !! y != z", "!!", {{1, "X"}, {12, ""}, {1, "Y"}, {22, ""}, {1, "Z"}}},
        {"Abc$_1 select", ";", {{1, "ABC$_1"}, {30, "select"}}},
        {"12.5E-3", ";", {{2, "12.5E-3"}}},
        {"1.2.3", ";", {{2, "1.2"}, {2, ".3"}}},
        {"7E5 42", ";", {{4, "7E5"}, {4, "42"}}},
        {"'It''s' \"q\" `b`", ";", {{3, "It's"}, {3, "q"}, {3, "b"}}},
        {"a||b", ";", {{1, "A"}, {17, ""}, {1, "B"}}},
        {"( ) , - + * / [ ] \\ % & : @ . =",
         "^",
         {{5, ""},
          {6, ""},
          {7, ""},
          {8, ""},
          {9, ""},
          {10, ""},
          {11, ""},
          {24, ""},
          {25, ""},
          {27, ""},
          {28, ""},
          {29, ""},
          {16, ""},
          {26, ""},
          {15, ""},
          {14, ""}}},
        {"== < <= <> > >= !=",
         ";",
         {{23, ""}, {18, ""}, {20, ""}, {22, ""}, {19, ""}, {21, ""}, {22, ""}}},
        {"a -- comment ; b\r\nc", ";", {{1, "A"}, {1, "C"}}},
        {"a /* x /* y */ b */", ";", {{1, "A"}, {1, "B"}, {10, ""}, {11, ""}}},
        {"a /* never closed", ";", {{1, "A"}}},
        {"a\x1A"
         "b",
         ";",
         {{1, "A"}, {1, "B"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scan(c.Text, c.Terminator), c.Expected) << c.Text;
}

TEST(Lexer, DisplayNamesOfTokens) {
    TokenParser p;
    // Names belong to the token code, not to the spelling: != shares code 22 with <> and so would
    // also show as [<>].
    p.Parse({"( ) , < > <= >= <> == [ \\ % & @ || 'x' 1 1.5 X ;"}, nullptr);
    const std::vector<std::string> expected = {"<(>",
                                               "<)>",
                                               "<,>",
                                               "\"<\"",
                                               "\">\"",
                                               "\"<=\"",
                                               "\">=\"",
                                               "[<>]",
                                               "<==>",
                                               "<[>",
                                               "\\",
                                               "%",
                                               "<&>",
                                               "<@>",
                                               "<||>",
                                               "<String value>",
                                               "<Integer value>",
                                               "<Float value>",
                                               "<Ident>",
                                               "<Terminator>"};
    EXPECT_EQ(p.Names, expected);
}

TEST(Lexer, NumberValues) {
    TokenParser p;
    p.SetSource("12.5E-3 7E5 2147483647 .25");
    p.NextToken();
    EXPECT_EQ(p.TokenType, tkFloat);
    EXPECT_DOUBLE_EQ(p.FloatValue, 0.0125);
    p.NextToken();
    EXPECT_EQ(p.TokenType, tkInteger);
    EXPECT_EQ(p.IntValue, 7); // the exponent form is no integer; its leading digits count
    p.NextToken();
    // The largest signed 32-bit value must come through unchanged.
    EXPECT_EQ(p.IntValue, 2147483647);
    p.NextToken();
    EXPECT_EQ(p.TokenType, tkFloat);
    EXPECT_DOUBLE_EQ(p.FloatValue, 0.25);
}

TEST(Lexer, StringKeepsItsLineBreaksAndAnUnterminatedOneEndsAtTheEnd) {
    TokenParser p;
    // Lines are joined with CR LF and the last one gets a break too, which is why the open literal
    // ends in one. The reader itself reports nothing for it.
    p.Parse({"'first", "second'", "'open"}, nullptr);
    ASSERT_EQ(p.Tokens.size(), 2u);
    EXPECT_EQ(p.Tokens[0].Text, "first\r\nsecond");
    EXPECT_EQ(p.Tokens[1].Text, "open\r\n");
    EXPECT_TRUE(p.Messages.Items.empty());
}

TEST(Lexer, CommentTextOfLineAndBlockComments) {
    TokenParser p;
    p.SetSource("-- one\ntwo\r\nx");
    EXPECT_TRUE(p.SkipComment());
    EXPECT_EQ(p.CommentText, " one\ntwo"); // a lone LF does not end it
    // The line break is left unread for the caller.
    EXPECT_EQ(p.Ch, '\r');
    p.SetSource("/* a /* b */x");
    EXPECT_TRUE(p.SkipComment());
    EXPECT_EQ(p.CommentText, " a /* b ");
    EXPECT_EQ(p.Ch, 'x');
    p.SetSource("/*");
    EXPECT_TRUE(p.SkipComment());
    EXPECT_EQ(p.CommentText, "");
    p.SetSource("x");
    // False means that the cursor was not at a comment; an empty comment still returns true.
    EXPECT_FALSE(p.SkipComment());
}

TEST(Lexer, LineAndColumnOfTheCursor) {
    TokenParser p;
    p.SetSource("ab\r\ncd\r\nef");
    EXPECT_EQ(p.Line(), 1);
    // Col is already 2 on the first character of a line, while GetColumn gives 1. The error text
    // uses the former, the recorded message the latter.
    EXPECT_EQ(p.Col(), 2);
    while (p.Ch != 'e')
        p.NextChar();
    EXPECT_EQ(p.Line(), 3);
    EXPECT_EQ(p.Col(), 2);
    EXPECT_EQ(p.GetColumn(), 1);
    p.Error("boom");
    ASSERT_EQ(p.Reported.size(), 1u);
    EXPECT_EQ(p.Reported[0], "boom\r\nScript:  Line:3 Pos:2\r\n");
    ASSERT_EQ(p.Messages.Count(), 1u);
    EXPECT_EQ(p.Messages[0].Line, 3);
    EXPECT_EQ(p.Messages[0].Column, 1);
    EXPECT_EQ(p.Messages[0].Kind, mkError);
}

TEST(Lexer, OnlyTheFirstErrorReachesTheHandlerButAllAreRecorded) {
    TokenParser p;
    p.ScriptName = "s.sql";
    p.SetSource("x");
    p.NextToken();
    // A warning is recorded but does not use up the one report to the handler, so the error after
    // it still gets there.
    p.AddWarning("careful");
    p.Expect(tkRParen);
    p.ExpectWord("from");
    ASSERT_EQ(p.Reported.size(), 1u);
    EXPECT_EQ(p.Reported[0], "Missing: <)> (<Ident>: X)\r\nScript: s.sql Line:1 Pos:2\r\n");
    ASSERT_EQ(p.Messages.Count(), 3u);
    EXPECT_EQ(p.Messages[0].Kind, mkWarning);
    EXPECT_EQ(p.Messages[1].Text, "Missing: <)> (<Ident>: X)");
    EXPECT_EQ(p.Messages[2].Text, "Must be: FROM");
    EXPECT_EQ(p.Messages[2].Source, "s.sql");
}

TEST(Lexer, ExpectNamesTheTerminatorAsTERM) {
    TokenParser p;
    p.SetSource("42");
    p.NextToken();
    // The expected terminator is written <TERM>, although TokenTypeName calls the same token
    // <Terminator>.
    p.Expect(tkTerminator);
    EXPECT_EQ(p.Messages[0].Text, "Missing: <TERM> (<Integer value>)");
}

TEST(Lexer, InvalidCharacterEndsTheTokenStream) {
    // "!" and "|" are valid only as part of a longer sign such as != or ||. After the bad
    // character the loop sees the end of text, so b is never read.
    for (const std::string bad : {"\xE0", "#", "?", "!", "|"}) {
        TokenParser p;
        p.Parse({"a " + bad + " b"}, nullptr);
        EXPECT_EQ(p.Tokens, (std::vector<Tok>{{1, "A"}})) << bad;
        ASSERT_EQ(p.Messages.Count(), 1u) << bad;
        EXPECT_EQ(p.Messages[0].Text, "Invalid char in source text: \"" + bad + "\".");
    }
}

TEST(Lexer, ReadParenthesizedKeepsNestingAndLineBreaks) {
    TokenParser p;
    p.SetSource("  (a in (1,\r\n 2)) rest");
    std::string s;
    // Leading blanks are dropped and the text ends at the bracket matching the first one, not at
    // the one after 2. The cursor stops right behind it.
    p.ReadParenthesized(s);
    EXPECT_EQ(s, "(a in (1,\r\n 2))");
    EXPECT_EQ(p.Ch, ' ');
    p.SetSource(" x(y)");
    // Without an opening bracket the read stops before the next one, and the result replaces the
    // old content of s.
    p.ReadParenthesized(s);
    EXPECT_EQ(s, "x");
    p.SetSource("(never closed");
    p.ReadParenthesized(s);
    EXPECT_EQ(s, "(never closed");
}

TEST(Lexer, StatementTextEndsAtTheLastTokenBeforeTheTerminator) {
    TokenParser p;
    p.SetTerminator("^");
    p.SetSource("select x /* trailing */ ^");
    p.NextToken();
    // TokenStart moves with each token, so the start must be saved while select is current.
    p.StatementStart = p.TokenStart;
    p.NextToken();
    p.NextToken();
    ASSERT_EQ(p.TokenType, tkTerminator);
    std::string sql;
    p.GetSourceText(p.StatementStart, sql);
    EXPECT_EQ(sql, "select x"); // blanks and comments before the terminator stay outside
}

TEST(Lexer, ProgressReportsEveryNewLine) {
    TokenParser p;
    std::vector<std::pair<int, int>> seen;
    p.OnProgressUpdate = [&](TEngineComponent*, int value, int max) {
        seen.emplace_back(value, max);
    };
    p.Parse({"a", "b", "c"}, nullptr);
    // The value runs one past the maximum, so a handler must accept 4 of 3.
    const std::vector<std::pair<int, int>> expected = {{1, 3}, {2, 3}, {3, 3}, {4, 3}};
    EXPECT_EQ(seen, expected);
}

namespace {
// A reader that consumes nothing on "#".
class StuckParser : public TokenParser {
public:
    // Returning without moving the cursor is what NextToken detects as a deadlock.
    void ScanToken() override {
        if (Ch == '#') return;
        TokenParser::ScanToken();
    }
    const char* ClassName() const override { return "TStuckParser"; }
};
} // namespace

TEST(Lexer, DeadlockIsReportedAndOneCharacterSkipped) {
    StuckParser p;
    p.SetSource("a # b");
    p.NextToken();
    // This call meets "#", reports the deadlock, skips the character and yields the end-of-text
    // token, yet the next call reads B. The report goes to the handler without a position and is
    // not recorded in Messages.
    p.NextToken();
    EXPECT_EQ(p.TokenType, tkEOF);
    p.NextToken();
    EXPECT_EQ(p.TokenType, tkIdent);
    EXPECT_EQ(p.TokenText, "B");
    ASSERT_EQ(p.Reported.size(), 1u);
    EXPECT_EQ(p.Reported[0], "Parser TStuckParser deadlock.");
    EXPECT_TRUE(p.Messages.Items.empty());
}

TEST(Lexer, ErrorWithoutHandlerGoesToTheMessageBoxHook) {
    std::string shown;
    // The hook is shared by the whole process. The guard saves it before the replacement and is
    // destroyed before shown, so the lambda never outlives the string it refers to, even when a
    // check throws.
    struct Guard {
        std::function<void(const std::string&)> Saved = EngineHooks().MessageBox;
        ~Guard() { EngineHooks().MessageBox = Saved; }
    } guard;
    EngineHooks().MessageBox = [&](const std::string& t) { shown = t; };
    // The plain base class is used because TokenParser installs a handler, which would keep the
    // error from the hook.
    TCustomSQLParser p(nullptr);
    p.SetSource("x");
    p.Error("bad");
    EXPECT_EQ(shown, "Error: bad\r\nScript:  Line:1 Pos:2\r\n");
}
