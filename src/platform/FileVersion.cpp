#include "platform/FileVersion.h"

#include "platform/ElfPackageNote.h"
#include "platform/PeVersion.h"

namespace platform {

std::string GetFileVersionText(const std::string& FileName) {
    // A Linux executable tells its version in its package note; a Windows
    // one in its version resource.
    if (auto packaged = ReadElfPackageVersion(FileName)) return *packaged;
    const auto V = ReadPeFileVersion(FileName);
    if (!V) return "0.0.0.0";
    return std::to_string(V->Major) + '.' + std::to_string(V->Minor) + '.' +
           std::to_string(V->Release) + '.' + std::to_string(V->Build);
}

} // namespace platform
