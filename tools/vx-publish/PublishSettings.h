#pragma once

// The updater's settings as the maker's side needs them: the cipher key and
// the accepted list format versions.

#include "platform/Settings.h"

#include <string>

namespace publish {

// The settings of File; UsageError when it cannot be read or has no cipher
// key or no accepted format version.
platform::RenovalSettings LoadPublishSettings(const std::string& File);

// The format version lists are written with: the first accepted one.
std::string FormatVersion(const platform::RenovalSettings& Settings);

} // namespace publish
