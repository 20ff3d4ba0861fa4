/*
 * Encodes bytes as Base64 for mail, three bytes to four characters, and breaks the lines on the
 * way.
 */
#include "support/MimeBase64.h"

namespace support {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 76;

} // namespace

std::string Base64Encode(std::string_view Data) {
    std::string out;
    if (Data.empty()) return out;
    const std::size_t n = Data.size();
    // A line holds 57 bytes, so 58 bytes need 80 characters and one break, 82 in all.
    out.reserve(4 * ((n + 2) / 3) + 2 * ((n - 1) / 57));
    std::size_t column = 0;
    auto put = [&out, &column](char c) {
        // Breaking before the next character, not after the 76th, leaves no break at the end.
        if (column == kLineLength) {
            out += "\r\n";
            column = 0;
        }
        out += c;
        ++column;
    };
    for (std::size_t i = 0; i < n; i += 3) {
        const std::size_t left = n - i;
        const unsigned b0 = static_cast<unsigned char>(Data[i]);
        const unsigned b1 = left > 1 ? static_cast<unsigned char>(Data[i + 1]) : 0;
        const unsigned b2 = left > 2 ? static_cast<unsigned char>(Data[i + 2]) : 0;
        const unsigned group = (b0 << 16) | (b1 << 8) | b2;
        put(kAlphabet[(group >> 18) & 0x3F]);
        put(kAlphabet[(group >> 12) & 0x3F]);
        // Missing bytes count as zero bits and show as "=": "M" alone gives "TQ==".
        put(left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=');
        put(left > 2 ? kAlphabet[group & 0x3F] : '=');
    }
    return out;
}

} // namespace support
