#include "platform/JsonString.h"

namespace platform {
namespace {

void PutUtf8(std::string& Out, unsigned Code) {
    // Four hex digits give at most 0xFFFF, so three bytes are enough. Code 0xE9 takes two: 0xC3,
    // then 0xA9.
    if (Code < 0x80) {
        Out += static_cast<char>(Code);
    } else if (Code < 0x800) {
        Out += static_cast<char>(0xC0 | (Code >> 6));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
        Out += static_cast<char>(0xE0 | (Code >> 12));
        Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    }
}

std::optional<unsigned> HexDigit(char C) {
    if (C >= '0' && C <= '9') return static_cast<unsigned>(C - '0');
    if (C >= 'a' && C <= 'f') return static_cast<unsigned>(C - 'a' + 10);
    if (C >= 'A' && C <= 'F') return static_cast<unsigned>(C - 'A' + 10);
    return std::nullopt;
}

} // namespace

std::optional<std::string> ReadJsonString(std::string_view Text, std::size_t& At) {
    if (At >= Text.size() || Text[At] != '"') return std::nullopt;
    ++At;
    std::string out;
    while (At < Text.size()) {
        const char c = Text[At++];
        if (c == '"') return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (At >= Text.size()) return std::nullopt;
        switch (const char e = Text[At++]) {
        case '"':
        case '\\':
        case '/':
            out += e;
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            // At is at most the text's size here, so the subtraction cannot wrap.
            if (Text.size() - At < 4) return std::nullopt;
            unsigned code = 0;
            for (int i = 0; i < 4; ++i) {
                const auto digit = HexDigit(Text[At++]);
                if (!digit) return std::nullopt;
                // Each digit shifts the earlier ones up by four bits: "00e9" ends as 0xE9.
                code = code << 4 | *digit;
            }
            PutUtf8(out, code);
            break;
        }
        default:
            return std::nullopt;
        }
    }
    // The text ended before a closing quote.
    return std::nullopt;
}

} // namespace platform
