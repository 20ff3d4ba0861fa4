/*
 * Makes Ed25519 keys and signs with them. The keygen command writes the private key as a line of
 * Base64, and PrivateKeyOf reads that form back for SignWithKeyFile, through which SignPackage and
 * thus the sign command go. Signatures and the public key leave as Base64 text.
 */
#include "SignCommands.h"

#include "platform/Signature.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace publish {

namespace {

std::string ReadWholeFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + Path + ": " + std::strerror(errno));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates Path for its owner alone and writes Text; an existing file is
// never overwritten (a maker's key is not replaced by accident).
void WritePrivateFile(const std::string& Path, const std::string& Text) {
    // O_EXCL makes the test for an existing file and the creation one step, and giving the mode
    // here means the file never exists with wider permissions.
    const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + Path + ": " + std::strerror(errno));
    // A short write counts as a failure; it is not continued.
    const bool written = ::write(fd, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
    const bool closed = ::close(fd) == 0;
    // The partial file is removed, since O_EXCL would otherwise refuse the next attempt with the
    // same name.
    if (!written || !closed) {
        ::unlink(Path.c_str());
        throw std::runtime_error("cannot write " + Path);
    }
}

std::string PrivateKeyOf(const std::string& KeyFile) {
    std::string text = ReadWholeFile(KeyFile);
    // The text still ends with the line feed that keygen writes. The size check refuses files that
    // are valid Base64 but hold something other than a key.
    const std::optional<std::string> key = platform::Base64Decode(text);
    if (!key || key->size() != platform::kEd25519KeySize)
        throw std::runtime_error(KeyFile + " is not a key file of vx-publish keygen");
    return *key;
}

} // namespace

std::string SignWithKeyFile(const std::string& KeyFile, const std::string& Data) {
    return platform::Base64Encode(platform::Ed25519Sign(PrivateKeyOf(KeyFile), Data));
}

// Package is the package's content, not its file name.
std::string SignPackage(const std::string& KeyFile, const std::string& Package, int SubID,
                        const std::string& Version, const std::string& Required) {
    return SignWithKeyFile(KeyFile,
                           platform::PackageSignatureText(Package, SubID, Version, Required));
}

void AddKeygenCommand(CLI::App& App) {
    auto out = std::make_shared<std::string>();
    CLI::App* keygen = App.add_subcommand(
        "keygen", "Write a new Ed25519 signing key and print its public key for the settings");
    keygen->add_option("--out", *out, "the private key file to write (mode 0600)")->required();
    keygen->callback([out] {
        const platform::Ed25519KeyPair pair = platform::Ed25519Generate();
        // The private key is saved first: when that throws, no public key is printed that has no
        // stored counterpart.
        WritePrivateFile(*out, platform::Base64Encode(pair.PrivateKey) + "\n");
        std::cout << platform::Base64Encode(pair.PublicKey) << '\n';
    });
}

void AddSignCommand(CLI::App& App) {
    struct Options {
        std::string Key;
        std::string File;
        int SubID = 0;
        std::string Version;
        std::string Required;
    };
    // Shared with the callback, because CLI11 fills the fields only when it parses, after this
    // function has returned.
    auto options = std::make_shared<Options>();
    CLI::App* sign = App.add_subcommand(
        "sign", "Print the Base64 Ed25519 signature of a package as the product it is listed as");
    sign->add_option("--key", options->Key, "private key file of vx-publish keygen")
        ->required()
        ->check(CLI::ExistingFile);
    sign->add_option("--subid", options->SubID, "module type of the product (\"subid\")")
        ->required()
        ->check(CLI::Range(0, 14));
    sign->add_option("--version", options->Version, "version of the product (\"version\")")
        ->required();
    // Left out, Required stays empty, which SignPackage takes as any lower version.
    sign->add_option("--required", options->Required,
                     "installed version the product applies to (\"required\"; none: any)");
    sign->add_option("file", options->File, "the package to sign")
        ->required()
        ->check(CLI::ExistingFile);
    sign->callback([options] {
        std::cout << SignPackage(options->Key, ReadWholeFile(options->File), options->SubID,
                                 options->Version, options->Required)
                  << '\n';
    });
}

} // namespace publish
