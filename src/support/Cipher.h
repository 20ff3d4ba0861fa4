#pragma once

// The text cipher of the update service: Blowfish in ECB mode, carried as
// Base64 text. It enciphers the update list's format key and the package
// password kept in the settings.
//
// Block layout: the plain text is padded to a whole number of 8-byte blocks
// with n bytes of value n (1 <= n <= 8; a text of a whole number of blocks
// gets one more block of eight 0x08), then each block is enciphered on its
// own (ECB), and the result is written as standard Base64 with "=" padding
// and no line breaks.
//
// The key is the bytes of the key text as they are (1 to 56 bytes). There is
// no built-in default key: an empty key is an error.

#include <stdexcept>
#include <string>

namespace support {

class CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The plain text of Base64 Text under Key; an empty Text gives an empty
// result. Throws CipherError for an empty or unusable key, text that is not
// Base64, a length that is not a whole number of blocks, or padding that
// does not check out (the usual sign of a wrong key).
std::string DecipherText(const std::string& Text, const std::string& Key);

// The Base64 text of Plain under Key (the inverse of DecipherText); an empty
// Plain gives an empty result. Throws CipherError for an unusable key.
std::string EncipherText(const std::string& Plain, const std::string& Key);

} // namespace support
