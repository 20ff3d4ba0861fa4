// The text cipher: Blowfish ECB over Base64 with block padding.
#include "support/Cipher.h"

#include <gtest/gtest.h>

namespace {

using support::CipherError;
using support::DecipherText;
using support::EncipherText;

TEST(Cipher, RoundTripsTextsOfEveryPaddingLength) {
    const std::string key = "0123456789abcdef";
    for (const std::string& plain :
         {std::string("3"), std::string("3.1"), std::string("1234567"), std::string("12345678"),
          std::string("123456789"), std::string("пароля с интервал"), std::string(1000, 'x'),
          std::string("a\0b", 3)}) {
        SCOPED_TRACE(plain);
        const std::string text = EncipherText(plain, key);
        EXPECT_EQ(text.size() % 4, 0u);
        // Whole blocks, always with a padding block or part of one.
        EXPECT_EQ(text.size(), ((plain.size() / 8 + 1) * 8 + 2) / 3 * 4);
        EXPECT_EQ(DecipherText(text, key), plain);
    }
    EXPECT_EQ(EncipherText("", key), "");
    EXPECT_EQ(DecipherText("", key), "");
}

// The published Blowfish vector (key "abcdefghijklmnopqrstuvwxyz", plain
// "BLOWFISH", cipher 32 4E D0 FE F4 13 A2 03) is the first block; ECB means
// the second block depends on nothing but the padding.
TEST(Cipher, FirstBlockIsPlainBlowfishEcb) {
    const std::string text = EncipherText("BLOWFISHBLOWFISH", "abcdefghijklmnopqrstuvwxyz");
    // Base64 of 32 4E D0 FE F4 13 A2 03 32 4E D0 FE F4 13 A2 03 ...
    EXPECT_EQ(text.substr(0, 20), "Mk7Q/vQTogMyTtD+9BOi");
}

TEST(Cipher, RefusesWhatDoesNotDecipher) {
    const std::string key = "0123456789abcdef";
    const std::string text = EncipherText("3.1", key);
    struct Case {
        const char* name;
        std::string text, key;
    } cases[] = {
        {"wrong key", text, "fedcba9876543210"}, {"not Base64", "*not base64*", key},
        {"not whole blocks", "AAAA", key},       {"empty key", text, ""},
        {"key too short", text, "short"},        {"key too long", text, std::string(57, 'k')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(DecipherText(c.text, c.key), CipherError);
    }
    EXPECT_THROW(EncipherText("x", ""), CipherError);
}

} // namespace
