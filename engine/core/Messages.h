// The message-to-object path: how a platform plug-in talks back to the game. It addresses a
// text to an object by name and to a method by name; every behaviour of that object that
// answers to the method hears the text, on the main thread.
//
//     class Helper : public engine::Behaviour, public engine::MessageReceiver {
//         void awake() override { onMessage("LogEvent", [this](const std::string& t) { LogEvent(t); }); }
//     };
//     engine::Messages::send("[@Helper]", "LogEvent", "videoads_end");   // the plug-in's side
//
// A message to an object that is not there, or that nobody on it answers, is dropped with a
// warning naming the object and the method (as the phone's engine does).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// Mixed into a behaviour that answers messages.
class MessageReceiver {
public:
    using Handler = std::function<void(const std::string& text)>;
    virtual ~MessageReceiver() = default;

    void onMessage(std::string method, Handler handler) { _handlers.emplace_back(std::move(method), std::move(handler)); }
    // Runs the handlers of the method; false when it has none.
    bool receiveMessage(std::string_view method, const std::string& text) const;

private:
    std::vector<std::pair<std::string, Handler>> _handlers;
};

class Messages {
public:
    // Delivers now (main thread); false, with a warning, when nothing answered.
    static bool send(const std::string& objectName, const std::string& method, const std::string& text);
};

}  // namespace engine
