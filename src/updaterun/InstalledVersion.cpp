#include "updaterun/InstalledVersion.h"

#include "platform/FileVersion.h"
#include "platform/Signature.h"
#include "platform/unitRegistryFuncs.h"
#include "support/StringFuncs.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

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

void RecordInstalledVersion(int Type, const std::string& Version, std::string_view Bytes) {
    platform::WriteCompanyString(VersionName(Type), Version);
    platform::WriteCompanyString(DigestName(Type), platform::Sha256Hex(Bytes));
}

std::string ExecutableVersion(int Type, const std::string& Exe) {
    const std::string own = platform::GetFileVersionText(Exe);
    if (own != kUnknownVersion) return own;
    const std::string recorded = platform::ReadCompanyString(VersionName(Type));
    const std::string digest = platform::ReadCompanyString(DigestName(Type));
    if (recorded.empty() || digest.empty()) return own;
    std::ifstream in(Exe, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Another file in its place (replaced by hand, or by another installer)
    // has a version nobody recorded; a file that cannot be read matches no
    // digest of an executable the run wrote.
    return platform::Sha256Matches(bytes, digest) ? recorded : own;
}

} // namespace updaterun
