#pragma once

// Checking that a package is the one its maker published: the SHA-256 digest
// of its bytes, and an Ed25519 signature (nettle's ed25519_sha512) over them
// with the maker's key. Keys and signatures travel as Base64 text.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sha256_ctx;

namespace platform {

inline constexpr std::size_t kEd25519KeySize = 32;
inline constexpr std::size_t kEd25519SignatureSize = 64;

// The SHA-256 digest of Data in lower-case hex (64 characters).
std::string Sha256Hex(std::string_view Data);
// Whether Hex (either case, surrounding blanks ignored) is the SHA-256 digest of Data.
bool Sha256Matches(std::string_view Data, std::string_view Hex);
// The SHA-256 digest of the file Path in lower-case hex, read in pieces (a
// package is never held in memory whole); throws std::runtime_error naming
// the file when it cannot be read.
std::string Sha256FileHex(const std::string& Path);
// Whether Hex (either case, surrounding blanks ignored) is Digest, a digest
// in lower-case hex as Sha256Hex gives it.
bool SameSha256(std::string_view Digest, std::string_view Hex);

// The SHA-256 digest of data given in pieces, for contents too large to be
// held at once.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(Sha256Stream&&) noexcept;
    Sha256Stream& operator=(Sha256Stream&&) noexcept;

    void Update(std::string_view Data);
    // The digest of everything given so far, lower-case hex; the stream
    // starts again empty.
    std::string Hex();

private:
    std::unique_ptr<sha256_ctx> ctx_;
};

// Base64 with the standard alphabet and padding.
std::string Base64Encode(std::string_view Bytes);
// The bytes of Base64 text (surrounding blanks ignored), or nothing for text
// that is not Base64.
std::optional<std::string> Base64Decode(std::string_view Text);

// The text a package's signature covers, so that a signature binds the
// package's bytes to the product it is published as: a genuine package
// cannot be offered as another version or for another module. Lines, each
// ended by LF, in this order:
//   renoval-package-signature-1
//   sha256=<SHA-256 of Package, lower-case hex>
//   subid=<module type, decimal>
//   version=<version text>
//   required=<required version text, empty for any>
// Version and Required are taken without surrounding blanks (as the update
// list is read); a line break inside either throws std::invalid_argument.
std::string PackageSignatureText(std::string_view Package, int SubID, std::string_view Version,
                                 std::string_view Required);
// The same text for a package known by its digest (Sha256Hex or
// Sha256FileHex of it); a digest that is not 64 lower-case hex digits
// throws std::invalid_argument.
std::string PackageDigestSignatureText(std::string_view Sha256, int SubID, std::string_view Version,
                                       std::string_view Required);

// What an update file's signature binds: the product it installs and every
// item of the archive other than its list ("UPDATE.XML"), which carries the
// signature. An update file is both the list and the package, so the list
// cannot hold a digest of the whole file; it holds this manifest instead.
struct UpdateFileItem {
    std::string Name;   // the item's path as stored in the archive
    std::string Sha256; // SHA-256 of its contents, lower-case hex
    bool operator==(const UpdateFileItem&) const = default;
};
struct UpdateFileManifest {
    int SubID = 0;
    std::string Version;
    std::string Required;              // empty: any lower installed version
    int ServerType = 0;                // 1 or 2; 0: an installation of either type
    std::vector<UpdateFileItem> Items; // in archive order
};

// The text an update file's signature covers. Lines, each ended by LF, in
// this order:
//   renoval-update-file-signature-1
//   subid=<module type, decimal>
//   version=<version text>
//   required=<required version text, empty for any>
//   servertypeid=<1 or 2, empty for either>
//   item=<SHA-256, lower-case hex> <name>     one line per item, in archive order
// Version and Required are taken without surrounding blanks; names exactly
// as stored. Throws std::invalid_argument for a line break in a version or a
// name, an empty name, a digest that is not 64 hex digits or a server type
// other than 0, 1 and 2.
std::string UpdateFileSignatureText(const UpdateFileManifest& Manifest);

// An Ed25519 key pair as raw bytes: the 32-byte private key (seed) and the
// 32-byte public key.
struct Ed25519KeyPair {
    std::string PrivateKey;
    std::string PublicKey;
};

// A new key pair from the system's random source; throws std::runtime_error
// when the source fails.
Ed25519KeyPair Ed25519Generate();
// The public key of a 32-byte private key; throws std::invalid_argument for
// another size.
std::string Ed25519PublicKey(std::string_view PrivateKey);
// The 64-byte signature of Message; throws std::invalid_argument for a
// private key that is not 32 bytes.
std::string Ed25519Sign(std::string_view PrivateKey, std::string_view Message);
// Whether Signature is a valid signature of Message by PublicKey; false for
// keys or signatures of the wrong size.
bool Ed25519Verify(std::string_view PublicKey, std::string_view Message,
                   std::string_view Signature);

} // namespace platform
