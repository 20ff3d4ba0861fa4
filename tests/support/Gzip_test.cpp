/*
 * Checks that GzipText turns a text in place into one gzip member with an unusual header, byte for
 * byte. A reference member is built separately with zlib and compared with the result, then the
 * header fields are checked one by one. Finally the member is unpacked both by the zlib helper and
 * by the gzip program, so the framing must also satisfy ordinary readers.
 */
#include "ZlibGunzip.h"
#include "support/Gzip.h"

#include "TempDir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <zlib.h>

using support::GzipText;

namespace {

// The member as the original routine builds it: the header with the Adler
// field holding header bytes, zlib's whole stream written two bytes back
// from the end of the header, then the patches.
std::string ReferenceMember(const std::string& Text) {
    std::string buf = "\x1F\x8B\x08\x08\x1F\x8B\x08\x08\x00\x00"
                      "1";
    buf.push_back('\0');
    uLongf size = compressBound(static_cast<uLong>(Text.size()));
    std::string zlib(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(zlib.data()), &size,
                        reinterpret_cast<const Bytef*>(Text.data()), Text.size(), 9),
              Z_OK);
    // compress2 has put the real length into size; the rest of the worst-case buffer must go, or
    // the trailer would not be at the end.
    zlib.resize(size);
    // Leaves ten bytes with zeros at offsets 8 and 9, so zlib's two header bytes land on 10 and
    // 11.
    buf.resize(10);
    buf += zlib; // starts at offset 10
    const std::size_t end = buf.size();
    // A zlib stream ends with its Adler-32, which has to be copied to offset 4 before the CRC
    // overwrites it below.
    buf.replace(4, 4, buf.substr(end - 4, 4));
    // The file name "1" and its closing zero replace the zlib header, so the deflate data starts
    // at offset 12.
    buf[10] = '1';
    buf[11] = '\0';
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(Text.data()), Text.size());
    for (int i = 0; i < 4; ++i)
        buf[end - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    // The trailer takes the text's length, low byte first, as with the CRC before it.
    for (int i = 0; i < 4; ++i)
        buf.push_back(static_cast<char>((Text.size() >> (8 * i)) & 0xFF));
    return buf;
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

} // namespace

TEST(GzipText, EmptyTextStaysEmpty) {
    std::string text;
    GzipText(text);
    EXPECT_TRUE(text.empty());
}

TEST(GzipText, MemberMatchesTheFramingAndReadsBack) {
    std::string log;
    for (int i = 0; i < 500; ++i)
        log += "[10:00:0" + std::to_string(i % 10) + "] 40" + std::to_string(i % 9) + "\r\n";
    const std::string cases[] = {
        "a",
        "update failed \xC3\xF0\xE5\xF8\xEA\xE0\r\n", // code page 1251 bytes
        log, RandomBytes(300000, 7),                  // incompressible, several deflate blocks
    };
    TempDir dir;
    for (const std::string& original : cases) {
        SCOPED_TRACE(original.size());
        std::string member = original;
        GzipText(member);
        EXPECT_EQ(member, ReferenceMember(original));
        // Twelve header and eight trailer bytes are the minimum, which keeps the substr calls
        // below in range.
        ASSERT_GE(member.size(), 20u);
        EXPECT_EQ(member.substr(0, 4), "\x1F\x8B\x08\x08");
        const uLong adler =
            adler32(1, reinterpret_cast<const Bytef*>(original.data()), original.size());
        // High byte first, the order zlib stores it in, unlike the CRC and length.
        const std::string adlerBytes = {static_cast<char>(adler >> 24),
                                        static_cast<char>(adler >> 16),
                                        static_cast<char>(adler >> 8), static_cast<char>(adler)};
        EXPECT_EQ(member.substr(4, 4), adlerBytes);
        EXPECT_EQ(member.substr(8, 4), std::string("\0\0"
                                                   "1\0",
                                                   4));
        EXPECT_EQ(ZlibGunzip(member), original);

        // The gzip program reads it too.
        WriteText(dir / "report.gz", member);
        std::remove((dir / "report").c_str());
        ASSERT_EQ(
            std::system(("gzip -d -N -f " + dir / "report.gz" + " -c > " + dir / "out").c_str()),
            0);
        EXPECT_EQ(ReadText(dir / "out"), original);
    }
}
