#include "engine/model/dbcNames.h"

namespace engine {

namespace {

// Upper case of one byte in code page 1251: ASCII letters, the Cyrillic
// letters 0xE0-0xFF and the letter yo (0xB8 -> 0xA8).
unsigned char Fold(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0) return static_cast<unsigned char>(c - 32);
    if (c == 0xB8) return 0xA8;
    return c;
}

} // namespace

bool CaseInsensitiveNames(std::uint8_t ServerType) {
    return ServerType == 2 || ServerType == 5 || ServerType == 8;
}

int CompareNames(std::string_view a, std::string_view b, bool IgnoreCase) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (IgnoreCase) {
            x = Fold(x);
            y = Fold(y);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::size_t HashName(std::string_view s, bool IgnoreCase) {
    // FNV-1a over the (folded) bytes.
    std::size_t h = 14695981039346656037ull;
    for (const char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (IgnoreCase) c = Fold(c);
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace engine
