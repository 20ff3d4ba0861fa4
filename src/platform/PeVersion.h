#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The four 16-bit parts of the fixed file version of a Windows executable.
struct PeFileVersion {
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Release = 0;
    std::uint16_t Build = 0;

    bool operator==(const PeFileVersion&) const = default;
};

// Reads the fixed file version from the version resource of a PE file (PE32 or PE32+).
// Nothing when the file is missing, is not a PE file, has no version resource or is
// damaged; every read is checked against the file size.
std::optional<PeFileVersion> ReadPeFileVersion(const std::string& FileName);

} // namespace platform
