// A trigger: a table or view trigger with its phase, events and position,
// or a database trigger on a connection or transaction event; its body is
// Source.
#pragma once

#include "engine/model/dbcClasses.h"
#include "engine/model/dbcRareText.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace engine {

enum TTrgPhase : std::uint8_t {
    tpNone = 0,
    tpBefore = 1,
    tpAfter = 2,
    tpFor = 4,       // other server types
    tpInsteadOf = 5, // other server types
};

// Bits of TTrgData::Events.
enum TTrgEventBit : std::uint8_t {
    teInsert = 2,
    teUpdate = 4,
    teDelete = 8,
};

// Event numbers of the trigger type code, in the order written.
enum TTrgAction : std::uint8_t {
    taInsert = 1,
    taUpdate = 2,
    taDelete = 3,
};

class TTrgData : public TDbObj {
public:
    explicit TTrgData(TObjs* Objs) : TDbObj(Objs) { Kind = okTrigger; }
    const char* ClassName() const override { return "TTrgData"; }

    // The server's RDB$TRIGGER_TYPE for a phase (tpBefore / tpAfter) and its
    // events in the order written: 0 for BEFORE or 1 for AFTER, plus the i-th
    // event number shifted left by 2i-1 bits, minus 1. The server takes at
    // most three events; further ones do not change the code.
    static std::int32_t TriggerTypeCode(std::uint8_t Phase, std::span<const std::uint8_t> Actions);
    static std::int32_t TriggerTypeCode(std::uint8_t Phase,
                                        std::initializer_list<std::uint8_t> Actions) {
        return TriggerTypeCode(Phase,
                               std::span<const std::uint8_t>(Actions.begin(), Actions.size()));
    }

    // Names the trigger's table; when the name changes or no object is set,
    // TableObj becomes the filed table of that name, else the filed view, else
    // nil. Tables are searched first.
    void SetTableName(const std::string& Value);

    bool Active = true;
    std::uint8_t Phase = tpNone;
    std::uint8_t Events = 0; // TTrgEventBit set
    std::int32_t Position = 0;
    std::int32_t TriggerType = 0;
    std::string TableName;      // "DATABASE" for a database trigger
    TDbObj* TableObj = nullptr; // the table or view; not owned
    TRareText DatabaseEvent;    // "CONNECT", "TRANSACTION START", ...
};

} // namespace engine
