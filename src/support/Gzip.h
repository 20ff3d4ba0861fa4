#pragma once

// The gzip member the error report carries: our own framing around zlib's raw
// deflate data (level 9).
//
//   offset 0   1F 8B 08 08           ID1, ID2, deflate, FNAME flag
//   offset 4   Adler-32 of the data  as zlib writes it (most significant first);
//                                    readers take it for the modification time
//   offset 8   00 00                 extra flags, operating system
//   offset 10  "1" 00                file name
//   offset 12  raw deflate data
//   then       CRC-32, size          both little-endian

#include <string>
#include <string_view>

namespace support {

// Replaces Text (bytes) by its gzip member; an empty text stays empty.
// Throws std::runtime_error when zlib fails (out of memory).
void GzipText(std::string& Text);

// How reading a gzip member back came out.
enum class GunzipOutcome : int { Whole = 0, CutShort = 1, Damaged = 2 };

struct GunzipResult {
    GunzipOutcome Outcome = GunzipOutcome::Whole;
    std::string Data;  // the data read: all of it when Whole
    std::string Error; // when Damaged: zlib's message, or its return code
};

// The data of the gzip member at the start of Member, read with zlib's gzip
// reader (which does not look at the time field, so the members GzipText
// writes read back). Throws std::runtime_error when zlib cannot start (out
// of memory).
GunzipResult Gunzip(std::string_view Member);

} // namespace support
