#include "engine/parser/dbcIbKeywordIndex.h"

#include <array>
#include <cstdint>

namespace engine {

namespace {

char UpperChar(char c) noexcept {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::uint32_t HashWord(std::string_view Word) noexcept {
    std::uint32_t h = kIbKeywordHashSeed;
    for (const char c : Word)
        h = IbKeywordHashStep(h, c);
    return h;
}

// Whether Text in upper case is Word (an upper-case keyword of Text's
// length); keywords are short, a plain loop beats a call of memcmp.
bool SameWord(const char* Word, std::string_view Text) noexcept {
    for (std::size_t i = 0; i < Text.size(); ++i)
        if (Word[i] != UpperChar(Text[i])) return false;
    return true;
}

// Slots of a table under a tenth full (some 190 words), so that a
// miss, the common case for identifiers, usually ends at the first slot
// (the hash takes in every character of the word).
constexpr std::size_t kSlots = 2048;

// The first slot of a hash: the multiplications leave the high bits the
// better mixed.
std::size_t FirstSlot(std::uint32_t Hash) noexcept {
    return (Hash ^ (Hash >> 17)) & (kSlots - 1);
}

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
            std::size_t i = FirstSlot(h);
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

    const TIbKeywordEntry* Find(std::string_view Word, std::uint32_t h) const noexcept {
        for (std::size_t i = FirstSlot(h);; i = (i + 1) & (kSlots - 1)) {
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

const TIbKeywordEntry* FindIbKeyword(std::string_view Word, std::uint32_t Hash) noexcept {
    static const TKeywordIndex index;
    return index.Find(Word, Hash);
}

const TIbKeywordEntry* FindIbKeyword(std::string_view Word) noexcept {
    return FindIbKeyword(Word, HashWord(Word));
}

} // namespace engine
