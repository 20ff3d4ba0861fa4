/*
 * Computes the server's numeric trigger type and ties a trigger to its table or view by name.
 */
#include "engine/model/dbcTrigger.h"

#include "engine/model/dbcObjs.h"

namespace engine {

std::int32_t TTrgData::TriggerTypeCode(std::uint8_t Phase, std::span<const std::uint8_t> Actions) {
    std::int32_t code = Phase == tpAfter ? 1 : 0;
    // The server encodes at most three events; further ones are ignored.
    int shift = 1;
    for (std::size_t i = 0; i < Actions.size() && i < 3; ++i) {
        code += static_cast<std::int32_t>(Actions[i]) << shift;
        shift += 2;
    }
    // AFTER with events 1 and 2: 1 + (1 << 1) + (2 << 3) = 19, so 18 is returned.
    return code - 1;
}

void TTrgData::SetTableName(const std::string& Value) {
    // An unresolved name is looked up again on each call.
    if (Value != TableName || TableObj == nullptr) {
        TDbObj* found = nullptr;
        if (Objs != nullptr) {
            found = Objs->FindTable(Value);
            if (found == nullptr) found = Objs->FindView(Value);
        }
        TableObj = found;
    }
    TableName = Value;
}

} // namespace engine
