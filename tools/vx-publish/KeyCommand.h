#pragma once

#include <CLI/CLI.hpp>

namespace publish {

// vx-publish key --settings FILE [--package-password-env VAR | --package-password-file FILE]
// Prints "key=" and the enciphered first accepted list format version of the
// settings and, with a package password, "Password=" and the value of
// [Package] Password.
void AddKeyCommand(CLI::App& App);

} // namespace publish
