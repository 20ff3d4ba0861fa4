/*
 * Computes SHA-256 digests, converts Base64, builds the texts that signatures cover, and makes and
 * checks Ed25519 signatures through nettle. Whole buffers and files both go through Sha256Stream,
 * so they give digests of the same form, which the text builders take in. The text they return is
 * the message to hand to Ed25519Sign and later to Ed25519Verify, and both sides must build it byte
 * for byte alike. The builders throw on a field that would break the line format, whereas
 * verification and Base64 decoding report bad input through their return values.
 */
#include "platform/Signature.h"

#include "platform/FileDescriptor.h"
#include "support/StringFuncs.h"

#include <nettle/base64.h>
#include <nettle/eddsa.h>
#include <nettle/sha2.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

const std::uint8_t* Bytes(std::string_view Text) {
    return reinterpret_cast<const std::uint8_t*>(Text.data());
}

using support::TrimmedView;

// Overwrites a secret before its memory is given back.
void Wipe(std::string& Secret) {
    // The volatile pointer keeps the compiler from dropping these writes as dead stores. They must
    // come before clear(), which sets the size to zero and would leave the loop nothing to
    // overwrite.
    volatile char* p = Secret.data();
    for (std::size_t i = 0; i < Secret.size(); ++i)
        p[i] = 0;
    Secret.clear();
}

