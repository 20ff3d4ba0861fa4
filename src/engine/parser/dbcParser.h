// Base of every script parser: the character cursor with line and column,
// the token reader, the expectation and error routines, progress and log
// reporting, statement hand-over to the executor and the filing of objects
// and dependency links into the database structure.
#pragma once

#include "engine/frame/EngineEvents.h"
#include "engine/frame/MsgManager.h"
#include "engine/parser/dbcResWordList.h"
#include "engine/parser/dbcScriptText.h"
#include "engine/parser/dbcStatement.h"
// The parsers' text routines (trimming, ASCII case) are support's.
#include "support/StringFuncs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TObjs;
class TDbObj;
class TFldData;
class TStatement;
class TCustomParser;

// Token codes of the lexer; dialect parsers add their keywords from 30 up.
enum TTokenCode : std::uint8_t {
    tkEOF = 0,
    tkIdent = 1,
    tkFloat = 2,
    tkString = 3,
    tkInteger = 4,
    tkLParen = 5,
    tkRParen = 6,
    tkComma = 7,
    tkMinus = 8,
    tkPlus = 9,
    tkStar = 10,
    tkSlash = 11,
    tkTerminator = 12,
    tkSemicolon = 13,
    tkEqual = 14,
    tkDot = 15,
    tkColon = 16,
    tkConcat = 17,
    tkLess = 18,
    tkGreater = 19,
    tkLessEqual = 20,
    tkGreaterEqual = 21,
    tkNotEqual = 22,
    tkDoubleEqual = 23,
    tkLBracket = 24,
    tkRBracket = 25,
    tkAt = 26,
    tkBackslash = 27,
    tkPercent = 28,
    tkAmpersand = 29,
};

// Receives each finished statement; the executor returns the record it made
// (or null when it refused the statement). SQL lies in the parser's source
// text (SharedSource) when the statement is the script's own text, and is
// valid only during the call.
using TStatementCallback =
    std::function<void(TCustomParser* Parser, std::string_view SQL, TStatementType StatementType,
                       const std::string& ObjName, TStmtObjType ObjType, TStatementAction Action,
                       const std::string& SubName, TStatement*& Statement)>;

class TCustomParser : public TEngineComponent {
public:
    // Structure may be null.
    explicit TCustomParser(TObjs* Structure);
    virtual ~TCustomParser();
    TCustomParser(const TCustomParser&) = delete;
    TCustomParser& operator=(const TCustomParser&) = delete;

    const char* ClassName() const override { return "TCustomParser"; }

    // Parses the lines (joined with CR LF) into Structure.
    virtual void Parse(const std::vector<std::string>& Strings, TObjs* Structure);
    // Parses a whole script (one buffer, CR LF line ends) through Parse
    // without splitting it into lines first.
    void ParseScript(TScriptText Script, TObjs* Structure);

