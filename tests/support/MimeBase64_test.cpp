/*
 * Checks a Base64 encoder that breaks its output into MIME lines. Known values fix the alphabet
 * and padding, while a length formula and a line checker are applied to random data of sizes
 * around the group and line limits. A large block then goes through the coreutils decoder, which
 * must return the original bytes.
 */
#include "support/MimeBase64.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <random>

using support::Base64Encode;

namespace {

// Each started group of 3 bytes gives 4 characters, and a CR LF stands between lines of 57 input
// bytes. For 58 bytes that is 4 * 20 + 2 * 1 = 82; for 57 it is 76 with no break. Zero is handled
// apart because n - 1 would wrap around.
std::size_t FormulaLength(std::size_t n) {
    return n == 0 ? 0 : 4 * ((n + 2) / 3) + 2 * ((n - 1) / 57);
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

// Lines of 76 characters joined by CR LF; the last one 1 to 76 long.
void ExpectMimeLines(const std::string& Encoded) {
    std::size_t at = 0;
    // Strictly greater, so a full last line of 76 is left to the check after the loop, which
    // allows no break behind it.
    while (Encoded.size() - at > 76) {
        EXPECT_EQ(Encoded.substr(at + 76, 2), "\r\n") << "at " << at;
        EXPECT_EQ(Encoded.substr(at, 76).find_first_of("\r\n"), std::string::npos);
        at += 78;
    }
    EXPECT_EQ(Encoded.substr(at).find_first_of("\r\n"), std::string::npos);
}

} // namespace

TEST(Base64Encode, KnownValues) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFF\xFE\x00", 3), "//4A"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Base64Encode(std::string_view(in.data(), in.size())), out) << out;
}

TEST(Base64Encode, LengthAndLineBreaks) {
    for (std::size_t n : {0, 1, 2, 3, 56, 57, 58, 114, 115}) {
        SCOPED_TRACE(n);
        const std::string encoded = Base64Encode(RandomBytes(n, static_cast<unsigned>(n)));
        EXPECT_EQ(encoded.size(), FormulaLength(n));
        ExpectMimeLines(encoded);
    }
    // 57 bytes: one full line and nothing after it; 58: a second line of 4.
    const std::string one = Base64Encode(std::string(57, 'x'));
    EXPECT_EQ(one.size(), 76u);
    const std::string two = Base64Encode(std::string(58, 'x'));
    EXPECT_EQ(two.size(), 82u);
    EXPECT_EQ(two.substr(76, 2), "\r\n");
    EXPECT_EQ(two.substr(78), "eA==");
}

TEST(Base64Encode, LargeBlockDecodesWithTheStandardDecoder) {
    const std::string data = RandomBytes(1 << 20, 42);
    const std::string encoded = Base64Encode(data);
    // For 1048576 bytes this is 1398104 characters plus 18396 breaks of two, 1434896 in all.
    EXPECT_EQ(encoded.size(), FormulaLength(data.size()));
    ExpectMimeLines(encoded);
    TempDir dir;
    WriteText(dir / "in.b64", encoded);
    // coreutils' decoder; -i skips the CR of each line break.
    ASSERT_EQ(std::system(("base64 -d -i " + dir / "in.b64" + " > " + dir / "out").c_str()), 0);
    EXPECT_EQ(ReadText(dir / "out"), data);
}
