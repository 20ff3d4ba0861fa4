// How the engine reaches its host without linking a user interface: a
// message-box hook for errors that have no event handler, and a message pump
// called between statements so that a single-threaded host stays responsive.
#pragma once

#include <functional>
#include <string>

namespace engine {

struct TEngineHooks {
    // Shows Text to the user and waits; without a hook the text goes to
    // standard error.
    std::function<void(const std::string& text)> MessageBox;
    // Processes pending host events; may be empty.
    std::function<void()> ProcessMessages;
};

// The process-wide hooks; set by the host at start-up.
TEngineHooks& EngineHooks();

// Calls the message-box hook (or writes to standard error without one).
void ShowEngineMessage(const std::string& text);

// Calls the message pump when one is set.
void PumpEngineMessages();

} // namespace engine
