// The SQL parser base: statement terminator, comments as blanks, the "||"
// operator, and the connection options a script's CONNECT or CREATE DATABASE
// statement fills.
#pragma once

#include "engine/frame/dbcDBOptions.h"
#include "engine/parser/dbcParser.h"

#include <initializer_list>

namespace engine {

class TCustomSQLParser : public TCustomParser {
public:
    explicit TCustomSQLParser(TObjs* Structure);
    ~TCustomSQLParser() override;

    const char* ClassName() const override { return "TCustomSQLParser"; }

    void Parse(const std::vector<std::string>& Strings, TObjs* Structure) override;
    void ScanToken() override;
    bool SkipWhitespace() override;

    // Skips a block or line comment at the cursor into CommentText; false
    // when the cursor is at neither.
    bool SkipComment();
    // Reads tokens until the current one has a code of Codes (callers
    // include tkEOF so the loop ends at the end of the text).
    void SkipUntil(std::initializer_list<std::uint8_t> Codes);
    // The source from From up to the current token, trimmed.
    void GetSourceText(std::int32_t From, std::string& S) const;
    // The current name as it has to be written in a statement.
    virtual std::string QuoteCurrentName(const std::string& S) const { return S; }

    std::unique_ptr<TConnectionOptions> ConnectionOptions;
    std::string CommentText;
};

} // namespace engine
