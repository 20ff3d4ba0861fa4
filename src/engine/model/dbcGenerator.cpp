/*
 * Keeps the text of a sequence attribute and its "none" flag in step, by comparing the value as
 * text.
 */
#include "engine/model/dbcGenerator.h"

namespace engine {

void TGnrData::SetMaxValue(const std::string& Value) {
    if (Value == kUnboundedMax) {
        MaxValue.clear();
        NoMaxValue = true;
    } else {
        MaxValue = Value;
        NoMaxValue = false;
    }
}

void TGnrData::SetCacheSize(const std::string& Value) {
    if (Value == "0") {
        CacheSize.clear();
        NoCache = true;
    } else {
        CacheSize = Value;
        NoCache = false;
    }
}

void TGnrData::SetNoCache(bool Value) {
    NoCache = Value;
    // Passing false brings no size back; CacheSize stays as it is.
    if (Value) CacheSize.clear();
}

} // namespace engine
