#pragma once

#include "platform/Settings.h"

#include <CLI/CLI.hpp>
#include <pugixml.hpp>

#include <map>
#include <string>

namespace publish {

// vx-publish list --settings FILE [--server-type N] [--out FILE]
//                 --product 'subid=1 version=2.0.0.0 url=URL [required=V] [name=TEXT]
//                            [date=YYYYMMDD] [id=N] [changes=LINE|LINE] [file=PATH]
//                            [rollout=PERCENT]' ...
// Prints an update list: the vendor block from the settings (support web
// address and e-mail, the list key) and one product per --product; with
// file= the package's SHA-256 and byte count are added as the product's
// "sha256" and "size", and with --sign-key KEYFILE its "edsignature", which
// covers the package with the product's subid, version and required version.
// rollout= (1 to 100) offers the product to that share of the installations
// only, as its "rollout" attribute; 100 writes none.
void AddListCommand(CLI::App& App);

// A new update list in Document: the declaration and the vendor block of
// the settings (support web address and e-mail, the list key) with
// "servertypeid" unless ServerType is 0. Gives the root element, to which
// products are added.
pugi::xml_node StartList(pugi::xml_document& Document, const platform::RenovalSettings& Settings,
                         int ServerType);

// Where a product's package is: a file of its own at its url= (with file=
// its digest, size and signature are added), or the update file that holds
// the list (no file=, url= optional).
enum class ProductPackage : int { Listed = 1, UpdateFile = 2 };

// Adds the product of description Product to the list's Root. Throws
// UsageError for a description the updater would not read.
void AddProduct(pugi::xml_node& Root, const std::string& Product, const std::string& SignKey,
                ProductPackage Package);

// Grammar of a product description:
//   product  := { blank } item { blank { blank } item } { blank }
//   item  := key "=" value
//   value := '"' { any character but '"' } '"' | { any character but blank }
// Throws UsageError on a malformed description or a repeated key.
std::map<std::string, std::string> ParseProductSpec(const std::string& Product);

} // namespace publish
