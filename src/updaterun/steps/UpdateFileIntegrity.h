#pragma once

// Whether the update file of the command line (a ".vxr") holds what its
// maker put in it. The file is both the update list and the package, so the
// list cannot carry the digest or signature of the file that contains it.
// Instead the list ("UPDATE.XML" item) carries a manifest:
//
//   <manifest subid="1" version="1.1.0.0" required="" servertypeid=""
//             signature="BASE64">
//     <item name="VXTrade.exe" sha256="HEX"/>   one per item, in archive order
//   </manifest>
//
// The signature (Ed25519, the maker's key of [Package] PublicKey) covers
// platform::UpdateFileSignatureText of the manifest: the module type,
// version, required version and server type the file installs as, and the
// name and SHA-256 of every item other than the list, in archive order.
// So nothing that changes what is installed can be altered unseen:
//   - an item's contents (changed), an item added, removed or put in
//     another place (the order of the metadata scripts is their order of
//     execution): the items are compared with the manifest;
//   - the list's product: every update the list offers must be the signed
//     product (its "subid", "version" and "required"), and the signed server
//     type must be this installation's;
//   - the manifest itself: its signature.
// What the signature leaves out of the list changes nothing that is
// installed or recorded: the vendor block (the list's format key), the
// product's name, date, id, change lines and address (the update file is
// the package wherever the list points), and its "sha256", "edsignature" and
// "size" attributes, which belong to packages that are downloaded.
//
// The check runs on the very archive that is installed, after its one
// decompression pass and before anything is written. Without a public key
// an update file without a manifest is accepted as it is, and one with a
// manifest is still compared with it (its signature cannot be checked).

#include "platform/SevenZipArchive.h"
#include "platform/Signature.h"

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace updaterun {

class TRunHost;
struct TRunState;

// The manifest element of a list as it is written, and its signature's
// text; throws PackageRefused for a manifest that cannot be signed.
platform::UpdateFileManifest ReadManifestElement(const pugi::xml_node& Element,
                                                 std::string& Signature);

// Whether the current update's package is the update file of the command
// line (the catalogue gives every update of such a list that address).
bool PackageIsUpdateFile(const TRunState& Run);

// The one decompression pass over an update file: keeps the items Keep
// accepts and the list item, and gives the SHA-256 of every item's
// contents (lower-case hex; index as in the archive).
std::vector<std::string> ExtractUpdateFile(platform::SevenZipArchive& Archive,
                                           const platform::SevenZipArchive::KeepFilter& Keep);

// Checks the update file in Archive, whose items have the digests Sha256,
// against its manifest and the settings' public key; throws PackageRefused
// (PackageIntegrity.h) saying what does not match.
void CheckUpdateFileIntegrity(TRunHost& Host, platform::SevenZipArchive& Archive,
                              const std::vector<std::string>& Sha256);

} // namespace updaterun
