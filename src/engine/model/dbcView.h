// A view: its optional column list and its SELECT text (Source).
#pragma once

#include "engine/model/dbcField.h"

#include <string_view>

namespace engine {

class TViwData : public TDbObj {
public:
    explicit TViwData(TObjs* Objs) : TDbObj(Objs) { Kind = okView; }
    const char* ClassName() const override { return "TViwData"; }

    // The first column named Name in the view's column list.
    TFldData* FindField(std::string_view Name) const {
        return Columns.Find(Name, GetServerType() == stMSSQLServer);
    }

    TFldList Columns; // the view's column list, in order; empty without one; owned
};

} // namespace engine
