// The error report's forms against standard decoders: the gzip member reads
// back with zlib's gzip reader, the Base64 lines with a plain decoder.
#include "support/Gzip.h"
#include "support/MimeBase64.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string Gunzip(const std::string& Member) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) std::abort();
    std::string out;
    char buffer[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Member.data()));
    stream.avail_in = static_cast<uInt>(Member.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        rc = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    if (rc != Z_STREAM_END) std::abort();
    return out;
}

std::string Unbase64(const std::string& Text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (const char c : Text) {
        if (c == '\r' || c == '\n' || c == '=') continue;
        const std::size_t index = alphabet.find(c);
        if (index == std::string::npos) std::abort();
        value = (value << 6) | static_cast<unsigned>(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    std::string member = text;
    support::GzipText(member);
    if (text.empty() ? !member.empty() : Gunzip(member) != text) std::abort();
    const std::string lines = support::Base64Encode(text);
    if (Unbase64(lines) != text) std::abort();
    for (std::size_t at = 0; (at = lines.find("\r\n", at)) != std::string::npos; at += 2)
        if (at % 78 != 76) std::abort(); // 76 characters, then CR LF
    return 0;
}
