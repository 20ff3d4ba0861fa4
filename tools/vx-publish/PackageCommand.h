#pragma once

#include <CLI/CLI.hpp>

namespace publish {

// vx-publish package (--password-env VAR | --password-file FILE) --out FILE.7z
//                    [-C DIR] FILE...
// Makes a password-protected 7z package with encrypted headers through the
// 7-Zip program; the files are stored with their names relative to DIR.
void AddPackageCommand(CLI::App& App);

} // namespace publish
