/*
 * Holds one set of hooks for the process, built on first use; an empty hook means standard error
 * for messages and nothing for the pump.
 */
#include "engine/frame/EngineHooks.h"

#include <cstdio>

namespace engine {

TEngineHooks& EngineHooks() {
    static TEngineHooks hooks;
    return hooks;
}

void ShowEngineMessage(const std::string& text) {
    if (EngineHooks().MessageBox) {
        EngineHooks().MessageBox(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

void PumpEngineMessages() {
    if (EngineHooks().ProcessMessages) EngineHooks().ProcessMessages();
}

} // namespace engine
