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
    const bool block = Ch == '/' && PeekChar() == '*';
    if (!block && !(Ch == '-' && PeekChar() == '-')) return false;
    // The text runs from after the opening pair up to "*/" (left behind as
    // well) or up to the CR LF that ends the line (left for the blanks).
    const std::size_t start = std::size_t(CharPos() + 1);
    const std::size_t found = SourceText().find(block ? "*/" : "\r\n", start);
    const std::size_t end = std::min(found, SourceText().size());
    CommentText.assign(SourceText(), start, end - start);
    JumpTo(block && found != std::string_view::npos ? end + 2 : end);
    return true;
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
