// An exception with its message.
#pragma once

#include "engine/model/dbcClasses.h"

#include <string>

namespace engine {

class TExcData : public TDbObj {
public:
    explicit TExcData(TObjs* Objs) : TDbObj(Objs) { Kind = okException; }
    const char* ClassName() const override { return "TExcData"; }

    std::string Message; // as written, without its quotes
};

} // namespace engine
