/*
 * Writes the CREATE INDEX statement from either the column list or, when Source is set, the
 * computed expression.
 */
#include "engine/model/dbcIndex.h"

namespace engine {

std::string TIdxData::GetColumnsText() const {
    std::string out;
    for (std::size_t i = 0; i < Columns.Count(); ++i) {
        if (i > 0) out += ", ";
        out += QuoteName(Columns.Key(i));
        if (Columns[i]->SortOrder == soDescending) out += " DESC";
    }
    return out;
}

std::string TIdxData::GetCreateSQL() const {
    std::string out = "CREATE ";
    if (Unique) out += "UNIQUE ";
    if (Descending) out += "DESC ";
    out += "INDEX ";
    out += QuotedName();
    out += " ON ";
    out += QuoteName(TableName);
    if (Source.empty()) {
        out += '(';
        out += GetColumnsText();
        out += ')';
    } else {
        out += " COMPUTED BY";
        // Source is appended unchanged, with no space or brackets added, so it has to bring its
        // own.
        out += Source;
    }
    return out;
}

} // namespace engine
