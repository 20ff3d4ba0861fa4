#include "engine/parser/dbcSQLParser.h"

#include "engine/model/dbcObjs.h"

#include <algorithm>

namespace engine {

TCustomSQLParser::TCustomSQLParser(TObjs* Structure)
    : TCustomParser(Structure), ConnectionOptions(std::make_unique<TConnectionOptions>()) {}

TCustomSQLParser::~TCustomSQLParser() = default;

void TCustomSQLParser::Parse(const std::vector<std::string>& Strings, TObjs* Structure) {
    TCustomParser::Parse(Strings, Structure);
    if (Objs) Objs->ConnectionOptions.Assign(*ConnectionOptions);
}

bool TCustomSQLParser::SkipWhitespace() {
    if ((Ch == '-' && PeekChar() == '-') || (Ch == '/' && PeekChar() == '*')) return SkipComment();
    return TCustomParser::SkipWhitespace();
}

// comment: "/*" text "*/" | "--" text CR LF
bool TCustomSQLParser::SkipComment() {
    CommentText.clear();
    if (Ch == '/' && PeekChar() == '*') {
        NextChar();
        NextChar();
        const std::int32_t start = CharPos();
        while (!AtEnd() && !(Ch == '*' && PeekChar() == '/'))
            NextChar();
        const std::int32_t end = CharPos();
        CommentText.assign(FSource, std::size_t(start - 1), std::size_t(end - start));
        if (!AtEnd()) {
            NextChar();
            NextChar();
        }
        return true;
    }
    if (Ch == '-' && PeekChar() == '-') {
        NextChar();
        NextChar();
        const std::int32_t start = CharPos();
        while (!AtEnd() && !(Ch == '\r' && PeekChar() == '\n'))
            NextChar();
        const std::int32_t end = CharPos();
        CommentText.assign(FSource, std::size_t(start - 1), std::size_t(end - start));
        return true;
    }
    return false;
}

void TCustomSQLParser::ScanToken() {
    // A terminator starts with its first character: most tokens do not.
    if (TermLen > 0 && Ch == Terminator[0] && MatchTerminator()) return;
    if (Ch == '|' && PeekChar() == '|') {
        TokenType = tkConcat;
        NextChar();
        NextChar();
        return;
    }
    TCustomParser::ScanToken();
}

void TCustomSQLParser::SkipUntil(std::initializer_list<std::uint8_t> Codes) {
    while (std::find(Codes.begin(), Codes.end(), TokenType) == Codes.end()) {
        if (TokenType == tkEOF) return;
        NextToken();
    }
}

void TCustomSQLParser::GetSourceText(std::int32_t From, std::string& S) const {
    S = TrimmedSource(From, TokenStart - From);
}

} // namespace engine
