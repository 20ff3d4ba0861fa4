/*
 * Turns script text into tokens and passes messages, progress and finished statements to
 * callbacks. Parse sets the source and runs ParseStatements; NextToken passes over blanks, lets
 * ScanToken set TokenType and the value fields, then calls AfterToken. Ch holds the current
 * character and Pos stands two past its 0-based index, so Pos - 1 is its 1-based position, the
 * form TokenStart uses. The methods that scan the raw text directly must finish with JumpTo, so
 * that Ch and Pos agree again.
 */
#include "engine/parser/dbcParser.h"

#include "engine/frame/EngineHooks.h"
#include "engine/model/dbcClasses.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstring>

namespace engine {

namespace {

bool IsBlank(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// ASCII only: a byte above 127 is no letter, so ScanToken reports it as an invalid character.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The index of the last LF of Text, -1 when it has none.
std::int64_t LastLineFeed(std::string_view Text) {
    // An empty view may hold a null pointer, which memrchr must not be given. memrchr is an
    // extension of the C library, not standard C.
    const void* lf = Text.empty() ? nullptr : memrchr(Text.data(), '\n', Text.size());
    return lf == nullptr ? -1 : std::int64_t(static_cast<const char*>(lf) - Text.data());
}

char UpChar(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

} // namespace

// Sets the characters that may continue a word: letters, digits, "$" and "_". ScanToken is
// stricter about the start of a word and takes only a letter there.
TCustomParser::TCustomParser(TObjs* Structure) : Objs(Structure) {
    IdentChars['$'] = true;
    IdentChars['_'] = true;
    for (char c = '0'; c <= '9'; ++c)
        IdentChars[static_cast<unsigned char>(c)] = true;
    for (char c = 'A'; c <= 'Z'; ++c)
        IdentChars[static_cast<unsigned char>(c)] = true;
    for (char c = 'a'; c <= 'z'; ++c)
        IdentChars[static_cast<unsigned char>(c)] = true;
    // Derived classes add their words in their own constructors.
    TCustomParser::InitResWords();
    SetTerminator(";");
}

TCustomParser::~TCustomParser() = default;

void TCustomParser::InitResWords() {
    // The position in this list is the token code, so the order must follow the tk constants;
    // TokenName reads the names back for the texts of Expect. No name starts with a letter, so a
    // word read by ScanWord cannot be taken for one of them.
    static constexpr const char* kNames[30] = {
        "<EOF>",
        "<Ident>",
        "<Float value>",
        "<String value>",
        "<Integer value>",
        "<(>",
        "<)>",
        "<,>",
        "<->",
        "<+>",
        "<*>",
        "</>",
        "<Terminator>",
        "<;>",
        "<=>",
        "<.>",
        "<:>",
        "<||>",
        "\"<\"",
        "\">\"",
        "\"<=\"",
        "\">=\"",
        "[<>]",
        "<==>",
        "<[>",
        "<]>",
        "<@>",
        "\\",
        "%",
        "<&>",
    };
    for (std::uint8_t i = 0; i < 30; ++i)
        ResWords.Add(kNames[i], i);
}

// TermLen mirrors the length of Terminator, so the two change only together. An empty text
// switches terminators off, which ScanPsqlBody uses to read ";" as an ordinary token.
void TCustomParser::SetTerminator(const std::string& S) {
    Terminator = S;
    TermLen = std::int32_t(S.size());
}

void TCustomParser::SetSource(std::string Text) {
    FSourceText = std::make_shared<const std::string>(std::move(Text));
    // FSource is a view into the string FSourceText owns. The line mark and the reported line
    // belong to the old text and must be reset with it.
    FSource = *FSourceText;
    FLineMark = {};
    FReportedLine = 0;
    Pos = 1;
    NextChar();
}

// Moves the cached line mark to At, counting only the line feeds between the old place and the new
// one, so nearby queries stay cheap. In "a\nb\nc", going back from index 4 to 2 crosses one line
// feed: Line drops by 1 and LastLf goes from 3 to 1.
void TCustomParser::MarkLinesTo(std::size_t At) const {
    TLineMark& m = FLineMark;
    if (At == m.At) return;
    if (At > m.At) {
        const std::size_t lfs = CountLineFeeds(FSource.substr(m.At, At - m.At));
        if (lfs > 0) {
            m.Line += std::int32_t(lfs);
            m.LastLf = LastLineFeed(FSource.substr(0, At));
        }
    } else {
        const std::size_t lfs = CountLineFeeds(FSource.substr(At, m.At - At));
        if (lfs > 0 || m.LastLf >= std::int64_t(At)) {
            m.Line -= std::int32_t(lfs);
            m.LastLf = LastLineFeed(FSource.substr(0, At));
        }
    }
    m.At = At;
}

// Reports each line number once and in order. A token that spans several lines, such as a long
// string, gives one Progress call for each line it passed.
void TCustomParser::ReportLines() {
    const std::int32_t line = Line();
    while (FReportedLine < line)
        Progress(++FReportedLine);
}

void TCustomParser::FreeSource() {
    // The view goes first, so it never points at released text.
    FSource = {};
    FSourceText.reset();
}

void TCustomParser::Parse(const std::vector<std::string>& Strings, TObjs* Structure) {
    Objs = Structure;
    // A script handed over whole (ParseScript) is read as it is; otherwise
    // the lines are joined with CR LF.
    TScriptText script =
        FPendingScript ? std::move(*FPendingScript) : TScriptText::FromLines(Strings);
    FPendingScript.reset();
    // Positions are 32-bit: a larger text is refused as a whole.
    if (script.Text.size() >= std::size_t(INT32_MAX) - 2) {
        Error("Script too large.");
        return;
    }
    SetSource(std::move(script.Text));
    LineCount = script.LineCount;
    ReportLines();
    LogLine("Parse Script: " + ScriptName);
    ParseStatements();
    FreeSource();
}

// The script travels in FPendingScript because Parse takes lines; when it is set, Parse ignores
// the empty list given here.
void TCustomParser::ParseScript(TScriptText Script, TObjs* Structure) {
    FPendingScript = std::make_unique<TScriptText>(std::move(Script));
    Parse({}, Structure);
    FPendingScript.reset();
}

void TCustomParser::ParseStatements() {
    NextToken();
    while (TokenType != tkEOF)
        NextToken();
}

// Consumes the terminator and sets the token only on a full match; otherwise the cursor stays
// where it was. The first character is compared alone to reject most positions cheaply. A
// terminator cut short by the end of the text does not match, as compare then sees a shorter
// piece.
bool TCustomParser::MatchTerminator() {
    if (TermLen < 1 || AtEnd() || Ch != Terminator[0]) return false;
    const std::size_t at = std::size_t(Pos - 2); // 0-based index of Ch
    if (FSource.compare(at, std::size_t(TermLen), Terminator) != 0) return false;
    TokenType = tkTerminator;
    for (std::int32_t i = 0; i < TermLen; ++i)
        NextChar();
    return true;
}

void TCustomParser::Progress(std::int32_t AtLine) {
    if (OnProgressUpdate) OnProgressUpdate(this, AtLine, LineCount);
}

void TCustomParser::LogLine(const std::string& Text) {
    if (OnLogNextLine) OnLogNextLine(this, Text);
}

void TCustomParser::ErrorMessage(const std::string& Text) {
    if (OnErrorMessage)
        OnErrorMessage(this, Text);
    else
        ShowEngineMessage("Error: " + Text);
}

void TCustomParser::AddStatementText(std::string_view SQL, TStatementType StatementType,
                                     const std::string& ObjName, TStmtObjType ObjType,
                                     TStatementAction Action, const std::string& SubName,
                                     TStatement*& Statement) {
    if (OnStatement)
        OnStatement(this, SQL, StatementType, ObjName, ObjType, Action, SubName, Statement);
}

void TCustomParser::EmitStatement(TStatementType StatementType, const std::string& ObjName,
                                  TStmtObjType ObjType, TStatementAction Action,
                                  const std::string& SubName, TStatement*& Statement) {
    // Cleared first, so the caller sees null when there is no handler.
    Statement = nullptr;
    if (!OnStatement) return;
    // The slice ends before the current token, normally the terminator. The handler gets a view
    // into the source, which is valid only while that source is held.
    AddStatementText(TrimmedSourceView(StatementStart, TokenStart - StatementStart), StatementType,
                     ObjName, ObjType, Action, SubName, Statement);
}

std::string TCustomParser::TokenName(std::uint8_t Code) const {
    return ResWords.WordOf(Code);
}

// Reports a mismatch but does not consume the token, so callers test TokenType again before they
// use its value, as ReadType does after NextExpect(tkInteger).
void TCustomParser::Expect(std::uint8_t Code) {
    if (TokenType == Code) return;
    std::string msg = "Missing: ";
    msg += Code == tkTerminator ? std::string("<TERM>") : TokenName(Code);
    msg += " (" + TokenName(TokenType);
    if (TokenType == tkIdent) msg += ": " + TokenText;
    msg += ")";
    Error(msg);
}

// Checks the current token and then moves on, even after a mismatch; NextExpect does it the other
// way round and leaves the checked token current.
void TCustomParser::ExpectNext(std::uint8_t Code) {
    Expect(Code);
    NextToken();
}

void TCustomParser::NextExpect(std::uint8_t Code) {
    NextToken();
    Expect(Code);
}

// number: digits ["." digits] ["E" ["+" | "-"] digits], or "." digits
std::int32_t TCustomParser::ReadNumber() {
    // Most numbers are digits alone: read at once.
    if (IsDigit(Ch)) {
        const char* const text = FSource.data();
        const std::size_t size = FSource.size();
        // CursorIndex is the index after Ch, so the number starts one before it. For "42," the
        // scan stops at the comma, StrValue becomes "42" and JumpTo puts the comma in Ch.
        const std::size_t first = CursorIndex() - 1;
        std::size_t next = first + 1;
        while (next < size && IsDigit(text[next]))
            ++next;
        const char after = next < size ? UpChar(text[next]) : '\0';
        if (after != '.' && after != 'E') {
            StrValue.clear();
            StrValue.append(text + first, next - first);
            JumpTo(next);
            // from_chars leaves v unchanged when the digits exceed 32 bits, so the result is then
            // 0 while StrValue still holds all the digits.
            std::int32_t v = 0;
            std::from_chars(StrValue.data(), StrValue.data() + StrValue.size(), v);
            return v;
        }
    }
    bool dot = true;
    bool exp = true;
    bool sign = false;
    StrValue.clear();
    auto allowed = [&](char c) {
        c = UpChar(c);
        return IsDigit(c) || (dot && c == '.') || (exp && c == 'E') ||
               (sign && (c == '+' || c == '-'));
    };
    // The test looks at the character after Ch while the body stores Ch, so the last character is
    // added after the loop. For "12.5" the loop stores "12." and the "5" follows.
    while (allowed(PeekChar())) {
        StrValue += Ch;
        const char n = UpChar(PeekChar());
        if (n == '.') {
            dot = false;
        } else if (n == 'E') {
            sign = true;
            dot = false;
            exp = false;
        } else if (n == '+' || n == '-') {
            sign = false;
        }
        NextChar();
    }
    StrValue += Ch;
    NextChar();
    const char* b = StrValue.data();
    const char* e = b + StrValue.size();
    if (StrValue.find('.') != std::string::npos) {
        // Replaces the tkInteger the caller set beforehand, so TokenType must be assigned before
        // ReadNumber is called, not after. The value is in FloatValue and the returned 0 goes to
        // IntValue.
        FloatValue = 0;
        std::from_chars(b, e, FloatValue);
        TokenType = tkFloat;
        return 0;
    }
    std::int32_t v = 0;
    std::from_chars(b, e, v);
    return v;
}

// string: quote { character | quote quote } quote
void TCustomParser::ReadString(std::string& S) {
    S.clear();
    const char quote = Ch;
    if (ServerType != 3) {
        // Without escapes the text runs from quote to quote: copied a piece
        // at a time, each doubled quote read as one.
        const char* const text = FSource.data();
        const std::size_t size = FSource.size();
        // Starts just after the opening quote. For 'a''b' the first find stops at the doubled
        // quote, which adds "a" and one quote; the second adds "b" and ends at the closing quote.
        // An unclosed string takes the rest of the text.
        std::size_t i = CursorIndex();
        for (;;) {
            const std::size_t q = FSource.find(quote, i);
            const std::size_t stop = q == std::string_view::npos ? size : q;
            S.append(text + i, stop - i);
            i = stop;
            if (stop == size || stop + 1 >= size || text[stop + 1] != quote) break;
            S += quote;
            i = stop + 2;
        }
        // Ctrl-Z reads as a blank.
        std::replace(S.begin(), S.end(), '\x1A', ' ');
        JumpTo(i);
        if (Ch == quote) NextChar();
        return;
    }
    NextChar();
    while (!AtEnd()) {
        if (Ch == quote) {
            // A doubled quote stands for one quote; a single one ends the string and is passed
            // over after the loop.
            if (PeekChar() != quote) break;
            S += quote;
            NextChar();
            NextChar();
            continue;
        }
        if (ServerType == 3 && Ch == '\\') {
            NextChar();
            if (AtEnd()) break;
            switch (Ch) {
            case 'r':
                S += '\r';
                break;
            case 'n':
                S += '\n';
                break;
            case 't':
                S += '\t';
                break;
            case 'b':
                S += '\b';
                break;
            case 'z':
                S += '\x1A';
                break;
            case '0':
                S += '\0';
                break;
            // Other escaped characters stand for themselves, so an escaped quote does not end the
            // string and a doubled backslash gives one.
            default:
                S += Ch;
                break;
            }
            NextChar();
            continue;
        }
        S += Ch;
        NextChar();
    }
    if (Ch == quote) NextChar();
}

void TCustomParser::ReadIdentifier() {
    // Ch is the word's first character; the cursor moves over the rest at
    // once and reads the character after the word.
    const char* const text = FSource.data();
    const std::size_t size = FSource.size();
    const std::size_t first = std::size_t(Pos - 2);
    std::size_t next = first + 1;
    while (next < size && IsIdentChar(text[next]))
        ++next;
    JumpTo(next);
    // clear and append: a plain copy into the buffer the text already has.
    TokenText.clear();
    TokenText.append(text + first, next - first);
}

// Copies from the opening parenthesis to its match, both included, reading characters instead of
// tokens. From " (a(b)c) x" it takes "(a(b)c)" and leaves the cursor on the blank. TokenType still
// describes the token before the parenthesis, so the caller must call NextToken afterwards.
void TCustomParser::ReadParenthesized(std::string& S) {
    S.clear();
    while (!AtEnd() && (IsBlank(Ch) || Ch == '\0'))
        NextChar();
    int depth = 0;
    while (!AtEnd()) {
        S += Ch;
        if (Ch == '(')
            ++depth;
        else if (Ch == ')')
            --depth;
        NextChar();
        if (depth <= 0) break;
    }
}

// Only the pair CR LF ends a line here; a lone CR or LF is passed over. The cursor is left on the
// LF.
char TCustomParser::SkipToLineEnd() {
    while (!AtEnd() && !(Ch == '\r' && PeekChar() == '\n'))
        NextChar();
    return NextChar();
}

bool TCustomParser::MoveOverBlanks() {
    if (AtEnd() || !IsBlank(Ch)) return false;
    // Blanks and Ctrl-Z (which reads as a blank), looked up in a table.
    static constexpr auto kBlank = [] {
        std::array<bool, 256> t{};
        for (const char c : {' ', '\t', '\r', '\n', '\x1A'})
            t[static_cast<unsigned char>(c)] = true;
        return t;
    }();
    const char* const text = FSource.data();
    const std::size_t size = FSource.size();
    std::size_t next = std::size_t(Pos - 1);
    while (next < size && kBlank[static_cast<unsigned char>(text[next])])
        ++next;
    JumpTo(next);
    return true;
}

// Knows blanks only. At "-" or "/" it returns false, which ends the skipping loop in NextToken and
// lets the character become a token.
bool TCustomParser::SkipWhitespace() {
    return MoveOverBlanks();
}

void TCustomParser::NextToken() {
    TokenType = tkEOF;
    // Provisional: ScanToken sets it again once the blanks are behind, and the end of the text has
    // its own value below.
    TokenStart = Pos - 1;
    if (!AtEnd()) {
        // Blanks are passed over here; the other whitespace (comments)
        // starts with "-" or "/".
        for (;;) {
            // Blanks and comments may alternate, so the loop goes round until neither is left.
            if (IsBlank(Ch)) MoveOverBlanks();
            if (!((Ch == '-' || Ch == '/') && SkipWhitespace())) break;
        }
    }
    if (AtEnd()) {
        TokenStart = Pos;
        if (OnProgressUpdate) ReportLines();
        return;
    }
    // Signs and strings thus have an empty TokenText here. StrValue is not cleared and keeps the
    // last string or number until another is read.
    TokenText.clear();
    const std::int32_t before = Pos;
    ScanToken();
    AfterToken();
    // A token must move the cursor, or loops such as the one in ParseStatements would never end;
    // one character is dropped to force progress.
    if (Pos == before && !AtEnd()) {
        ErrorMessage(std::string("Parser ") + ClassName() + " deadlock.");
        NextChar();
    }
    if (OnProgressUpdate) ReportLines();
}

void TCustomParser::ScanToken() {
    // Single-character tokens break out of the switch to the shared NextChar at the end; longer
    // ones move the cursor themselves and return.
    TokenStart = Pos - 1;
    // Two-character operators of servers that allow blanks inside them.
    auto skipInnerBlanks = [this] {
        // With these two server types "< =" is read as tkLessEqual. In "a < b" the blanks are
        // passed as well, but the token stays tkLess.
        if (ServerType == 5 || ServerType == 8)
            while (!AtEnd() && IsBlank(Ch))
                NextChar();
    };
    const char c = Ch;
    switch (c) {
    case '\'':
    case '"':
    case '`':
        TokenType = tkString;
        QuoteChar = c;
        ReadString(StrValue);
        return;
    case '(':
        TokenType = tkLParen;
        break;
    case ')':
        TokenType = tkRParen;
        break;
    case ',':
        TokenType = tkComma;
        break;
    case '-':
        TokenType = tkMinus;
        break;
    case '+':
        TokenType = tkPlus;
        break;
    case '*':
        TokenType = tkStar;
        break;
    case '/':
        TokenType = tkSlash;
        break;
    case '[':
        TokenType = tkLBracket;
        break;
    case ']':
        TokenType = tkRBracket;
        break;
    case '\\':
        TokenType = tkBackslash;
        break;
    case '%':
        TokenType = tkPercent;
        break;
    case '&':
        TokenType = tkAmpersand;
        break;
    case ':':
        TokenType = tkColon;
        break;
    case ';':
        TokenType = tkSemicolon;
        break;
    case '@':
        TokenType = tkAt;
        break;
    case '=':
        NextChar();
        skipInnerBlanks();
        if (Ch == '=') {
            TokenType = tkDoubleEqual;
            NextChar();
        } else {
            TokenType = tkEqual;
        }
        return;
    case '<':
        NextChar();
        skipInnerBlanks();
        if (Ch == '=') {
            TokenType = tkLessEqual;
            NextChar();
        } else if (Ch == '>') {
            TokenType = tkNotEqual;
            NextChar();
        } else {
            TokenType = tkLess;
        }
        return;
    case '>':
        NextChar();
        skipInnerBlanks();
        if (Ch == '=') {
            TokenType = tkGreaterEqual;
            NextChar();
        } else {
            TokenType = tkGreater;
        }
        return;
    case '!':
        if (PeekChar() == '=' || ServerType == 5 || ServerType == 8) {
            NextChar();
            skipInnerBlanks();
            if (Ch == '=') {
                TokenType = tkNotEqual;
                NextChar();
                return;
            }
        }
        // A lone "!" is no operator of the language.
        FScanning = true;
        Error("Invalid char in source text: \"!\".");
        FScanning = false;
        // With ServerType 5 or 8 the cursor may already be past the sign. In "! x" Ch is then the
        // x, which must stay for the next token.
        if (c == Ch) NextChar();
        TokenType = tkEOF;
        return;
    case '.':
        if (IsDigit(PeekChar())) {
            TokenType = tkInteger;
            IntValue = ReadNumber();
            return;
        }
        TokenType = tkDot;
        break;
    default:
        if (IsDigit(c)) {
            TokenType = tkInteger;
            IntValue = ReadNumber();
            return;
        }
        if (IsLetter(c)) {
            ScanWord();
            return;
        }
        FScanning = true;
        Error(std::string("Invalid char in source text: \"") + c + "\".");
        FScanning = false;
        NextChar();
        TokenType = tkEOF;
        return;
    }
    NextChar();
}

// The keyword lookup gets the spelling of the source. Only identifiers are raised to upper case; a
// keyword keeps its spelling in TokenText, so ReadTypeOfColumn raises it itself when it uses one
// as a name.
void TCustomParser::ScanWord() {
    ReadIdentifier();
    TokenType = KeywordCode();
    if (TokenType == tkIdent)
        for (char& t : TokenText)
            t = UpChar(t);
}

std::uint8_t TCustomParser::KeywordCode() {
    const int code = ResWords.Find(TokenText);
    return code < 0 ? std::uint8_t(tkIdent) : std::uint8_t(code);
}

// A word the table holds as a keyword never matches, since its TokenType is not tkIdent. Where a
// word may be either, both must be tested, as ScanPsqlBody does with CASE.
bool TCustomParser::IsWord(const std::string& W) const {
    return TokenType == tkIdent && support::SameText(TokenText, W);
}

void TCustomParser::ExpectWord(const std::string& W) {
    if (!IsWord(W)) Error("Must be: " + support::UpperAscii(W));
}

void TCustomParser::Error(const std::string& Msg) {
    // Only the first error is shown; later ones are just collected. The test must come before
    // Messages.Add, after which HasErrors would count this very error.
    if (!FErrorSeen && !Messages.HasErrors()) ErrorMessage(Msg + PositionText());
    Messages.Add(Msg, ScriptName, GetColumn(), GetLine(), mkError);
    // Each message gets one place, added right after it here and in AddWarning, so both lists stay
    // in step. FScanning tells errors raised inside ScanToken from those about a complete token.
    FMessagePlaces.push_back({TokenStart, FScanning});
    FErrorSeen = true;
}

void TCustomParser::AddWarning(const std::string& Msg) {
    Messages.Add(Msg, ScriptName, GetColumn(), GetLine(), mkWarning);
    FMessagePlaces.push_back({TokenStart, FScanning});
}

std::string TCustomParser::PositionText() const {
    return "\r\nScript: " + ScriptName + " Line:" + std::to_string(Line()) +
           " Pos:" + std::to_string(Col()) + "\r\n";
}

std::string TCustomParser::TrimmedSource(std::int32_t From, std::int32_t Count) const {
    return std::string(TrimmedSourceView(From, Count));
}

// Clips the range to the source and returns a view into it, which must not outlive the source
// text; TrimmedSource returns a copy instead. The sums are done in 64 bits so that From + Count
// cannot overflow.
std::string_view TCustomParser::TrimmedSourceView(std::int32_t From, std::int32_t Count) const {
    if (Count <= 0) return {};
    // What CopySource adds beyond the text is #0, which the trim removes.
    const std::int64_t from = std::int64_t(From) - 1;
    const std::int64_t lo = std::max<std::int64_t>(from, 0);
    const std::int64_t hi = std::min<std::int64_t>(from + Count, std::int64_t(FSource.size()));
    if (hi <= lo) return {};
    return support::TrimmedControlsView(FSource.substr(std::size_t(lo), std::size_t(hi - lo)));
}

// The result is always Count characters long, with #0 for positions outside the source. For the
// source "abc", From 3 and Count 4 give "c" and three #0. Subtracting from in the target offset
// keeps the text in place when From lies before the start.
std::string TCustomParser::CopySource(std::int32_t From, std::int32_t Count) const {
    if (Count <= 0) return {};
    std::string r(std::size_t(Count), '\0');
    const std::int64_t from = std::int64_t(From) - 1;
    const std::int64_t lo = std::max<std::int64_t>(from, 0);
    const std::int64_t hi = std::min<std::int64_t>(from + Count, std::int64_t(FSource.size()));
    if (hi > lo) FSource.copy(r.data() + (lo - from), std::size_t(hi - lo), std::size_t(lo));
    return r;
}

} // namespace engine
