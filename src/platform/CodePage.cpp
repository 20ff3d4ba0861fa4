#include "platform/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace platform {
namespace {

// One iconv conversion descriptor.
class Converter {
public:
    Converter(const char* To, const char* From) : Cd(iconv_open(To, From)) {
        if (Cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("no code page conversion from ") + From + " to " +
                                     To);
    }
    ~Converter() { iconv_close(Cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts Text; at an input sequence iconv rejects, OnBad appends its replacement to Out
    // and returns how many input bytes to skip.
    template <class BadFn> std::string Run(std::string_view Text, BadFn OnBad) {
        std::string Out;
        Out.reserve(Text.size() * 2);
        char* In = const_cast<char*>(Text.data());
        std::size_t InLeft = Text.size();
        char Buf[1024];
        while (InLeft > 0) {
            char* Dst = Buf;
            std::size_t DstLeft = sizeof Buf;
            const std::size_t R = iconv(Cd, &In, &InLeft, &Dst, &DstLeft);
            const int Err = errno;
            Out.append(Buf, static_cast<std::size_t>(Dst - Buf));
            if (R != static_cast<std::size_t>(-1)) break;
            if (Err == E2BIG) continue;
            if (Err != EILSEQ && Err != EINVAL)
                throw std::runtime_error("code page conversion failed");
            const std::size_t Skip = std::min(InLeft, OnBad(std::string_view(In, InLeft), Out));
            In += Skip;
            InLeft -= Skip;
            iconv(Cd, nullptr, nullptr, nullptr, nullptr);
        }
        return Out;
    }

private:
    iconv_t Cd;
};

// Length of the UTF-8 character that starts Rest when it is well formed, else 1 (skip just the
// bad byte so that the next character still converts).
std::size_t Utf8CharLength(std::string_view Rest) {
    const auto Lead = static_cast<unsigned char>(Rest[0]);
    std::size_t Len = 0;
    if (Lead >= 0xC2 && Lead <= 0xDF)
        Len = 2;
    else if (Lead >= 0xE0 && Lead <= 0xEF)
        Len = 3;
    else if (Lead >= 0xF0 && Lead <= 0xF4)
        Len = 4;
    else
        return 1;
    if (Rest.size() < Len) return 1;
    // Second-byte limits that exclude overlong forms, surrogates and values past U+10FFFF.
    const auto Second = static_cast<unsigned char>(Rest[1]);
    unsigned char Low = 0x80, High = 0xBF;
    if (Lead == 0xE0) Low = 0xA0;
    if (Lead == 0xED) High = 0x9F;
    if (Lead == 0xF0) Low = 0x90;
    if (Lead == 0xF4) High = 0x8F;
    if (Second < Low || Second > High) return 1;
    for (std::size_t I = 2; I < Len; ++I)
        if ((static_cast<unsigned char>(Rest[I]) & 0xC0) != 0x80) return 1;
    return Len;
}

} // namespace

std::string Cp1251ToUtf8(std::string_view Text) {
    Converter C("UTF-8", "CP1251");
    return C.Run(Text, [](std::string_view, std::string& Out) {
        Out += "\xEF\xBF\xBD";
        return std::size_t{1};
    });
}

std::string Utf8ToCp1251(std::string_view Text) {
    Converter C("CP1251", "UTF-8");
    return C.Run(Text, [](std::string_view Rest, std::string& Out) {
        Out += '?';
        return Utf8CharLength(Rest);
    });
}

} // namespace platform
