#pragma once

#include <CLI/CLI.hpp>

namespace publish {

// vx-publish vxr --settings FILE (--password-env VAR | --password-file FILE)
//                --product 'subid=N version=V [required=V] [name=TEXT] [date=YYYYMMDD]
//                           [id=N] [changes=LINE|LINE] [url=URL]'
//                [--server-type N] [--sign-key KEYFILE] --out FILE.vxr [-C DIR] FILE...
// Makes an update file: a password-protected 7z archive (encrypted headers)
// that holds the files, each under its file name as a package does, and
// their update list "UPDATE.XML" with the one product. The list carries
// the manifest of the file (the product's module type, version, required
// version and server type, and every item's name and SHA-256 in archive
// order), signed with KEYFILE when --sign-key is given.
void AddVxrCommand(CLI::App& App);

} // namespace publish
