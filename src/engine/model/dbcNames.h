// How names compare: exactly for InterBase/Firebird, ignoring case for the
// server types whose identifiers are case-insensitive (ASA, MS SQL, ASE).
#pragma once

#include <cstddef>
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

// A hash of a name that two names equal by CompareNames share.
std::size_t HashName(std::string_view s, bool IgnoreCase);

// Ordering of the sorted collections. Exact comparison is a byte-wise
// comparison of unsigned bytes, the same order as CompareNames.
struct TNameLess {
    bool IgnoreCase = false;
    bool operator()(std::string_view a, std::string_view b) const {
        return IgnoreCase ? CompareNames(a, b, true) < 0 : a < b;
    }
};

// Hashing and equality of names for the collections' hash indexes.
struct TNameHash {
    bool IgnoreCase = false;
    std::size_t operator()(std::string_view s) const { return HashName(s, IgnoreCase); }
};
struct TNameEqual {
    bool IgnoreCase = false;
    bool operator()(std::string_view a, std::string_view b) const {
        return SameName(a, b, IgnoreCase);
    }
};

} // namespace engine
