#include "updaterun/InstalledVersion.h"

#include "platform/Signature.h"
#include "startup/unitRegistryFuncs.h"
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
    startup::WriteCompanyString(VersionName(Type), Version);
    startup::WriteCompanyString(DigestName(Type), platform::Sha256Hex(Bytes));
}

std::string ExecutableVersion(int Type, const std::string& Exe) {
    const std::string own = support::GetFileVersionText(Exe);
    if (own != kUnknownVersion) return own;
    const std::string recorded = startup::ReadCompanyString(VersionName(Type));
    const std::string digest = startup::ReadCompanyString(DigestName(Type));
    if (recorded.empty() || digest.empty()) return own;
    std::ifstream in(Exe, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Another file in its place (replaced by hand, or by another installer)
    // has a version nobody recorded; a file that cannot be read matches no
    // digest of an executable the run wrote.
    return platform::Sha256Matches(bytes, digest) ? recorded : own;
}

} // namespace updaterun
