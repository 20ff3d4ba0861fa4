#pragma once

// Reading a whole file named by a setting or the environment: it must be a
// regular file (a FIFO would hang the read, a device such as /dev/zero would
// never end) and no larger than the reader expects.

#include <cstdint>
#include <string>

namespace platform {

struct BoundedRead {
    bool ok = false;
    bool missing = false; // the file is not there (ENOENT)
    std::string text;
    std::string error; // why the file cannot be used, naming it
};

// Reads Path when it is a regular file of at most MaxBytes.
BoundedRead ReadBoundedFile(const std::string& Path, std::uint64_t MaxBytes);

} // namespace platform
