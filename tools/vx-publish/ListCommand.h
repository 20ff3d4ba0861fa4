#pragma once

#include <CLI/CLI.hpp>

#include <map>
#include <string>

namespace publish {

// vx-publish list --settings FILE [--server-type N] [--out FILE]
//                 --product 'subid=1 version=2.0.0.0 url=URL [required=V] [name=TEXT]
//                            [date=YYYYMMDD] [id=N] [changes=LINE|LINE] [file=PATH]' ...
// Prints an update list: the vendor block from the settings (support web
// address and e-mail, the list key) and one product per --product; with
// file= the package's SHA-256 and byte count are added as the product's
// "sha256" and "size", and with --sign-key KEYFILE its "edsignature", which
// covers the package with the product's subid, version and required version.
void AddListCommand(CLI::App& App);

// Grammar of a product description:
//   product  := { blank } item { blank { blank } item } { blank }
//   item  := key "=" value
//   value := '"' { any character but '"' } '"' | { any character but blank }
// Throws UsageError on a malformed description or a repeated key.
std::map<std::string, std::string> ParseProductSpec(const std::string& Product);

} // namespace publish
