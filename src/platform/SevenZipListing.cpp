/*
 * Turns the text of a 7-Zip technical listing into item records in one forward walk over its
 * lines. The walk has three stages that share one line index: it skips blank lines to test for the
 * banner, reads the archive's properties up to the row of dashes, then builds items until the text
 * ends. Lines, keys and values are views into the caller's text, but whatever the result keeps is
 * copied into strings, so the result may outlive that text.
 */
#include "platform/SevenZipListing.h"

#include <charconv>

namespace platform {
namespace {

// Splits Text into lines without their CR LF / LF ends.
std::vector<std::string_view> Lines(std::string_view Text) {
    std::vector<std::string_view> lines;
    while (!Text.empty()) {
        const auto nl = Text.find('\n');
        std::string_view line = Text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        Text.remove_prefix(nl + 1);
    }
    return lines;
}

// Splits at the first " = ", so a value may hold the same sequence: "Path = a = b" gives the key
// "Path" and the value "a = b".
bool SplitKeyValue(std::string_view Line, std::string_view& Key, std::string_view& Value) {
    const auto eq = Line.find(" = ");
    if (eq == std::string_view::npos) {
        // "Key =" with an empty value loses its trailing blank in some builds.
        if (Line.size() >= 2 && Line.substr(Line.size() - 2) == " =") {
            Key = Line.substr(0, Line.size() - 2);
            Value = {};
            return !Key.empty();
        }
        return false;
    }
    Key = Line.substr(0, eq);
    Value = Line.substr(eq + 3);
    return !Key.empty();
}

} // namespace

bool IsUnsafeItemPath(std::string_view Path) {
    if (Path.empty()) return true;
    if (Path.front() == '/' || Path.front() == '\\') return true;
    if (Path.size() >= 2 && Path[1] == ':') return true;
    std::size_t start = 0;
    while (start <= Path.size()) {
        std::size_t end = Path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = Path.size();
        // Parts are compared whole: "a/../b" is refused, while "a..b" passes.
        if (Path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

SevenZipListing ParseSevenZipListing(std::string_view Text) {
    SevenZipListing listing;
    const std::vector<std::string_view> lines = Lines(Text);
    std::size_t i = 0;
    while (i < lines.size() && lines[i].find_first_not_of(' ') == std::string_view::npos)
        ++i;
    listing.Banner = i < lines.size() && lines[i].starts_with("7-Zip");

    bool inProps = false;
    for (; i < lines.size(); ++i) {
        // Stops on the separator, not past it; the ++i that starts the item loop steps over it.
        if (lines[i] == "----------") break;
        if (lines[i] == "--") {
            inProps = true;
            continue;
        }
        std::string_view key, value;
        if (inProps && SplitKeyValue(lines[i], key, value) && key == "Type")
            listing.Type = std::string(value);
    }
    if (i == lines.size()) throw ListingError("the archive listing has no item section");

    // Points into listing.Items, whose growth may move the elements, so it is set again after each
    // push_back. A blank line makes it null, which turns a property without its own Path into an
    // error.
    SevenZipItem* item = nullptr;
    for (++i; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty()) {
            item = nullptr;
            continue;
        }
        std::string_view key, value;
        if (!SplitKeyValue(line, key, value))
            throw ListingError("unreadable line in the archive listing: " + std::string(line));
        if (key == "Path") {
            listing.Items.push_back({});
            item = &listing.Items.back();
            item->Path = std::string(value);
            item->UnsafePath = IsUnsafeItemPath(value);
            continue;
        }
        if (!item) throw ListingError("archive listing: \"" + std::string(key) + "\" before Path");
        if (key == "Size") {
            if (value.empty()) continue;
            const auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), item->Size);
            // from_chars stops at the first character that is no digit, so the end test is what
            // rejects "12x"; a number past 64 bits is reported in ec.
            if (ec != std::errc() || end != value.data() + value.size())
                throw ListingError("archive listing: bad size \"" + std::string(value) + "\"");
        } else if (key == "Folder") {
            item->IsFolder = value == "+";
        } else if (key == "Encrypted") {
            item->Encrypted = value == "+";
        } else if (key == "Attributes") {
            if (value.starts_with('D')) item->IsFolder = true;
        }
    }
    return listing;
}

} // namespace platform
