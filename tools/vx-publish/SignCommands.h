#pragma once

#include <CLI/CLI.hpp>

namespace publish {

// vx-publish keygen --out KEYFILE
// Writes a new Ed25519 private key (Base64, mode 0600) and prints the public
// key in Base64 for the updater's [Package] PublicKey.
void AddKeygenCommand(CLI::App& App);

// vx-publish sign --key KEYFILE --subid N --version V [--required V] FILE
// Prints the Base64 Ed25519 signature ("edsignature") of package FILE as the
// product of that module type, version and required version: the signature
// covers the package's SHA-256 with those fields
// (platform::PackageSignatureText), so it is valid for that product only.
void AddSignCommand(CLI::App& App);

// The Base64 signature of Data with the private key file KeyFile; throws
// std::runtime_error with a clear text when the key file cannot be used.
std::string SignWithKeyFile(const std::string& KeyFile, const std::string& Data);

// The Base64 signature of Package published as module type SubID, Version
// and Required (empty: any lower version), with the private key file KeyFile.
std::string SignPackage(const std::string& KeyFile, const std::string& Package, int SubID,
                        const std::string& Version, const std::string& Required);

} // namespace publish
