#pragma once

#include <string>
#include <string_view>

namespace platform {

// Conversions between the Windows code page 1251 (the 8-bit texts of scripts, databases and
// the update server) and UTF-8 (window, log, settings).

// Every defined byte maps to its character; the one undefined byte (0x98) becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view Text);

// Characters that code page 1251 lacks, and bytes that are not valid UTF-8, become '?'
// (one '?' per character or per invalid byte).
std::string Utf8ToCp1251(std::string_view Text);

} // namespace platform
