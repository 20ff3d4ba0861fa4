/*
 * Packs a text into a gzip member with its own framing, and reads members back. GzipText takes
 * zlib's stream apart: the two header bytes are dropped, the Adler-32 moves to the front, and a
 * CRC-32 and size are added behind the deflate data. Gunzip leaves the framing to zlib and reports
 * incomplete or damaged input as an outcome instead of throwing.
 */
#include "support/Gzip.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace support {

namespace {

constexpr std::size_t kHeaderSize = 10; // up to the file name
constexpr std::size_t kZlibHeaderSize = 2;
constexpr std::size_t kAdlerSize = 4;

void PutLittleEndian(std::string& Out, std::size_t Offset, std::uint32_t Value) {
    // Lowest byte first: 0x12345678 becomes 78 56 34 12. Out must already reach four bytes past
    // Offset.
    for (int i = 0; i < 4; ++i)
        Out[Offset + i] = static_cast<char>((Value >> (8 * i)) & 0xFF);
}

// The zlib stream (header, deflate data, Adler-32) of Data at level 9.
std::string ZlibCompress(const std::string& Data) {
    // The bound covers the worst case; size goes in as the capacity and comes back as the length
    // used.
    uLongf size = compressBound(static_cast<uLong>(Data.size()));
    std::string out(size, '\0');
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                             reinterpret_cast<const Bytef*>(Data.data()),
                             static_cast<uLong>(Data.size()), Z_BEST_COMPRESSION);
    if (rc != Z_OK) throw std::runtime_error("zlib could not compress the text");
    out.resize(size);
    return out;
}

} // namespace

void GzipText(std::string& Text) {
    if (Text.empty()) return;
    // zlib's stream goes right behind the header; its two header bytes fall
    // where the file name goes, and its Adler-32 trailer where CRC and size go.
    const std::string zlib = ZlibCompress(Text);
    // Without this test the unsigned subtraction below could wrap.
    if (zlib.size() < kZlibHeaderSize + kAdlerSize)
        throw std::runtime_error("zlib gave a stream that is too short");
    const std::size_t deflateSize = zlib.size() - kZlibHeaderSize - kAdlerSize;

    std::string member;
    member.reserve(kHeaderSize + 2 + deflateSize + 8);
    member.append("\x1F\x8B\x08\x08", 4);
    member.append(zlib, zlib.size() - kAdlerSize, kAdlerSize); // Adler-32, as zlib wrote it
    // The explicit length is needed, as a C string of zero bytes would append nothing.
    member.append("\x00\x00", 2);                              // extra flags, OS
    member.append("1\x00", 2);                                 // file name
    member.append(zlib, kZlibHeaderSize, deflateSize);
    const std::size_t tail = member.size();
    member.resize(tail + 8);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(Text.data()),
                            static_cast<uInt>(Text.size()));
    PutLittleEndian(member, tail, static_cast<std::uint32_t>(crc));
    PutLittleEndian(member, tail + 4, static_cast<std::uint32_t>(Text.size()));
    // Text is replaced last, because the CRC and size need the original bytes; a throw before this
    // leaves it unchanged.
    Text = std::move(member);
}

GunzipResult Gunzip(std::string_view Member) {
    z_stream stream{};
    // Adding 16 makes zlib expect the gzip framing and check its CRC and size.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw std::runtime_error("zlib could not start unpacking");
    GunzipResult result;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Member.data()));
    stream.avail_in = static_cast<uInt>(Member.size());
    char buffer[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        rc = inflate(&stream, Z_NO_FLUSH);
        // Whatever was unpacked before a failure stays in Data.
        result.Data.append(buffer, sizeof buffer - stream.avail_out);
    }
    // inflate gives this code when it can make no progress, here because the input ran out; an
    // empty Member ends here too.
    if (rc == Z_BUF_ERROR) {
        result.Outcome = GunzipOutcome::CutShort;
    } else if (rc != Z_STREAM_END) {
        result.Outcome = GunzipOutcome::Damaged;
        result.Error = stream.msg && *stream.msg ? stream.msg : std::to_string(rc);
    }
    inflateEnd(&stream);
    return result;
}

} // namespace support
