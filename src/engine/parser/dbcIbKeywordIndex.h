// The keyword table by word for the lexer: an open-addressing hash table
// built once, looked up once per identifier without building a string.
#pragma once

#include "engine/model/IbKeywords.h"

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
// FindIbKeyword with the word's hash already at hand.
const TIbKeywordEntry* FindIbKeyword(std::string_view Word, std::uint32_t Hash) noexcept;

} // namespace engine
