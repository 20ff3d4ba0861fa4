#include "engine/parser/dbcStatement.h"

namespace engine {

void TStatement::SetText(std::string_view Text) {
    SQL.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c != '\r' && c != '\n') continue;
        SQL.emplace_back(Text.substr(start, i - start));
        if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Like a string list, a text that ends with a line break has no empty
    // last line.
    if (start < Text.size()) SQL.emplace_back(Text.substr(start));
}

std::string TStatement::Text() const {
    std::string r;
    for (std::size_t i = 0; i < SQL.size(); ++i) {
        if (i) r += "\r\n";
        r += SQL[i];
    }
    return r;
}

} // namespace engine