// Whether Text is the lower-case hex text of a SHA-256 digest.
bool IsDigestHex(std::string_view Text) {
    if (Text.size() != 2 * SHA256_DIGEST_SIZE) return false;
    for (char c : Text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace

Sha256Stream::Sha256Stream() : ctx_(std::make_unique<sha256_ctx>()) {
    sha256_init(ctx_.get());
}
// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// sha256_ctx and the header only declares it.
Sha256Stream::~Sha256Stream() = default;
// The moved-from stream is left with a null context, so it must not be updated or asked for a
// digest until another stream is assigned to it.
Sha256Stream::Sha256Stream(Sha256Stream&&) noexcept = default;
Sha256Stream& Sha256Stream::operator=(Sha256Stream&&) noexcept = default;

void Sha256Stream::Update(std::string_view Data) {
    sha256_update(ctx_.get(), Data.size(), Bytes(Data));
}

std::string Sha256Stream::Hex() {
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(ctx_.get(), sizeof digest, digest); // also starts the context again
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * sizeof digest);
    for (std::uint8_t b : digest) {
        // The high half comes first: the byte 0x3c gives "3c".
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::string Sha256Hex(std::string_view Data) {
    Sha256Stream stream;
    stream.Update(Data);
    return stream.Hex();
}

std::string Sha256FileHex(const std::string& Path) {
    const UniqueFd file(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    const int fd = file.get();
    if (fd < 0) throw std::runtime_error("cannot open " + Path + ": " + std::strerror(errno));
    Sha256Stream stream;
    // Read in pieces: a package is never held whole.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A signal that arrives before any byte was read is no failure, so the read is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("cannot read " + Path + ": " + std::strerror(errno));
        if (n == 0) break;
        // A read may return less than the buffer holds, so only the n bytes just read are hashed,
        // not what an earlier round left behind them.
        stream.Update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    return stream.Hex();
}

bool SameSha256(std::string_view Digest, std::string_view Hex) {
    Hex = TrimmedView(Hex);
    // Equal lengths let the loop index Digest with the same i. Only Hex is folded to lower case,
    // so a Digest in upper case would not match.
    if (Hex.size() != Digest.size()) return false;
    for (std::size_t i = 0; i < Hex.size(); ++i) {
        char c = Hex[i];
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (c != Digest[i]) return false;
    }
    return true;
}

bool Sha256Matches(std::string_view Data, std::string_view Hex) {
    return SameSha256(Sha256Hex(Data), Hex);
}
std::string Base64Encode(std::string_view Bytes_) {
    // Every started group of three bytes takes four characters, so 10 bytes give 16. The raw
    // encoder writes no terminating null, so the string needs no spare room.
    std::string out(BASE64_ENCODE_RAW_LENGTH(Bytes_.size()), '\0');
    base64_encode_raw(out.data(), Bytes_.size(), Bytes(Bytes_));
    return out;
}

std::optional<std::string> Base64Decode(std::string_view Text) {
    Text = TrimmedView(Text);
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    // This size is an upper bound: the four characters of "TQ==" reserve three bytes but decode to
    // one, so the string is cut to the decoder's count at the end.
    std::string out(BASE64_DECODE_LENGTH(Text.size()), '\0');
    std::size_t length = out.size();
    // The final call catches text that stops inside a group, such as "TQ" without its padding,
    // which the update alone accepts.
    if (!base64_decode_update(&ctx, &length, reinterpret_cast<std::uint8_t*>(out.data()),
                              Text.size(), Text.data()) ||
        !base64_decode_final(&ctx))
        return std::nullopt;
    out.resize(length);
    return out;
}

std::string PackageSignatureText(std::string_view Package, int SubID, std::string_view Version,
                                 std::string_view Required) {
    return PackageDigestSignatureText(Sha256Hex(Package), SubID, Version, Required);
}

std::string PackageDigestSignatureText(std::string_view Sha256, int SubID, std::string_view Version,
                                       std::string_view Required) {
    // Insisting on one spelling matters because the digest enters the text as given: the same
    // digest in upper case would be a different message.
    if (!IsDigestHex(Sha256))
        throw std::invalid_argument("a package digest must be 64 lower-case hex digits");
    Version = TrimmedView(Version);
    Required = TrimmedView(Required);
    // Each field must stay on its own line; a version of "1\nrequired=2" would otherwise add a
    // second "required" line to the text.
    for (std::string_view field : {Version, Required})
        if (field.find_first_of("\r\n") != std::string_view::npos)
            throw std::invalid_argument("a version with a line break cannot be signed or checked");
    // Every byte here is part of the signed message, so changing a label, the order or a line end
    // makes existing signatures fail to verify.
    std::string text = "renoval-package-signature-1\nsha256=" + std::string(Sha256) +
                       "\nsubid=" + std::to_string(SubID) + "\nversion=";
    text.append(Version);
    text += "\nrequired=";
    text.append(Required);
    text += '\n';
    return text;
}

std::string UpdateFileSignatureText(const UpdateFileManifest& Manifest) {
    const std::string_view version = TrimmedView(Manifest.Version);
    const std::string_view required = TrimmedView(Manifest.Required);
    for (std::string_view field : {version, required})
        if (field.find_first_of("\r\n") != std::string_view::npos)
            throw std::invalid_argument("a version with a line break cannot be signed or checked");
    if (Manifest.ServerType < 0 || Manifest.ServerType > 2)
        throw std::invalid_argument("a server type is 1 or 2 (or none)");
    // The first line differs from that of a package text, so a signature made for one kind of text
    // cannot pass for the other.
    std::string text =
        "renoval-update-file-signature-1\nsubid=" + std::to_string(Manifest.SubID) + "\nversion=";
    text.append(version);
    text += "\nrequired=";
    text.append(required);
    text += "\nservertypeid=";
    // Type 0 leaves the value empty but keeps the line, so the text has the same lines for every
    // type.
    if (Manifest.ServerType != 0) text += std::to_string(Manifest.ServerType);
    text += '\n';
    for (const UpdateFileItem& item : Manifest.Items) {
        if (item.Name.empty() || item.Name.find_first_of("\r\n") != std::string::npos)
            throw std::invalid_argument("an item name that is empty or has a line break cannot "
                                        "be signed or checked");
        if (!IsDigestHex(item.Sha256))
            throw std::invalid_argument("the digest of item \"" + item.Name +
                                        "\" is not 64 lower-case hex digits");
        // The digest has a fixed width and stands before the name, so a name with blanks in it
        // still reads in only one way.
        text += "item=" + item.Sha256 + ' ' + item.Name + '\n';
    }
    return text;
}

Ed25519KeyPair Ed25519Generate() {
    Ed25519KeyPair pair;
    pair.PrivateKey.assign(kEd25519KeySize, '\0');
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked for, so the loop goes on from the bytes it
    // already has until all 32 are filled.
    while (got < kEd25519KeySize) {
        const ssize_t n = ::getrandom(pair.PrivateKey.data() + got, kEd25519KeySize - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A partly filled key is still secret material, so it is overwritten before the
            // exception leaves.
            Wipe(pair.PrivateKey);
            throw std::runtime_error(std::string("no random bytes: ") + std::strerror(errno));
        }
        got += static_cast<std::size_t>(n);
    }
    pair.PublicKey = Ed25519PublicKey(pair.PrivateKey);
    return pair;
}

std::string Ed25519PublicKey(std::string_view PrivateKey) {
    if (PrivateKey.size() != kEd25519KeySize)
        throw std::invalid_argument("an Ed25519 private key has 32 bytes");
    std::string pub(ED25519_KEY_SIZE, '\0');
    ed25519_sha512_public_key(reinterpret_cast<std::uint8_t*>(pub.data()), Bytes(PrivateKey));
    return pub;
}

std::string Ed25519Sign(std::string_view PrivateKey, std::string_view Message) {
    // nettle's signing function takes both keys, so the public one is derived anew on each call.
    // This step also checks the private key's size before its bare pointer is passed on.
    const std::string pub = Ed25519PublicKey(PrivateKey);
    std::string signature(ED25519_SIGNATURE_SIZE, '\0');
    ed25519_sha512_sign(Bytes(pub), Bytes(PrivateKey), Message.size(), Bytes(Message),
                        reinterpret_cast<std::uint8_t*>(signature.data()));
    return signature;
}

bool Ed25519Verify(std::string_view PublicKey, std::string_view Message,
                   std::string_view Signature) {
    // nettle gets bare pointers without lengths, so a shorter key or signature would be read past
    // its end.
    if (PublicKey.size() != ED25519_KEY_SIZE || Signature.size() != ED25519_SIGNATURE_SIZE)
        return false;
    return ed25519_sha512_verify(Bytes(PublicKey), Message.size(), Bytes(Message),
                                 Bytes(Signature)) == 1;
}

} // namespace platform
