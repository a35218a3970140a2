// Sections: state and listeners, the token, the inbox.
#include "sdk/cloud/CloudMessaging.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SystemClock.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "engine/store/Json.h"
#include "engine/store/SettingsStore.h"
#include "sdk/cloud/CloudApp.h"

namespace fs = std::filesystem;

namespace sdk::cloud {
namespace {

constexpr const char* kTokenKey = "cloud.messaging.token";

// Guarded by the mutex throughout. Functions whose names end in Locked expect the caller to hold
// it, and it is not recursive, so they must not lock it again.
struct State {
    std::mutex mutex;
    bool tokenRegistration = false;
    bool tokenDelivered = false;
    // Set as soon as a request is on its way, so a second listener does not start another.
    bool tokenScheduled = false;
    int hook = 0;              // the frame hook that looks at the inbox
    double nextLook_sec = 0;
    bool pickingUp = false;
    // Worked out once when the hook is installed, so the look at the inbox has no path to build.
    std::string inboxPath;
    std::vector<std::string> topics;
    // Shared by both kinds of listener and not rewound by a reset, so an id from before a reset
    // cannot remove a newer listener.
    int nextId = 1;
    std::vector<std::pair<int, std::function<void(const Message&)>>> messageListeners;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> tokenListeners;
    std::vector<std::pair<Message, std::string>> pending;  // picked up, not yet delivered
    uint64_t generation = 0;  // a reset stops the poll of an earlier generation
};

State& state() {
    static State s;
    return s;
}

fs::path inboxFolder() {
    const fs::path& configured = App::standIn().inboxFolder;
    return configured.empty() ? engine::Paths::data("messaging/inbox") : configured;
}

// ---------------------------------------------------------------------------------------
// The token
// ---------------------------------------------------------------------------------------

void scheduleTokenLocked(State& s) {
    // Called both when the switch changes and when a listener is added, and the later of the two
    // gets past this line. With a listener added first, the call returns here because registration
    // is off; switching it on then schedules the token.
    if (!s.tokenRegistration || s.tokenDelivered || s.tokenScheduled || s.tokenListeners.empty()) return;
    s.tokenScheduled = true;
    // The id a new install gets is drawn here, on the calling thread: a draw on a worker
    // would land at a different point of the id sequence on every run.
    auto token = std::make_shared<std::string>(engine::SystemClock::uuid());
    const uint64_t generation = s.generation;
    sdkThread().schedule(
        App::standIn().tokenLatency_sec,
        [token] {
            engine::SettingsStore& store = engine::SettingsStore::shared();
            // A token kept in the store wins over the freshly drawn one, which is stored when
            // there is none yet.
            if (std::string kept = store.getString(kTokenKey); !kept.empty()) *token = std::move(kept);
            else store.setString(kTokenKey, *token);
        },
        [token, generation] {
            State& st = state();
            std::vector<std::function<void(const std::string&)>> listeners;
            {
                std::lock_guard lock(st.mutex);
                // Returning before tokenDelivered is set leaves the state after a reset free to
                // ask for a token of its own.
                if (st.generation != generation) return;
                st.tokenDelivered = true;
                // The copies are called after the lock is released, so a listener may add or
                // remove listeners without deadlocking on the mutex.
                for (auto& [id, l] : st.tokenListeners) listeners.push_back(l);
            }
            for (auto& l : listeners) l(*token);
        });
}

// ---------------------------------------------------------------------------------------
// The inbox
// ---------------------------------------------------------------------------------------

struct Picked {
    std::vector<std::pair<Message, std::string>> messages;  // with the topic they name
};

std::optional<Message> parseMessage(const std::string& text, std::string& topic, std::string& why) {
    const std::optional<nlohmann::json> parsed = engine::json::parseBounded(text, engine::json::kPushMessage_bytes, why);
    if (!parsed) return std::nullopt;
    const nlohmann::json& j = *parsed;
    try {
        if (!j.is_object()) {
            why = "not a JSON object";
            return std::nullopt;
        }
        Message m;
        topic = j.value("topic", "");
        m.from = j.value("from", topic.empty() ? "" : "/topics/" + topic);
        m.link = j.value("link", "");
        if (const auto n = j.find("notification"); n != j.end() && n->is_object())
            m.notification = Notification{n->value("title", ""), n->value("body", "")};
        if (const auto d = j.find("data"); d != j.end() && d->is_object())
            for (const auto& [key, value] : d->items())
                m.data.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
        return m;
    } catch (const std::exception& e) {
        why = e.what();
        return std::nullopt;
    }
}

// Worker: takes the inbox's files, oldest name first.
void pickUp(Picked& picked) {
    const fs::path folder = inboxFolder();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        // A message too large, too deep or unreadable is moved aside like any other that is
        // not one: left in the inbox, it would be picked up again at every start.
        std::string text, topic, why;
        std::optional<Message> m;
        if (engine::json::readText(file, engine::json::kPushMessage_bytes, text, why)) m = parseMessage(text, topic, why);
        if (m) {
            picked.messages.emplace_back(std::move(*m), topic);
            fs::remove(file, ec);
        } else {
            engine::Log::warning("Push message " + file.string() + " is not a message (" + why +
                                 "); moved to rejected/");
            engine::Paths::createPrivateFolders(folder / "rejected", ec);
            fs::rename(file, folder / "rejected" / file.filename(), ec);
        }
    }
}

// Cloud SDK thread. With nobody listening, messages already picked up wait for a listener.
void deliver(Picked& picked, uint64_t generation) {
    State& s = state();
    std::vector<std::function<void(const Message&)>> listeners;
    std::vector<std::pair<Message, std::string>> messages;
    std::vector<std::string> topics;
    {
        std::lock_guard lock(s.mutex);
        // Results from before a reset are dropped. pickingUp is left alone here, since it may
        // already belong to a pickup started after the reset.
        if (s.generation != generation) return;
        s.pickingUp = false;
        // New messages go behind those still waiting, so earlier ones are delivered first.
        for (auto& m : picked.messages) s.pending.push_back(std::move(m));
        if (s.messageListeners.empty()) return;
        for (auto& [id, l] : s.messageListeners) listeners.push_back(l);
        messages.swap(s.pending);
        topics = s.topics;
    }
    for (const auto& [message, topic] : messages) {
        // Subscriptions are judged at delivery, not at pickup. A message for a topic not
        // subscribed to is dropped rather than put back in pending, and one without a topic
        // passes.
        if (!topic.empty() && std::find(topics.begin(), topics.end(), topic) == topics.end()) continue;
        for (auto& l : listeners) l(message);
    }
}

// Whether the folder holds a file ending in ".json"; allocates nothing of the game's.
bool hasMessageFiles(const char* folder) {
    DIR* d = ::opendir(folder);
    if (!d) return false;
    bool found = false;
    while (const dirent* e = ::readdir(d)) {
        const size_t n = std::strlen(e->d_name);
        // Compares the last five characters, so "a.json" matches. A file named just ".json" does
        // not, in line with pickUp, where such a name has an empty extension.
        if (n > 5 && std::strcmp(e->d_name + n - 5, ".json") == 0) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// Main thread, every frame: about once a second (frame clock) a look at the inbox; only when
// it holds messages are they picked up (on a worker) and delivered (on the cloud SDK's
// thread), so an idle frame costs a clock reading and allocates nothing.
void lookAtInbox() {
    State& s = state();
    std::unique_lock lock(s.mutex);
    const double now_sec = engine::Requests::clock_sec();
    if (s.messageListeners.empty() || s.pickingUp || now_sec < s.nextLook_sec) return;
    // Moved on before the folder is checked, so an empty inbox waits a full interval too: at clock
    // 12.0 with an interval of 1.0, the next look comes at 13.0 or later.
    s.nextLook_sec = now_sec + App::standIn().inboxPoll_sec;
    if (!hasMessageFiles(s.inboxPath.c_str())) return;
    // Stays set until deliver clears it, so two pickups do not read the same files side by side.
    s.pickingUp = true;
    const uint64_t generation = s.generation;
    lock.unlock();
    auto picked = std::make_shared<Picked>();
    // Both steps share ownership of picked: the worker fills it and the completion empties it,
    // long after this call has returned.
    sdkThread().schedule(0, [picked] { pickUp(*picked); }, [picked, generation] { deliver(*picked, generation); });
}

void startLookingLocked(State& s) {
    // One hook serves all message listeners. It stays installed when the last of them is removed,
    // and lookAtInbox then returns early until another is added.
    if (s.hook != 0 || s.messageListeners.empty()) return;
    s.inboxPath = inboxFolder().string();
    s.nextLook_sec = engine::Requests::clock_sec() + App::standIn().inboxPoll_sec;
    s.hook = engine::Engine::addHook(engine::FramePhase::Input, lookAtInbox);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Calls
// ---------------------------------------------------------------------------------------

void Messaging::SetTokenRegistrationOnInitEnabled(bool on) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.tokenRegistration = on;
    scheduleTokenLocked(s);
}

void Messaging::Subscribe(const std::string& topic) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // A topic is listed once however often it is subscribed to, so one Unsubscribe is enough.
    if (std::find(s.topics.begin(), s.topics.end(), topic) == s.topics.end()) s.topics.push_back(topic);
}

void Messaging::Unsubscribe(const std::string& topic) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    std::erase(s.topics, topic);
}

std::vector<std::string> Messaging::Topics() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.topics;
}

int Messaging::AddMessageReceived(std::function<void(const Message&)> listener) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const int id = s.nextId++;
    s.messageListeners.emplace_back(id, std::move(listener));
    startLookingLocked(s);
    return id;
}

void Messaging::RemoveMessageReceived(int id) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.messageListeners, [id](const auto& e) { return e.first == id; });
}

int Messaging::AddTokenReceived(std::function<void(const std::string&)> listener) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const int id = s.nextId++;
    s.tokenListeners.emplace_back(id, std::move(listener));
    scheduleTokenLocked(s);
    return id;
}

void Messaging::RemoveTokenReceived(int id) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.tokenListeners, [id](const auto& e) { return e.first == id; });
}

void Messaging::resetForTests() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Completions already scheduled still run, but they find a different generation and return
    // without touching the cleared state or calling a listener.
    ++s.generation;
    if (s.hook) engine::Engine::removeHook(s.hook);
    s.hook = 0;
    s.tokenRegistration = s.tokenDelivered = s.tokenScheduled = s.pickingUp = false;
    s.topics.clear();
    s.messageListeners.clear();
    s.tokenListeners.clear();
    s.pending.clear();
}

}  // namespace sdk::cloud
