// The cloud services stand-in's push messaging: a registration token, topic subscriptions
// and messages. Messages come from a local inbox: JSON files dropped in the writable
// folder's messaging/inbox/ are seen within about a second (of the frame clock), picked up
// and delivered to the listeners on the cloud SDK's thread, then removed (a file that is not a message moves to
// inbox/rejected/ with a warning naming it and why):
//
//   {"from": "kitchen-news", "topic": "TestTopic", "link": "https://example.org/x",
//    "notification": {"title": "New song", "body": "Try it"}, "data": {"song": "3"}}
//
// A message naming a topic reaches the listeners only while subscribed to it (its sender
// is then "/topics/<topic>" unless it names one). The token arrives once, after token
// registration is switched on and somebody listens for it; it is made once per install and
// kept in the settings store.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sdk::cloud {

struct Notification {
    std::string title;
    std::string body;
};

struct Message {
    std::string from;
    std::string link;
    std::optional<Notification> notification;
    std::vector<std::pair<std::string, std::string>> data;
};

class Messaging {
public:
    static void SetTokenRegistrationOnInitEnabled(bool on);
    static void Subscribe(const std::string& topic);
    static void Unsubscribe(const std::string& topic);
    static std::vector<std::string> Topics();

    // Listeners run on the cloud SDK's thread. They are added on the main thread (the first
    // message listener starts the look at the inbox) and removed from any; a removed listener
    // is not called after remove returns, unless it is running at that moment.
    static int AddMessageReceived(std::function<void(const Message&)> listener);
    static void RemoveMessageReceived(int id);
    static int AddTokenReceived(std::function<void(const std::string& token)> listener);
    static void RemoveTokenReceived(int id);

    static void resetForTests();
};

}  // namespace sdk::cloud
