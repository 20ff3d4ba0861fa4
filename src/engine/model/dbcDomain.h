// A domain: a named data type whose item carries type, default,
// nullability, check and collation.
#pragma once

#include "engine/model/dbcField.h"

#include <memory>

namespace engine {

class TDmnData : public TDbObj {
public:
    explicit TDmnData(TObjs* Objs) : TDbObj(Objs), TypeItem(std::make_unique<TFldData>(Objs)) {
        Kind = okDomain;
        TypeItem->OwnerObject = this;
    }
    const char* ClassName() const override { return "TDmnData"; }

    // The domain's type; unnamed, owned, its OwnerObject is the domain.
    const std::unique_ptr<TFldData> TypeItem;
};

} // namespace engine
