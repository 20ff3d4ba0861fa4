// The keyword table by word for the lexer: an open-addressing hash table
// built once, looked up once per identifier without building a string.
#pragma once

#include "engine/model/IbKeywords.h"

#include <string_view>

namespace engine {

// The first entry of the keyword table whose word is Word, its ASCII letters
// in any case; nullptr when none.
const TIbKeywordEntry* FindIbKeyword(std::string_view Word) noexcept;

} // namespace engine
