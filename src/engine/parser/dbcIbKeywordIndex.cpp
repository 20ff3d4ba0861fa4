#include "engine/parser/dbcIbKeywordIndex.h"

#include <array>
#include <cstdint>

namespace engine {

namespace {

char UpperChar(char c) noexcept {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// A hash of the word in upper case from its length and three of its
// letters: constant work per word, and with the table mostly empty a word
// that is no keyword (most words of a script) usually ends at an empty slot.
std::uint32_t HashWord(std::string_view Word) noexcept {
    const std::size_t n = Word.size();
    if (n == 0) return 0;
    std::uint32_t h = std::uint32_t(n) * 0x9E3779B1u;
    h ^= std::uint32_t(static_cast<unsigned char>(UpperChar(Word[0]))) * 0x85EBCA77u;
    h += std::uint32_t(static_cast<unsigned char>(UpperChar(Word[n / 2]))) * 0xC2B2AE3Du;
    h ^= std::uint32_t(static_cast<unsigned char>(UpperChar(Word[n - 1]))) * 0x27D4EB2Fu;
    return h ^ (h >> 15);
}

// Whether Text in upper case is Word (an upper-case keyword of Text's
// length); keywords are short, a plain loop beats a call of memcmp.
bool SameWord(const char* Word, std::string_view Text) noexcept {
    for (std::size_t i = 0; i < Text.size(); ++i)
        if (Word[i] != UpperChar(Text[i])) return false;
    return true;
}

// Slots of a table under a tenth full (some 190 words), so that a
// miss, the common case for identifiers, usually ends at the first slot.
constexpr std::size_t kSlots = 2048;

struct TSlot {
    const TIbKeywordEntry* Entry = nullptr;
    std::uint32_t Hash = 0;
    std::uint32_t Length = 0;
};

class TKeywordIndex {
public:
    TKeywordIndex() {
        for (const TIbKeywordEntry& e : IbKeywordTable()) {
            const std::string_view word(e.Word);
            const std::uint32_t h = HashWord(word);
            std::size_t i = h & (kSlots - 1);
            bool taken = false;
            while (FSlots[i].Entry != nullptr) {
                if (FSlots[i].Hash == h && word == FSlots[i].Entry->Word) {
                    taken = true; // the first entry of a word stays
                    break;
                }
                i = (i + 1) & (kSlots - 1);
            }
            if (!taken) FSlots[i] = TSlot{&e, h, std::uint32_t(word.size())};
        }
    }

    const TIbKeywordEntry* Find(std::string_view Word) const noexcept {
        const std::uint32_t h = HashWord(Word);
        for (std::size_t i = h & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
            const TSlot& s = FSlots[i];
            if (s.Entry == nullptr) return nullptr;
            if (s.Hash == h && s.Length == Word.size() && SameWord(s.Entry->Word, Word))
                return s.Entry;
        }
    }

private:
    std::array<TSlot, kSlots> FSlots{};
};

} // namespace

const TIbKeywordEntry* FindIbKeyword(std::string_view Word) noexcept {
    static const TKeywordIndex index;
    return index.Find(Word);
}

} // namespace engine
