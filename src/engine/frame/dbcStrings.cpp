/*
 * Stores text as lines and joins them again; each change is complete before Changed runs, so a
 * handler sees the new content.
 */
#include "engine/frame/dbcStrings.h"

namespace engine {

void TDBCStrings::Add(const std::string& line) {
    FLines.push_back(line);
    Changed();
}

void TDBCStrings::Clear() {
    FLines.clear();
    Changed();
}

void TDBCStrings::SetText(const std::string& text) {
    FLines.clear();
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            FLines.push_back(line);
            line.clear();
            // Skips the LF of a CR LF pair, which would otherwise add an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // Only an unterminated last line is left here, so "A\r\n" gives one line.
    if (!line.empty()) FLines.push_back(line);
    Changed();
}

std::string TDBCStrings::Text() const {
    std::string text;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        if (i) text += "\r\n";
        text += FLines[i];
    }
    return text;
}

void TDBCStrings::Changed() {
    if (OnChange) OnChange();
}

} // namespace engine
