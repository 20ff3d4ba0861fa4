#include "updaterun/steps/InstalledVersion.h"

#include "platform/FileVersion.h"
#include "platform/Signature.h"
#include "platform/unitRegistryFuncs.h"
#include "support/StringFuncs.h"

#include <fmt/format.h>

#include <stdexcept>

namespace updaterun {

namespace {

constexpr char kUnknownVersion[] = "0.0.0.0";

std::string VersionName(int Type) {
    return fmt::format("InstalledVersion{}", Type);
}
std::string DigestName(int Type) {
    return fmt::format("InstalledSha256{}", Type);
}

} // namespace

void RecordInstalledVersion(int Type, const std::string& Version, const std::string& Sha256) {
    platform::WriteCompanyString(VersionName(Type), Version);
    platform::WriteCompanyString(DigestName(Type), Sha256);
}

std::string ExecutableVersion(int Type, const std::string& Exe) {
    const std::string own = platform::GetFileVersionText(Exe);
    if (own != kUnknownVersion) return own;
    const std::string recorded = platform::ReadCompanyString(VersionName(Type));
    const std::string digest = platform::ReadCompanyString(DigestName(Type));
    if (recorded.empty() || digest.empty()) return own;
    // Another file in its place (replaced by hand, or by another installer)
    // has a version nobody recorded; a file that cannot be read matches no
    // digest of an executable the run wrote.
    try {
        return platform::SameSha256(platform::Sha256FileHex(Exe), digest) ? recorded : own;
    } catch (const std::exception&) {
        return own;
    }
}

} // namespace updaterun
