// Base of the schema engine's components (connection, executor): a name
// and a class name for messages, links that tell a component when another
// one it refers to is destroyed, and the event types through which the
// components reach their host.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class TEngineComponent {
public:
    TEngineComponent() = default;
    // Tells every linked component (Notification) before going away.
    virtual ~TEngineComponent();
    TEngineComponent(const TEngineComponent&) = delete;
    TEngineComponent& operator=(const TEngineComponent&) = delete;

    virtual const char* ClassName() const = 0;

    // Links this component and Other both ways: whichever is destroyed first
    // calls the other's Notification with itself.
    void FreeNotification(TEngineComponent* Other);
    // Undoes FreeNotification.
    void RemoveFreeNotification(TEngineComponent* Other);

    std::string Name;

protected:
    // Component is being destroyed: drop every pointer to it. Called from
    // the destructor of Component's base, so only its address may be used.
    virtual void Notification(TEngineComponent* /*Component*/) {}

private:
    std::vector<TEngineComponent*> FFreeNotifies;
};

using TNotifyEvent = std::function<void(TEngineComponent* Sender)>;
using TErrorMessageEvent =
    std::function<void(TEngineComponent* Sender, const std::string& ErrText)>;
using TLogNextLineEvent = std::function<void(TEngineComponent* Sender, const std::string& LogText)>;

} // namespace engine