    virtual void SetServerType(std::uint8_t Code);
    virtual bool MatchTerminator();
    // Reports that the reading has reached line AtLine.
    virtual void Progress(std::int32_t AtLine);
    virtual void LogLine(const std::string& Text);
    virtual void ErrorMessage(const std::string& Text);
    virtual void AddStatementText(std::string_view SQL, TStatementType StatementType,
                                  const std::string& ObjName, TStmtObjType ObjType,
                                  TStatementAction Action, const std::string& SubName,
                                  TStatement*& Statement);
    virtual void EmitStatement(TStatementType StatementType, const std::string& ObjName,
                               TStmtObjType ObjType, TStatementAction Action,
                               const std::string& SubName, TStatement*& Statement);
    virtual std::string TokenName(std::uint8_t Code) const;
    // Files Obj in the structure and returns it; null when it was not filed.
    // A refused object is destroyed when FreeIfRejected; otherwise it stays
    // alive (unfiled) until the structure, or without one the parser, goes,
    // so that pointers and dependency records to it stay valid.
    virtual TDbObj* AddObject(std::unique_ptr<TDbObj> Obj, bool FreeIfRejected);
    virtual void Expect(std::uint8_t Code);
    // An optional "(" precision ["," scale] ")" after the current token into
    // Item; without one the item gets precision 9 and scale 0.
    virtual void ReadSizeSpec(TFldData* Item);
    virtual void ExpectNext(std::uint8_t Code);
    virtual void NextExpect(std::uint8_t Code);
    // The cursor: reads the next character into Ch (#0 at the end, repeatable).
    // Only the position moves: line and column are counted when asked.
    char NextChar() {
        if (Pos > std::int32_t(FSource.size())) {
            Ch = '\0';
            return Ch;
        }
        char c = FSource[std::size_t(Pos - 1)];
        if (c == '\x1A') c = ' '; // Ctrl-Z reads as a blank
        ++Pos;
        Ch = c;
        return c;
    }
    // Moves the cursor to the 0-based index Next and reads the character
    // there into Ch, as NextChar would one character at a time.
    void JumpTo(std::size_t Next) {
        Pos = std::int32_t(Next) + 1;
        NextChar();
    }
    // Moves the cursor to the 0-based index Next, backwards or forwards, and
    // reads the character there (the end of the text at most).
    void SeekTo(std::size_t Next) { JumpTo(std::min(Next, FSource.size())); }
    // The character after Ch, and the one after that (#0 beyond the end).
    char PeekChar() const {
        return Pos >= 1 && Pos <= std::int32_t(FSource.size()) ? FSource[std::size_t(Pos - 1)]
                                                               : '\0';
    }
    char PeekNextChar() const {
        return Pos >= 0 && Pos + 1 <= std::int32_t(FSource.size()) ? FSource[std::size_t(Pos)]
                                                                   : '\0';
    }
    virtual std::int32_t ReadNumber();
    virtual void ReadString(std::string& S);
    virtual void NextToken();
    virtual void ReadIdentifier();
    virtual void ReadParenthesized(std::string& S);
    virtual char SkipToLineEnd();
    virtual void ScanToken();
    virtual void AfterToken() {}
    // Blanks and comments; true when there were any. They start with a
    // blank, "-" or "/": the token reader asks only there.
    virtual bool SkipWhitespace();
    virtual void InitResWords();
    virtual bool IsWord(const std::string& W) const;
    virtual void ExpectWord(const std::string& W);
    virtual void ParseStatements();
    virtual void Error(const std::string& Msg);
    virtual std::string PositionText() const;
    virtual std::uint8_t KeywordCode();
    virtual void GetTerminatorText(std::string& S) const { S.assign(1, ';'); }
    virtual std::string MakeComment(const std::string& S) const { return "/* " + S + " */"; }

    // Whether log lines are taken at all (texts built only for the log can
    // then be skipped).
    bool LogWanted() const { return bool(OnLogNextLine); }

    void SetTerminator(const std::string& S);
    // The line of Ch (1-based) and its column as the cursor counts it: the
    // first character of a line is column 2 once read, as if a line end
    // stood before the text's first line. Both are counted from the text
    // when asked (from the place asked last, so asking as the reading moves
    // on costs only the characters in between).
    std::int32_t Line() const {
        MarkLinesTo(CursorIndex());
        return FLineMark.Line;
    }
    std::int32_t Col() const {
        MarkLinesTo(CursorIndex());
        return std::int32_t(std::int64_t(CursorIndex()) - FLineMark.LastLf);
    }
    std::int32_t GetLine() const { return Line(); }
    std::int32_t GetColumn() const { return Col() - 1; }
    // Count characters from the 1-based position From, #0 beyond the end.
    std::string CopySource(std::int32_t From, std::int32_t Count) const;
    // CopySource (From, Count) without the bytes up to and including the blank
    // around it (support::TrimmedControls), and without the intermediate copy.
    std::string TrimmedSource(std::int32_t From, std::int32_t Count) const;
    // The same text as a view into the source (no #0 padding is needed: the
    // trim would remove it).
    std::string_view TrimmedSourceView(std::int32_t From, std::int32_t Count) const;
    void AddWarning(const std::string& Msg);

