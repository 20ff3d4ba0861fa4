#pragma once

// Whether the package bytes of the current update are the ones its maker
// published, checked before the archive is opened: the "sha256" digest of
// the update list's product, and, when the settings hold the maker's public
// key ([Package] PublicKey), its "edsignature", which covers the package's
// SHA-256 together with the product's module type, version and required
// version (platform::PackageSignatureText). Without a key packages are
// accepted unsigned, and the log says so: a package is then only as
// trustworthy as the channel the list came through.

#include <stdexcept>
#include <string>

namespace updaterun {

class TRunHost;

class PackageRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Checks the file Run().PackageFile against the first row of memUpdate;
// throws PackageRefused with the reason.
void CheckPackageIntegrity(TRunHost& Host);
// The same for the package file Path (a cached package before it is used).
// The file is read in pieces, never held whole.
void CheckPackageFile(TRunHost& Host, const std::string& Path);

} // namespace updaterun
