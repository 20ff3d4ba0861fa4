// An index of a table: columns or a computed expression (Source),
// uniqueness, direction and active state. Builds the CREATE INDEX text.
#pragma once

#include "engine/model/dbcField.h"

#include <string>

namespace engine {

class TIdxData : public TDbObj {
public:
    explicit TIdxData(TObjs* Objs) : TDbObj(Objs) { Kind = okIndex; }
    const char* ClassName() const override { return "TIdxData"; }

    // CREATE [UNIQUE ][DESC ]INDEX name ON table(columns) or
    // ... ON table COMPUTED BY(expression). The active state is not part of it.
    std::string GetCreateSQL() const override;
    // The column names, quoted as needed, separated by ", "; a descending
    // column is followed by " DESC".
    std::string GetColumnsText() const;

    bool Unique = false;
    bool Descending = false;
    std::string TableName;
    TFldList Columns; // indexed columns in order; owned
    bool Active = true;
};

} // namespace engine
