// An external function declared from a library module.
#pragma once

#include "engine/model/dbcField.h"

#include <memory>
#include <string>

namespace engine {

class TUdfData : public TDbObj {
public:
    explicit TUdfData(TObjs* Objs) : TDbObj(Objs), Result(std::make_unique<TFldData>(Objs)) {
        Kind = okFunction;
        Result->OwnerObject = this;
    }
    const char* ClassName() const override { return "TUdfData"; }

    TFldList Arguments;                     // unnamed, in declaration order; owned
    const std::unique_ptr<TFldData> Result; // owned; ReturnArgument n for RETURNS PARAMETER n
    std::string EntryPoint;                 // without quotes
    std::string ModuleName;                 // without quotes
    bool FreeIt = false;
};

} // namespace engine
