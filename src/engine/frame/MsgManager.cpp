/*
 * Keeps messages as separately owned heap entries in order of arrival, so a reference to an entry
 * stays valid while the list grows, until Clear.
 */
#include "engine/frame/MsgManager.h"

#include <algorithm>

namespace engine {

void TMsgManager::Add(const std::string& text, const std::string& source, std::int32_t column,
                      std::int32_t line, std::uint8_t kind) {
    Items.push_back(std::make_unique<TMsgData>(TMsgData{text, kind, source, column, line}));
}

bool TMsgManager::HasKind(std::uint8_t kind) const {
    return std::any_of(Items.begin(), Items.end(),
                       [kind](const auto& m) { return m->Kind == kind; });
}

void TMsgManager::AppendFrom(const TMsgManager* other) {
    if (!other || other == this) {
        if (other == this) {
            // Appending a list to itself copies what was there at the start.
            const std::size_t n = Items.size();
            // The count is fixed beforehand because the list grows inside the loop: 2 entries end
            // as 4 instead of being copied without end.
            for (std::size_t i = 0; i < n; ++i) Items.push_back(std::make_unique<TMsgData>(*Items[i]));
        }
        return;
    }
    for (const auto& m : other->Items) Items.push_back(std::make_unique<TMsgData>(*m));
}

} // namespace engine
