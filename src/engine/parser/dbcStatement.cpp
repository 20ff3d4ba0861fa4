/*
 * Brings text with CR LF, CR or LF line ends into one form: lines joined by CR LF without a
 * closing break, plus a line count. SetText does this through the TStatementLines constructor,
 * which shares the script buffer where it can and copies otherwise. The line readers search that
 * joined text again on each call and rely on its form.
 */
#include "engine/parser/dbcStatement.h"

#include "engine/parser/dbcScriptText.h"

#include <algorithm>
#include <cstdint>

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

TStatementLines::TStatementLines(std::string_view Text, std::shared_ptr<const std::string> Source) {
    // A text whose every line ends with CR LF (a script's statements are cut
    // from such a buffer) is already the joined form: taken over whole.
    // That is: every CR is followed by an LF, and there is no other LF.
    std::size_t breaks = 0;
    bool inForm = true;
    for (std::size_t cr = Text.find('\r'); cr != std::string_view::npos && inForm;
         cr = Text.find('\r', cr + 2)) {
        inForm = cr + 1 < Text.size() && Text[cr + 1] == '\n';
        ++breaks;
    }
    inForm = inForm && CountLineFeeds(Text) == breaks;
    if (inForm) {
        const bool closed = Text.size() >= 2 && Text.substr(Text.size() - 2) == "\r\n";
        const std::string_view joined = closed ? Text.substr(0, Text.size() - 2) : Text;
        // The count is what tells no lines from one empty line, as both have an empty joined text:
        // "" gives 0, "\r\n" is closed and gives 1. "a\r\nb" is not closed and gives 1 + 1 = 2.
        FCount = Text.empty() ? 0 : breaks + (closed ? 0 : 1);
        // Pointer comparison through integers: Text need not lie in Source.
        const auto at = reinterpret_cast<std::uintptr_t>(joined.data());
        const auto from = Source ? reinterpret_cast<std::uintptr_t>(Source->data()) : 0;
        if (Source && at >= from && at + joined.size() <= from + Source->size()) {
            FSource = std::move(Source);
            FOffset = at - from;
            FLength = joined.size();
        } else {
            FText.assign(joined);
        }
        return;
    }
    FText.reserve(Text.size());
    std::size_t start = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c != '\r' && c != '\n') continue;
        // The break goes before each line but the first, so none is left at the end, as above:
        // "a\nb\n" becomes "a\r\nb" with a count of 2.
        if (FCount++) FText += "\r\n";
        FText.append(Text.substr(start, i - start));
        if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < Text.size()) {
        if (FCount++) FText += "\r\n";
        FText.append(Text.substr(start));
    }
}

std::string TStatementLines::operator[](std::size_t I) const {
    const std::string_view joined = Joined();
    std::size_t start = 0;
    for (; I > 0; --I)
        start = joined.find("\r\n", start) + 2;
    const std::size_t end = joined.find("\r\n", start);
    return std::string(
        joined.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::vector<std::string> TStatementLines::ToVector() const {
    const std::string_view joined = Joined();
    std::vector<std::string> lines;
    lines.reserve(FCount);
    // Bounded by FCount, so an empty text gives no line when the count is 0 and one empty line
    // when it is 1.
    for (std::size_t start = 0; lines.size() < FCount;) {
        const std::size_t end = joined.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(joined.substr(start));
            break;
        }
        lines.emplace_back(joined.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The new lines are complete before SQL is replaced, so Text may be a view of this record's own
// text.
void TStatement::SetText(std::string_view Text, std::shared_ptr<const std::string> Source) {
    SQL = TStatementLines(Text, std::move(Source));
}

} // namespace engine
