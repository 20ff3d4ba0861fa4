// The table references of one SELECT, INSERT, UPDATE, DELETE, MERGE or
// expression level while the names inside it are resolved.
#pragma once

#include <string>
#include <vector>

namespace engine {

class TSelectContext {
public:
    TSelectContext() = default;
    TSelectContext(const TSelectContext&) = delete;
    TSelectContext& operator=(const TSelectContext&) = delete;

    // Appends a table, view or procedure reference with its alias (empty
    // when none; a derived table has an alias and no table name).
    void Add(const std::string& Table, const std::string& Alias);
    bool Empty() const { return TableNames.empty(); }

    // The table name a qualifier stands for in this level: an alias equal to
    // Prefix first, then a table name equal to Prefix; nullptr when neither.
    const std::string* FindPrefix(const std::string& Prefix) const;

    std::vector<std::string> TableNames; // tables, views and procedures, in order
    std::vector<std::string> Aliases;    // the alias of each, same order
    bool Resolving = false;              // names may be resolved against this level
};

} // namespace engine
