/*
 * Decides whether a package file may be used, from its bytes on disk and the first row of the
 * update list. The file is hashed once; that digest is compared with the listed SHA-256 and then
 * built into the text the Ed25519 signature must cover. Without a public key in the settings the
 * check ends after the digest; with one, a missing, malformed or non-matching signature is
 * refused.
 */
#include "updaterun/steps/PackageIntegrity.h"

#include "platform/Signature.h"
#include "updaterun/core/RunHost.h"

#include <fmt/format.h>
#include <stdexcept>

namespace updaterun {

void CheckPackageIntegrity(TRunHost& Host) {
    CheckPackageFile(Host, Host.Run().PackageFile);
}

void CheckPackageFile(TRunHost& Host, const std::string& Path) {
    TRunState& run = Host.Run();
    // With no rows both strings below stay empty, so the digest comparison is skipped and, when a
    // key is set, the package is refused as not signed.
    const TUpdateRow* row = run.memUpdate.Rows.empty() ? nullptr : &run.memUpdate.Rows.front();
    const std::string sha256 = row ? row->fSha256 : std::string();
    const std::string signature = row ? row->fEdSignature : std::string();

    // The digest of the file as it is now, read once for both checks.
    std::string digest;
    try {
        digest = platform::Sha256FileHex(Path);
    } catch (const std::runtime_error& e) {
        // A file that cannot be read gives the same exception type as a wrong digest, so callers
        // need only one handler for both.
        throw PackageRefused(std::string("the package cannot be checked: ") + e.what());
    }
    if (!sha256.empty()) {
        if (!platform::SameSha256(digest, sha256))
            throw PackageRefused("the package does not match its SHA-256 digest in the update "
                                 "list (expected " +
                                 sha256 + ", got " + digest + ")");
        Host.AddLog("Opening:sha256:ok", false);
    }

    const std::string& keyText = run.Settings.PackagePublicKey;
    if (keyText.empty()) {
        Host.AddLog("Opening:signature:not verified (no [Package] PublicKey)", false);
        return;
    }
    const std::optional<std::string> key = platform::Base64Decode(keyText);
    if (!key || key->size() != platform::kEd25519KeySize)
        throw PackageRefused("[Package] PublicKey in the settings is not the Base64 text of an "
                             "Ed25519 public key");
    if (signature.empty())
        throw PackageRefused("the package is not signed (no edsignature), and the settings "
                             "require signed packages");
    // The signature covers the bytes as they are now together with the
    // product they are offered as.
    std::string covered;
    try {
        // row is not null here, because without a row the signature is empty and was refused
        // above; this call has to stay below that test.
        covered = platform::PackageDigestSignatureText(digest, row->fSubID, row->fVersion,
                                                       row->fRequired);
    } catch (const std::invalid_argument& e) {
        throw PackageRefused(std::string("the package's signature cannot be checked: ") + e.what());
    }
    const std::optional<std::string> raw = platform::Base64Decode(signature);
    if (!raw || raw->size() != platform::kEd25519SignatureSize)
        throw PackageRefused("the package's signature (edsignature) is not the Base64 text of an "
                             "Ed25519 signature");
    if (!platform::Ed25519Verify(*key, covered, *raw))
        throw PackageRefused(fmt::format(
            "the package's signature (edsignature) does not cover this module/version (module "
            "type {}, version \"{}\", required \"{}\") with these package bytes, or was not "
            "made with the public key of the settings",
            row->fSubID, row->fVersion, row->fRequired));
    Host.AddLog("Opening:signature:ok", false);
}

} // namespace updaterun
