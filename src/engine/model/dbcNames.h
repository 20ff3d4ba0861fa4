// How names compare: exactly for InterBase/Firebird, ignoring case for the
// server types whose identifiers are case-insensitive (ASA, MS SQL, ASE).
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// True for the server type codes whose names compare ignoring case (2, 5, 8).
bool CaseInsensitiveNames(std::uint8_t ServerType);

// Three-way comparison of two names; ignoring case folds ASCII and the
// code page 1251 Cyrillic letters.
int CompareNames(std::string_view a, std::string_view b, bool IgnoreCase);

inline bool SameName(std::string_view a, std::string_view b, bool IgnoreCase) {
    return IgnoreCase ? CompareNames(a, b, true) == 0 : a == b;
}

// Ordering of the sorted collections.
struct TNameLess {
    bool IgnoreCase = false;
    bool operator()(std::string_view a, std::string_view b) const {
        return CompareNames(a, b, IgnoreCase) < 0;
    }
};

} // namespace engine
