#include "engine/core/Messages.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace engine {

bool MessageReceiver::receiveMessage(std::string_view method, const std::string& text) const {
    bool answered = false;
    // A handler may add handlers: walk by index over the ones there when the message came.
    const size_t count = _handlers.size();
    for (size_t i = 0; i < count; ++i) {
        if (_handlers[i].first != method) continue;
        Handler h = _handlers[i].second;
        h(text);
        answered = true;
    }
    return answered;
}

bool Messages::send(const std::string& objectName, const std::string& method, const std::string& text) {
    GameObject* target = GameObject::find(objectName);
    if (!target) {
        Log::warning("SendMessage: no object named " + objectName + " for " + method);
        return false;
    }
    bool answered = false;
    // The handlers may destroy or add components: collect the receivers first.
    std::vector<Handle<Behaviour>> receivers;
    for (const auto& component : target->components())
        if (dynamic_cast<MessageReceiver*>(component.get())) receivers.emplace_back(component.get());
    for (const Handle<Behaviour>& b : receivers)
        if (Behaviour* live = b.get(); live && live->isActiveAndEnabled())
            answered = dynamic_cast<MessageReceiver*>(live)->receiveMessage(method, text) || answered;
    if (!answered) Log::warning("SendMessage " + method + " has no receiver on " + objectName);
    return answered;
}

}  // namespace engine
