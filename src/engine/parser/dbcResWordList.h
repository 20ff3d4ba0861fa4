// The parser's word list: token display names and keywords, each word with a
// one-byte token code. Words compare case-insensitively; the list stays sorted
// so that keyword lookups bisect.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TResWordList {
public:
    TResWordList() = default;
    TResWordList(const TResWordList&) = delete;
    TResWordList& operator=(const TResWordList&) = delete;

    // Adds Word with Code; a word already present keeps its first entry.
    void Add(std::string_view word, std::uint8_t code);
    void Clear();

    std::size_t Count() const { return FItems.size(); }
    const std::string& Word(std::size_t index) const { return FItems[index].Word; }
    std::uint8_t GetCode(std::size_t index) const { return FItems[index].Code; }

    // Code of Word (any case), or -1 when the list does not hold it.
    int Find(std::string_view word) const;

    // The last word in sorted order whose code is Code ("<???>" when none):
    // of two synonyms the one that sorts later names the code (INTEGER, not INT).
    const std::string& WordOf(std::uint8_t code) const;

private:
    struct Entry {
        std::string Key; // upper case, the sort key
        std::string Word;
        std::uint8_t Code;
    };
    std::vector<Entry> FItems;
    // Display name per code, rebuilt after a change of the list.
    mutable std::array<int, 256> FNameIndex{};
    mutable bool FNamesValid = false;
};

} // namespace engine
