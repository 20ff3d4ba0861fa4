/*
 * Turns plain text into padded Blowfish blocks written as Base64, and back again. Enciphering
 * pads, enciphers and encodes; deciphering undoes these steps in reverse order and checks the data
 * after each one, throwing CipherError at the first check that fails. The key schedule is built
 * anew in each call, so no state is kept between calls.
 */
#include "support/Cipher.h"

#include <nettle/base64.h>
#include <nettle/blowfish.h>

#include <cstdint>
#include <vector>

namespace support {

namespace {

constexpr std::size_t kBlock = BLOWFISH_BLOCK_SIZE;

blowfish_ctx MakeKey(const std::string& Key) {
    if (Key.empty()) throw CipherError("no cipher key is set");
    if (Key.size() < BLOWFISH_MIN_KEY_SIZE || Key.size() > BLOWFISH_MAX_KEY_SIZE)
        throw CipherError("the cipher key must have 8 to 56 bytes");
    blowfish_ctx ctx;
    if (!blowfish_set_key(&ctx, Key.size(), reinterpret_cast<const std::uint8_t*>(Key.data())))
        throw CipherError("the cipher key is a weak Blowfish key");
    return ctx;
}

std::vector<std::uint8_t> FromBase64(const std::string& Text) {
    // The macro gives an upper bound, since white space and "=" yield no bytes; length comes back
    // as the real count.
    std::vector<std::uint8_t> bytes(BASE64_DECODE_LENGTH(Text.size()) + 1);
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    std::size_t length = bytes.size();
    // The update step alone accepts a text that stops inside a group of four; the final step
    // refuses it.
    if (!base64_decode_update(&ctx, &length, bytes.data(), Text.size(), Text.data()) ||
        !base64_decode_final(&ctx))
        throw CipherError("the enciphered text is not Base64");
    bytes.resize(length);
    return bytes;
}

std::string ToBase64(const std::vector<std::uint8_t>& Bytes) {
    std::string text(BASE64_ENCODE_RAW_LENGTH(Bytes.size()), '\0');
    base64_encode_raw(text.data(), Bytes.size(), Bytes.data());
    return text;
}

} // namespace

std::string DecipherText(const std::string& Text, const std::string& Key) {
    if (Text.empty()) return {};
    const blowfish_ctx ctx = MakeKey(Key);
    std::vector<std::uint8_t> bytes = FromBase64(Text);
    // Text made only of white space decodes to nothing, and back() below needs a byte.
    if (bytes.empty() || bytes.size() % kBlock != 0)
        throw CipherError("the enciphered text is not a whole number of cipher blocks");
    // ECB: every block on its own; nettle does that for a whole buffer.
    blowfish_decrypt(&ctx, bytes.size(), bytes.data(), bytes.data());
    const std::uint8_t pad = bytes.back();
    bool padded = pad >= 1 && pad <= kBlock;
    // The last byte gives the pad length: "abc" ends in five bytes of 5, so indexes 3 to 7 are
    // checked and three bytes remain.
    for (std::size_t i = bytes.size() - (padded ? pad : 0); padded && i < bytes.size(); ++i)
        padded = bytes[i] == pad;
    if (!padded) throw CipherError("the enciphered text does not decipher under this key");
    return std::string(bytes.begin(), bytes.end() - pad);
}

std::string EncipherText(const std::string& Plain, const std::string& Key) {
    if (Plain.empty()) return {};
    const blowfish_ctx ctx = MakeKey(Key);
    std::vector<std::uint8_t> bytes(Plain.begin(), Plain.end());
    // The pad is never 0: 13 bytes get 3 more, 8 bytes get 8.
    const std::size_t pad = kBlock - bytes.size() % kBlock;
    bytes.insert(bytes.end(), pad, static_cast<std::uint8_t>(pad));
    blowfish_encrypt(&ctx, bytes.size(), bytes.data(), bytes.data());
    return ToBase64(bytes);
}

} // namespace support
