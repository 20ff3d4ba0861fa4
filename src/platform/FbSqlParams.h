// Parameter markers in SQL text. Named parameters are written ":NAME" (or
// "?NAME"), positional ones as a bare "?"; markers inside string literals,
// quoted identifiers and comments are text. The server takes "?" only, so
// every marker is replaced by "?" and the names are kept by position.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FbParsedSql {
    std::string Text;                 // the text with every marker replaced by "?"
    std::vector<std::string> Markers; // name of each marker in order; "" for a bare "?"
};

FbParsedSql ParseSqlParams(std::string_view sql);

// The closing character of an alternative-quote literal Q'<...>' opened with
// Open: the partner of ( [ { <, else the same character.
constexpr char AlternativeQuoteClose(char Open) {
    switch (Open) {
    case '(':
        return ')';
    case '[':
        return ']';
    case '{':
        return '}';
    case '<':
        return '>';
    default:
        return Open;
    }
}

} // namespace platform
