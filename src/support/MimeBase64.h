#pragma once

// Base64 as mail carries it: the standard alphabet with "=" padding, lines of
// 76 characters separated by CR LF (no CR LF after the last line).

#include <string>
#include <string_view>

namespace support {

// 4 * ceil(n / 3) + 2 * floor((n - 1) / 57) characters for n > 0 bytes;
// empty for none.
std::string Base64Encode(std::string_view Data);

} // namespace support