    // Obj references Other (through the column FieldName when not empty).
    void LinkDepend(TDbObj* Obj, TDbObj* Other, const std::string& FieldName);
    // Obj references the object called Name, looked up by the kinds in Codes:
    // dependency type numbers (0 table, 1 view, 2 trigger, 5 procedure,
    // 7 exception, 10 index, 14 generator, 15 function) or kind codes (100..).
    void LinkDepend(TDbObj* Obj, const std::string& Name, std::set<int> Codes);

    // True at the end of the text.
    bool AtEnd() const { return Ch == '\0' && Pos > std::int32_t(FSource.size()); }
    // 1-based position of Ch (one past the text at the end).
    std::int32_t CharPos() const { return AtEnd() ? Pos : Pos - 1; }
    std::string_view SourceText() const { return FSource; }
    // The source text itself, shared: statement records keep their text as a
    // part of it instead of a copy. Nil when no text is loaded.
    const std::shared_ptr<const std::string>& SharedSource() const { return FSourceText; }

    std::string Terminator;
    std::int32_t TermLen = 0;
    std::uint8_t ServerType = 0;
    char Ch = '\0';
    std::int32_t LineCount = 0;
    // 1-based position of the character after Ch: the characters before it
    // have been read.
    std::int32_t Pos = 1;
    std::uint8_t TokenType = tkEOF;
    // The name of the current token's type ("<EOF>", a keyword as written in
    // the word list).
    const std::string& TokenTypeName() const { return ResWords.WordOf(TokenType); }
    std::int32_t TokenStart = 1;
    std::int32_t StatementStart = 1;
    std::string ScriptName;
    std::string TokenText;
    std::int32_t IntValue = 0;
    std::string StrValue;
    char QuoteChar = '\0';
    double FloatValue = 0;
    TObjs* Objs = nullptr;
    TMsgManager Messages;
    TResWordList ResWords;
    // The characters a word may hold after its first (a table: the token
    // reader tests every character of every word).
    std::array<bool, 256> IdentChars{};

    TErrorMessageEvent OnErrorMessage;
    TLogNextLineEvent OnLogNextLine;
    TProgressUpdateEvent OnProgressUpdate;
    TStatementCallback OnStatement;

    // Puts Text under the cursor: position 1, line 1, first character read.
    void SetSource(std::string Text);

protected:
    void FreeSource();
    // The number of characters read (those before Pos).
    std::size_t CursorIndex() const {
        return std::min(std::size_t(std::max(Pos - 1, 0)), FSource.size());
    }
    // Counts the lines up to the 0-based index At into FLineMark.
    void MarkLinesTo(std::size_t At) const;
    // Reports each line the reading has reached since the last report.
    void ReportLines();
    // Skips blanks (line ends included); true when there were any.
    bool MoveOverBlanks();
    bool IsIdentChar(char c) const { return IdentChars[static_cast<unsigned char>(c)]; }
    // A word at Ch (a letter): a keyword's code, or tkIdent with the word in
    // upper case in TokenText.
    void ScanWord();

    // The text being parsed (SetSource), and a view of it for the reading code.
    std::shared_ptr<const std::string> FSourceText;
    std::string_view FSource;
    // Lines counted up to At: Line is 1 + the LFs before At, LastLf the
    // index of the last of them (-1 when none).
    struct TLineMark {
        std::size_t At = 0;
        std::int32_t Line = 1;
        std::int64_t LastLf = -1;
    };
    mutable TLineMark FLineMark;
    // The last line reported through Progress.
    std::int32_t FReportedLine = 0;
    // The script ParseScript hands to Parse.
    std::unique_ptr<TScriptText> FPendingScript;
    // An error has been recorded (saves scanning the messages every time).
    bool FErrorSeen = false;
    // Where each entry of Messages arose, in the same order: TokenStart at
    // the time, and whether the token reader reported it (a character that
    // starts no token) rather than the grammar.
    struct TMessagePlace {
        std::int32_t At;
        bool Scanned;
    };
    std::vector<TMessagePlace> FMessagePlaces;
    // The token reader is reporting a character that starts no token.
    bool FScanning = false;
    // Objects refused without a structure, kept until the parser goes.
    std::vector<std::unique_ptr<TDbObj>> FRejected;
};

} // namespace engine
