#pragma once

// The update catalogue: the server notifications at creation, Step::LoadList (load
// the update list from an update file, a local file or the update server)
// and Step::ReadList (read the list and match its products against the installed
// modules into memUpdate). The parsed list and what Step::ReadList found out about
// each offered update live in a TCatalogue that the hooks share.

#include "updaterun/core/MemTables.h"
#include "updaterun/core/RunSteps.h"

#include <pugixml.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace updaterun {

// A list larger than this is refused, wherever it comes from.
inline constexpr std::size_t kMaxListBytes = 16u << 20;

// What Step::ReadList knows about an offered update beyond its memUpdate row.
struct TOffer {
    int RecID = 0;          // the memUpdate row
    std::string ModuleName; // the inventory's module name, or the executable
    std::string Installed;  // the installed version it replaces
};

// A product this installation would take but is not offered yet: its
// rollout share leaves the installation out.
struct THeldBack {
    TUpdateRow Row;         // as it would be offered (record id 0)
    std::string ModuleName; // as in TOffer
    std::string Installed;
    int Share = 100; // the product's rollout share, in percent
};

struct TCatalogue {
    // The parsed update list (UpdateListXml); empty until Step::LoadList loads one.
    pugi::xml_document List;
    // Why the last load left the list empty, or empty.
    std::string LoadError;
    // One entry per memUpdate row of the last Step::ReadList.
    std::vector<TOffer> Offers;
    // The products the last Step::ReadList held back, in list order.
    std::vector<THeldBack> HeldBack;
};

// Fills SendServerNotifications, LoadUpdateList and ReadUpdateList with
// hooks sharing one catalogue (a new one when Catalogue is null).
void InstallCatalogue(TRunSteps& Steps);
void InstallCatalogue(TRunSteps& Steps, std::shared_ptr<TCatalogue> Catalogue);

} // namespace updaterun
