// Event types of the engine's components beyond those of the component base:
// progress of a long operation.
#pragma once

#include "engine/frame/EngineComponent.h"

#include <functional>

namespace engine {

using TProgressUpdateEvent =
    std::function<void(TEngineComponent* Sender, int Value, int MaxValue)>;

} // namespace engine
