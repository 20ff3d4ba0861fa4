// The extended Firebird parser run over a script (the parse helper with the
// extended parser), plus helpers to read the dependency records of an object.
#pragma once

#include "ParseHelper.h"

#include "engine/parser/dbcIbExParser.h"

#include <string>
#include <vector>

namespace engine::extest {

using test::Rec;
using ExParsed = test::BasicParsed<TIbExParser>;

// The DependsOn records of Obj as "NAME" or "OWNER.COLUMN" texts, in
// linking order (a column record names its table or view).
inline std::vector<std::string> Deps(const TDbObj* Obj) {
    std::vector<std::string> r;
    if (!Obj) return r;
    for (const TDependObj* d : Obj->DependsOn) {
        std::string s = d->GetName();
        if (d->Obj && d->Obj->Kind == okField) {
            const auto* f = static_cast<const TFldData*>(d->Obj);
            s = f->TableName + "." + f->Name;
        }
        r.push_back(s);
    }
    return r;
}

} // namespace engine::extest
