// The keyword table by word for the lexer: an open-addressing hash table
// built once, looked up once per identifier without building a string.
#pragma once

#include "engine/model/IbKeywords.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

// The first entry of the keyword table whose word is Word, its ASCII letters
// in any case; nullptr when none.
const TIbKeywordEntry* FindIbKeyword(std::string_view Word) noexcept;

// The hash the table is keyed by, built a character at a time so that the
// token reader can hash a word while it reads it: start from
// kIbKeywordHashSeed and add every character with IbKeywordHashStep. A
// letter counts the same in either case (bit 5 is dropped; word characters
// stay distinct without it).
constexpr std::uint32_t kIbKeywordHashSeed = 2166136261u;
inline std::uint32_t IbKeywordHashStep(std::uint32_t Hash, char C) noexcept {
    return (Hash ^ (std::uint32_t(static_cast<unsigned char>(C)) & 0xDFu)) * 16777619u;
}

// The table itself, open addressing: slots under a tenth full (some 190
// words), so that a miss, the common case for identifiers, usually ends at
// the first slot. Built on first use; the lookup is inline, for the token
// reader looks up every word.
struct TIbKeywordSlot {
    const TIbKeywordEntry* Entry = nullptr;
    std::uint32_t Hash = 0;
    std::uint32_t Length = 0;
};
constexpr std::size_t kIbKeywordSlots = 2048;
const TIbKeywordSlot* IbKeywordSlots() noexcept;

// The first slot of a hash: the multiplications leave the high bits the
// better mixed.
inline std::size_t IbKeywordFirstSlot(std::uint32_t Hash) noexcept {
    return (Hash ^ (Hash >> 17)) & (kIbKeywordSlots - 1);
}

// Whether Text in upper case is Word (an upper-case keyword of Text's
// length); keywords are short, a plain loop beats a call of memcmp.
inline bool IbSameWord(const char* Word, std::string_view Text) noexcept {
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (Word[i] != (c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c)) return false;
    }
    return true;
}

// FindIbKeyword with the word's hash already at hand.
inline const TIbKeywordEntry* FindIbKeyword(std::string_view Word, std::uint32_t Hash) noexcept {
    static const TIbKeywordSlot* const slots = IbKeywordSlots();
    for (std::size_t i = IbKeywordFirstSlot(Hash);; i = (i + 1) & (kIbKeywordSlots - 1)) {
        const TIbKeywordSlot& s = slots[i];
        if (s.Entry == nullptr) return nullptr;
        if (s.Hash == Hash && s.Length == Word.size() && IbSameWord(s.Entry->Word, Word))
            return s.Entry;
    }
}

} // namespace engine
