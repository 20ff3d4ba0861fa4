/*
 * Copies a text in one pass, keeping printable ASCII and valid UTF-8 and writing the rest as hex
 * escapes. ASCII bytes are decided on the spot, and higher bytes go through SequenceLength. An
 * invalid byte is escaped alone and the pass resumes at the next one, so damage does not swallow
 * the text after it.
 */
#include "support/PrintableText.h"

#include <cstdint>

namespace support {

namespace {

void AppendEscape(std::string& Out, unsigned char Byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    Out += "\\x";
    Out += kHex[Byte >> 4];
    Out += kHex[Byte & 0x0F];
}

bool IsContinuation(unsigned char Byte) {
    return (Byte & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence of two or more bytes at Text[At], or 0
// (overlong forms, surrogates and code points past U+10FFFF are not valid).
std::size_t SequenceLength(std::string_view Text, std::size_t At) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(Text[At + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 with a second byte below A0 would be overlong; ED with one above 9F would be a
        // surrogate.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 with a second byte below 90 would be overlong; F4 with one above 8F would pass
        // U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // This must precede the reads below, which would otherwise run past a sequence cut off at the
    // end.
    if (At + length > Text.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!IsContinuation(byte(i))) return 0;
    return length;
}

} // namespace

std::string PrintableText(std::string_view Text, const TPrintableOptions& Options) {
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size();) {
        const auto c = static_cast<unsigned char>(Text[i]);
        if (c < 0x80) {
            // The pair is taken together so that it gives one LineBreak, not an escaped CR
            // followed by a break.
            if (!Options.LineBreak.empty() && c == '\r' && i + 1 < Text.size() &&
                Text[i + 1] == '\n') {
                out += Options.LineBreak;
                i += 2;
                continue;
            }
            if (!Options.LineBreak.empty() && c == '\n')
                out += Options.LineBreak;
            else if ((c < 0x20 && !(c == '\t' && Options.KeepTab)) || c == 0x7F)
                AppendEscape(out, c);
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t length = SequenceLength(Text, i);
        // A C1 control is U+0080 to U+009F: C2 80 to C2 9F.
        const bool control =
            length == 2 && c == 0xC2 && static_cast<unsigned char>(Text[i + 1]) < 0xA0;
        // For E2 82 41, E2 and then 82 are escaped singly, and "A" is copied.
        if (length == 0) {
            AppendEscape(out, c);
            ++i;
        } else if (control) {
            AppendEscape(out, c);
            AppendEscape(out, static_cast<unsigned char>(Text[i + 1]));
            i += 2;
        } else {
            out.append(Text.substr(i, length));
            i += length;
        }
    }
    return out;
}

} // namespace support
