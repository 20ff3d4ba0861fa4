#pragma once

#include <CLI/CLI.hpp>

namespace publish {

// vx-publish keygen --out KEYFILE
// Writes a new Ed25519 private key (Base64, mode 0600) and prints the public
// key in Base64 for the updater's [Package] PublicKey.
void AddKeygenCommand(CLI::App& App);

// vx-publish sign --key KEYFILE FILE
// Prints the Base64 Ed25519 signature of FILE's bytes.
void AddSignCommand(CLI::App& App);

// The Base64 signature of Data with the private key file KeyFile; throws
// std::runtime_error with a clear text when the key file cannot be used.
std::string SignWithKeyFile(const std::string& KeyFile, const std::string& Data);

} // namespace publish
