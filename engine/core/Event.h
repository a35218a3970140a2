// Static events: Event<Args...> with subscriptions that unsubscribe when reset or destroyed.
//
//   static inline engine::Event<SongProfile> OnClickedPlaySong;
//   _sub = OnClickedPlaySong.subscribe([this](const SongProfile& p) { playSong(p); });
//   OnClickedPlaySong.raise(profile);
//
// Raising an event nobody listens to does nothing. Subscribing or unsubscribing while the
// event is being raised is safe: a handler removed during the raise is not called after its
// removal, one added during the raise is first called on the next raise. A subscription may
// outlive its event (static destruction order) safely.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Subscription {
public:
    Subscription() = default;
    Subscription(std::function<void()> unsubscribe) : _unsubscribe(std::move(unsubscribe)) {}
    Subscription(Subscription&& o) noexcept : _unsubscribe(std::move(o._unsubscribe)) { o._unsubscribe = nullptr; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) { reset(); _unsubscribe = std::move(o._unsubscribe); o._unsubscribe = nullptr; }
        return *this;
    }
    ~Subscription() { reset(); }
    void reset() {
        if (_unsubscribe) { auto f = std::move(_unsubscribe); _unsubscribe = nullptr; f(); }
    }
    bool active() const { return static_cast<bool>(_unsubscribe); }

private:
    std::function<void()> _unsubscribe;
};

// Holds several subscriptions; a behaviour keeps one and resets it in onDisable.
class Subscriptions {
public:
    void add(Subscription s) { _subs.push_back(std::move(s)); }
    Subscriptions& operator+=(Subscription s) { add(std::move(s)); return *this; }
    void reset() { _subs.clear(); }
    size_t size() const { return _subs.size(); }

private:
    std::vector<Subscription> _subs;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : _state(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    [[nodiscard]] Subscription subscribe(Handler handler) {
        const uint64_t id = _state->nextId++;
        _state->slots.push_back({id, std::move(handler)});
        std::weak_ptr<State> weak = _state;
        return Subscription([weak, id] {
            if (auto s = weak.lock()) s->remove(id);
        });
    }

    template <class... CallArgs>
    void raise(CallArgs&&... args) {
        std::shared_ptr<State> keep = _state;
        ++keep->raising;
        const size_t count = keep->slots.size();
        for (size_t i = 0; i < count; ++i) {
            if (keep->slots[i].handler) {
                Handler h = keep->slots[i].handler;  // the slot may be cleared while it runs
                h(args...);
            }
        }
        if (--keep->raising == 0 && keep->dirty) keep->compact();
    }

    size_t listenerCount() const {
        size_t n = 0;
        for (auto& s : _state->slots) n += s.handler ? 1 : 0;
        return n;
    }
    void clear() {
        for (auto& s : _state->slots) s.handler = nullptr;
        _state->dirty = true;
        if (_state->raising == 0) _state->compact();
    }

private:
    struct Slot {
        uint64_t id;
        Handler handler;
    };
    struct State {
        std::vector<Slot> slots;
        uint64_t nextId = 1;
        int raising = 0;
        bool dirty = false;
        void remove(uint64_t id) {
            for (auto& s : slots)
                if (s.id == id) s.handler = nullptr;
            dirty = true;
            if (raising == 0) compact();
        }
        void compact() {
            std::erase_if(slots, [](const Slot& s) { return !s.handler; });
            dirty = false;
        }
    };
    std::shared_ptr<State> _state;
};

}  // namespace engine
