/*
 * Holds the lookup and construction of a statement's parameter list. Fill rebuilds the list from
 * the markers and returns the marker-to-entry mapping; Find and ByName then search it by name.
 */
#include "platform/FbParams.h"

#include "platform/FbClient.h"
#include "support/StringFuncs.h"

namespace platform {

// Unnamed entries are skipped, so an empty name finds nothing.
FbParam* FbParams::Find(const std::string& name) {
    for (auto& p : FItems) {
        if (!p->Name().empty() && support::SameText(p->Name(), name)) return p.get();
    }
    return nullptr;
}

FbParam& FbParams::ByName(const std::string& name) {
    if (FbParam* p = Find(name)) return *p;
    throw FbError("Parameter \"" + name + "\" not found.");
}

FbParam& FbParams::Add(const std::string& name) {
    FItems.push_back(std::make_unique<FbParam>(name));
    return *FItems.back();
}

// An index equal to the current size means "not found", so Add puts the new entry exactly there.
// Markers A, "", a, "" give three entries and positions 0, 1, 0, 2.
std::vector<std::size_t> FbParams::Fill(const std::vector<std::string>& markers) {
    Clear();
    std::vector<std::size_t> positions;
    positions.reserve(markers.size());
    for (const std::string& name : markers) {
        std::size_t index = FItems.size();
        if (!name.empty()) {
            for (std::size_t k = 0; k < FItems.size(); ++k) {
                if (support::SameText(FItems[k]->Name(), name)) {
                    index = k;
                    break;
                }
            }
        }
        if (index == FItems.size()) Add(name);
        positions.push_back(index);
    }
    return positions;
}

} // namespace platform
