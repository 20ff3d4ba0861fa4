// A generator (sequence). The InterBase/Firebird path uses only its name;
// the sequence attributes serve other server types.
#pragma once

#include "engine/model/dbcClasses.h"

#include <string>

namespace engine {

class TGnrData : public TDbObj {
public:
    // The maximum that stands for "no maximum".
    static constexpr const char* kUnboundedMax = "999999999999999999999999999";

    explicit TGnrData(TObjs* Objs) : TDbObj(Objs) { Kind = okGenerator; }
    const char* ClassName() const override { return "TGnrData"; }

    // kUnboundedMax clears MaxValue and sets NoMaxValue; any other value is
    // stored and clears NoMaxValue.
    void SetMaxValue(const std::string& Value);
    // "0" clears CacheSize and sets NoCache; any other value is stored and
    // clears NoCache.
    void SetCacheSize(const std::string& Value);
    // True clears CacheSize.
    void SetNoCache(bool Value);

    std::string MaxValue;
    std::string CacheSize = "20";
    bool NoCache = false;
    std::string MinValue;
    std::string StartWith;
    std::string IncrementBy;
    bool NoMaxValue = true;
    bool NoMinValue = true;
    bool Order = false;
    bool Cycle = false;
};

} // namespace engine
