#pragma once

// The version an executable tells of itself, whatever its kind.

#include <string>

namespace platform {

// "major.minor.release.build" of an executable: the version of its ELF package note, else
// the fixed file version of its PE version resource; "0.0.0.0" when it has neither.
std::string GetFileVersionText(const std::string& FileName);

} // namespace platform
