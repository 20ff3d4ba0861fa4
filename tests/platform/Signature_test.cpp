/*
 * Checks digests, Base64 and Ed25519 signatures, and the exact texts that package and update file
 * signatures cover. Published values pin the algorithms, and signatures are then tried with one
 * input changed at a time. The signed texts hold one field per line, so a line break inside a
 * field is refused, as it could pass for another field. Digests link the parts: the texts carry
 * the SHA-256 of the content and not the content itself.
 */
#include "platform/Signature.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Turns each pair of hex digits into one byte, so "9d61" gives the two bytes 0x9d and 0x61. Empty
// text gives an empty string, as the first Ed25519 vector needs for its message. A single digit
// left at the end is dropped without a word.
std::string FromHex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

TEST(Signature, Sha256) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const auto& [data, hex] : cases) {
        EXPECT_EQ(Sha256Hex(data), hex);
        EXPECT_TRUE(Sha256Matches(data, hex));
        std::string upper = hex;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // A digest to compare with may be in upper case and have blanks or a line end around it,
        // but one that lacks a digit does not match.
        EXPECT_TRUE(Sha256Matches(data, " " + upper + "\n"));
        EXPECT_FALSE(Sha256Matches(data + "x", hex));
        EXPECT_FALSE(Sha256Matches(data, hex.substr(1)));
    }
    // An empty digest matches nothing, so a digest that was left out cannot pass as a match.
    EXPECT_FALSE(Sha256Matches("abc", ""));
}

// The digest of a file, read in pieces, is that of its bytes; a file that
// cannot be read throws.
TEST(Signature, Sha256OfAFile) {
    TempDir dir;
    // The odd length, 3145745 bytes, leaves a short last piece for any piece size that is a power
    // of two.
    std::string data(3 * 1024 * 1024 + 17, '\0');
    // i * 31 alone repeats every 256 bytes; adding i / 1000 shifts the pattern, so pieces read
    // twice or in the wrong order would change the digest.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 31 + i / 1000);
    for (const std::string& bytes : {std::string(), std::string("abc"), data}) {
        WriteText(dir / "file", bytes);
        EXPECT_EQ(Sha256FileHex(dir / "file"), Sha256Hex(bytes));
        EXPECT_TRUE(SameSha256(Sha256FileHex(dir / "file"), " " + Sha256Hex(bytes) + "\n"));
    }
    EXPECT_THROW(Sha256FileHex(dir / "missing"), std::runtime_error);
}

TEST(Signature, Base64) {
    // One, two and three bytes cover the forms with two, one and no padding signs. The last case
    // needs its explicit length of 2, because the text would otherwise end at the zero byte.
    const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {std::string("\0\xff", 2), "AP8="}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Base64Encode(bytes), text);
        EXPECT_EQ(Base64Decode(text), bytes);
    }
    EXPECT_EQ(Base64Decode(" Zm9v\r\n"), "foo");
    // Missing padding, too much of it and characters outside the alphabet give nullopt, whereas
    // empty text is valid and decodes to an empty string.
    for (const char* bad : {"Zm9", "Z===", "Zm9v!", "@@@@"})
        EXPECT_EQ(Base64Decode(bad), std::nullopt) << bad;
}

