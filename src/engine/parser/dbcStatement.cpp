#include "engine/parser/dbcStatement.h"

namespace engine {

std::vector<std::string> SplitScriptLines(std::string_view Text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(Text.substr(start, i - start));
        if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < Text.size()) lines.emplace_back(Text.substr(start));
    return lines;
}

void TStatement::SetText(std::string_view Text) {
    SQL = SplitScriptLines(Text);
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
