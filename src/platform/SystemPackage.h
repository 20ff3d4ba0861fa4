#pragma once

// Whether a file belongs to a package of the system's package manager
// (dpkg): its info folder holds, for every installed package, a list of the
// files it installed ("NAME.list", or "NAME:ARCH.list" for a package of one
// architecture), one absolute path a line.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The folder where dpkg keeps its package lists.
inline constexpr char kDpkgInfoFolder[] = "/var/lib/dpkg/info";

// Whether a file list (one path a line) holds one of Paths as a whole line.
bool FileListHolds(std::string_view List, const std::vector<std::string>& Paths);

// Whether the package Package lists File (as given, or with its links
// resolved) in InfoFolder. False when the package is not installed or the
// folder cannot be read.
bool ListedInSystemPackage(const std::string& File, const std::string& Package,
                           const std::string& InfoFolder = kDpkgInfoFolder);

} // namespace platform
