// The statements that write a description record into a Firebird database:
// a parameterised update of the system table that holds the object, or,
// on servers that refuse system-table updates (on-disk structure 12 and
// later), COMMENT ON with the name quoted for the dialect and the text as a
// literal.
#pragma once

#include "engine/frame/dbcDBOptions.h"
#include "engine/parser/dbcStatement.h"

#include <string>
#include <utility>
#include <vector>

namespace engine {

// The lowest on-disk structure version whose servers refuse updates of the
// system tables.
constexpr int kCommentOnFromODS = 12;

struct TSysTableDescription {
    // The statement, one line per entry; empty when the object type has no
    // system-table row.
    std::vector<std::string> Lines;
    // Key parameters and their values (DESCRIPTION comes on top).
    std::vector<std::pair<std::string, std::string>> Keys;
};

// The system-table update for St by its object type.
TSysTableDescription SysTableDescription(const TStatement& St);

// COMMENT ON <kind> <name> IS '<text>' for St. Returns false with Problem
// set when the object type has no COMMENT ON form or a name cannot be
// written in Dialect.
bool CommentOnDescription(const TStatement& St, int Dialect, TIBSQLServerVersionType Version,
                          std::string& SQL, std::string& Problem);

// Name as an identifier of Dialect: unchanged when it needs no quotes,
// double-quoted with inner quotes doubled in dialect 3. Returns false when
// it needs quotes and Dialect has none.
bool QuoteDescribedName(const std::string& Name, int Dialect, TIBSQLServerVersionType Version,
                        std::string& Quoted);

} // namespace engine