// RFC 8032, section 7.1, test 1 and test 2.
TEST(Signature, Ed25519KnownVectors) {
    // All four fields are hex, so the message "72" is the single byte 0x72.
    struct Case {
        const char *priv, *pub, *message, *signature;
    } cases[] = {
        {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
         "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e397"
         "01cf9b46bd25bf5f0595bbe24655141438e7a100b"},
        {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
         "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f361"
         "3d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    };
    for (const Case& c : cases) {
        const std::string priv = FromHex(c.priv), pub = FromHex(c.pub), msg = FromHex(c.message),
                          sig = FromHex(c.signature);
        EXPECT_EQ(Ed25519PublicKey(priv), pub);
        // Ed25519 signatures do not depend on chance, so the result can be compared with the
        // published bytes and not merely verified.
        EXPECT_EQ(Ed25519Sign(priv, msg), sig);
        EXPECT_TRUE(Ed25519Verify(pub, msg, sig));
    }
}

TEST(Signature, Ed25519RejectsWhatWasNotSigned) {
    const Ed25519KeyPair key = Ed25519Generate(), other = Ed25519Generate();
    ASSERT_EQ(key.PrivateKey.size(), kEd25519KeySize);
    ASSERT_NE(key.PublicKey, other.PublicKey);
    const std::string message = "package bytes";
    const std::string sig = Ed25519Sign(key.PrivateKey, message);
    EXPECT_TRUE(Ed25519Verify(key.PublicKey, message, sig));

    // A single changed bit in the signature or the message must be enough to fail.
    std::string flipped = sig;
    flipped[10] ^= 1;
    std::string changed = message;
    changed[0] ^= 1;
    EXPECT_FALSE(Ed25519Verify(key.PublicKey, message, flipped));
    EXPECT_FALSE(Ed25519Verify(key.PublicKey, changed, sig));
    EXPECT_FALSE(Ed25519Verify(other.PublicKey, message, sig));
    // A signature or public key of the wrong length makes Verify return false. Sign is stricter
    // and throws on a private key of the wrong length.
    EXPECT_FALSE(Ed25519Verify(key.PublicKey, message, sig.substr(1)));
    EXPECT_FALSE(Ed25519Verify(key.PublicKey.substr(1), message, sig));
    EXPECT_FALSE(Ed25519Verify(key.PublicKey, message, ""));
    EXPECT_THROW(Ed25519Sign("short", message), std::invalid_argument);
}

// The text a package signature covers: fixed lines in a fixed order, so that
// the maker's tool and the updater build the same bytes.
TEST(Signature, PackageSignatureText) {
    EXPECT_EQ(PackageSignatureText("abc", 1, "2.0.0.0", ""),
              "renoval-package-signature-1\n"
              "sha256=ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"
              "subid=1\nversion=2.0.0.0\nrequired=\n");
    // Blanks and line breaks at the ends of a field are trimmed before the text is built, so both
    // calls give the same bytes.
    EXPECT_EQ(PackageSignatureText("abc", 12, " 1.10\t", "\n1.9 "),
              PackageSignatureText("abc", 12, "1.10", "1.9"));
    // A break inside a field cannot be trimmed. The first version here would otherwise add a
    // "required=1.0" line of its own ahead of the real one.
    for (const auto& [version, required] :
         {std::pair{"2.0\nrequired=1.0", ""}, std::pair{"2.0", "1.0\r1.1"}})
        EXPECT_THROW(PackageSignatureText("abc", 1, version, required), std::invalid_argument);
    // The text of a package known by its digest is the same text.
    EXPECT_EQ(PackageDigestSignatureText(Sha256Hex("abc"), 12, "1.10", "1.9"),
              PackageSignatureText("abc", 12, "1.10", "1.9"));
    // The digest must be exactly 64 lower-case hex digits and is not trimmed: the last case has 64
    // characters, but one of them is a line break.
    for (const std::string& digest : {std::string(), Sha256Hex("abc").substr(1),
                                      std::string(64, 'A'), "\n" + Sha256Hex("abc").substr(1)})
        EXPECT_THROW(PackageDigestSignatureText(digest, 1, "2.0", ""), std::invalid_argument);
}

// The digest of data given in pieces is that of the whole, and the stream
// starts again after each digest.
TEST(Signature, Sha256InPieces) {
    const std::string data(100000, 'x');
    Sha256Stream stream;
    // 100000 is 128 * 777 + 544, so the last piece is shorter; substr cuts it at the end of the
    // data.
    for (std::size_t at = 0; at < data.size(); at += 777)
        stream.Update(std::string_view(data).substr(at, 777));
    EXPECT_EQ(stream.Hex(), Sha256Hex(data));
    EXPECT_EQ(stream.Hex(), Sha256Hex(""));
}

// The text an update file's signature covers: the product's fields, then
// one line per item in the given order.
TEST(Signature, UpdateFileSignatureText) {
    const std::string digest(64, 'a');
    // The version has blanks around it here, and the text below shows it trimmed.
    UpdateFileManifest manifest{
        1, " 2.0.0.0 ", "1.0.0.0", 2, {{"VXTrade.exe", digest}, {"01 tables.SQL", Sha256Hex("")}}};
    // The digest comes before the name and has a fixed length, so a name with blanks such as "01
    // tables.SQL" can simply run to the end of its line.
    EXPECT_EQ(UpdateFileSignatureText(manifest),
              "renoval-update-file-signature-1\nsubid=1\nversion=2.0.0.0\nrequired=1.0.0.0\n"
              "servertypeid=2\nitem=" +
                  digest +
                  " VXTrade.exe\n"
                  "item=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855 01 "
                  "tables.SQL\n");
    // The order of the items is part of what is signed.
    UpdateFileManifest swapped = manifest;
    std::swap(swapped.Items[0], swapped.Items[1]);
    EXPECT_NE(UpdateFileSignatureText(swapped), UpdateFileSignatureText(manifest));
    // Server type 0 is written as an empty value. Its line stays, so the layout is the same with
    // and without a type.
    EXPECT_EQ(UpdateFileSignatureText({1, "2.0", "", 0, {}}),
              "renoval-update-file-signature-1\nsubid=1\nversion=2.0\nrequired=\n"
              "servertypeid=\n");

    // The first name would otherwise produce a second "item=" line, and the version with a break a
    // second "subid=" line. Digests follow the same strict form as for packages.
    struct Case {
        const char* name;
        UpdateFileManifest manifest;
    } refused[] = {
        {"a line break in a name", {1, "2.0", "", 0, {{"a\nitem=x", digest}}}},
        {"an empty name", {1, "2.0", "", 0, {{"", digest}}}},
        {"an upper-case digest", {1, "2.0", "", 0, {{"a", std::string(64, 'A')}}}},
        {"a short digest", {1, "2.0", "", 0, {{"a", "abc"}}}},
        {"a line break in the version", {1, "2.0\nsubid=2", "", 0, {}}},
        {"a third server type", {1, "2.0", "", 3, {}}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(UpdateFileSignatureText(c.manifest), std::invalid_argument);
    }
}

} // namespace
