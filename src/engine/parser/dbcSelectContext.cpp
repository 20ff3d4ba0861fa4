/*
 * Keeps names and aliases in parallel vectors, so an alias found at one index gives its table
 * name.
 */
#include "engine/parser/dbcSelectContext.h"

namespace engine {

void TSelectContext::Add(const std::string& Table, const std::string& Alias) {
    TableNames.push_back(Table);
    Aliases.push_back(Alias);
}

// A derived table's alias yields a pointer to an empty string, not nullptr; a later Add may
// invalidate the result.
const std::string* TSelectContext::FindPrefix(const std::string& Prefix) const {
    for (std::size_t i = 0; i < Aliases.size(); ++i)
        if (!Aliases[i].empty() && Aliases[i] == Prefix) return &TableNames[i];
    for (const std::string& t : TableNames)
        if (!t.empty() && t == Prefix) return &t;
    return nullptr;
}

} // namespace engine
