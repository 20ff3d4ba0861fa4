// Base of the schema engine's components (connection, executor): a name
// and a class name for messages, and the event types through which the
// components reach their host.
#pragma once

#include <functional>
#include <string>

namespace engine {

class TEngineComponent {
public:
    virtual ~TEngineComponent() = default;
    virtual const char* ClassName() const = 0;

    std::string Name;
};

using TNotifyEvent = std::function<void(TEngineComponent* Sender)>;
using TErrorMessageEvent =
    std::function<void(TEngineComponent* Sender, const std::string& ErrText)>;
using TLogNextLineEvent = std::function<void(TEngineComponent* Sender, const std::string& LogText)>;

} // namespace engine
