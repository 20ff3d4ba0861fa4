// Event types through which the engine's components (parser, executor,
// connection) report to their host. Sender is the component that raised the
// event.
#pragma once

#include <functional>
#include <string>

namespace engine {

using TLogNextLineEvent = std::function<void(void* Sender, const std::string& LogText)>;
using TErrorMessageEvent = std::function<void(void* Sender, const std::string& ErrText)>;
using TProgressUpdateEvent = std::function<void(void* Sender, int Value, int MaxValue)>;

} // namespace engine
