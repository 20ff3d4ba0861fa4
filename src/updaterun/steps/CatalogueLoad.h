#pragma once

// The update server's side of the catalogue: the two notifications at
// creation and Step::LoadList, which loads the update list from the update file of
// the command line, a local UPDATE.XML in the application folder (which wins
// over the server), or the update server.

#include "platform/SevenZipListing.h"
#include "updaterun/core/RunHost.h"
#include "updaterun/steps/Catalogue.h"

#include <string>

namespace updaterun {

// The two notifications ("action" 1 and 2 with "serverclsid"); their
// results are not looked at.
void SendServerNotifications(TRunHost& Host);

// Run.PackagePassword from the enciphered one of the settings (empty when
// none is set); throws when it does not decipher.
void DecipherPackagePassword(TRunState& Run);

// Whether an item of an update file is a list item: a file whose path,
// upper-cased, is "UPDATE.XML". Step::LoadList reads the first one as the list.
bool IsListItem(const platform::SevenZipItem& Item);

// LoadUpdateList: posts Step::ReadList, or the error step with 600 + stage.
void LoadUpdateList(TRunHost& Host, TCatalogue& Catalogue);

// Parses Text (UTF-8, or code page 1251 when its declaration says so) into
// List; throws with the parser's reason and place when it is not well-formed.
void ParseList(const std::string& Text, pugi::xml_document& List);

} // namespace updaterun
