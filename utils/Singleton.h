// The game's single-instance shapes.
//
//  - Singleton<T>: a behaviour kept across scene loads. Instance() finds the one T in the loaded
//    scenes or creates "~<type>" marked to survive scene loads. Once any T has been destroyed
//    (the application is going away) it answers none and never creates another.
//  - Quillon::Utils::SingletonMono<T>: a behaviour of the current scene, found or created as
//    "[@<type>]" on first access.
//  - Quillon::Utils::Singleton<T>: a plain object made on first access, kept for the process.
//  - Quillon::Utils::InstanceSlot<T>: how screen controllers and managers register themselves
//    when the engine creates them, unless a live one is registered already:
//
//      class SelectSongController : public engine::Behaviour {
//      public:
//          static SelectSongController* GetInstance() { return _Instance.get(); }
//      protected:
//          void awake() override { _Instance.claim(this); }
//      private:
//          static inline Quillon::Utils::InstanceSlot<SelectSongController> _Instance;
//      };
//
// Every instance is held through an engine::Handle, so it reads as none once destroyed.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "utils/TypeName.h"

// Every Singleton<T> type that has had an instance, so a fresh world can let them all create
// again (tests, a restarted engine).
class SingletonQuitStates {
public:
    static void ResetAll() {
        for (const auto& reset : resets()) reset();
    }
    static void add(std::function<void()> reset) { resets().push_back(std::move(reset)); }

private:
    static std::vector<std::function<void()>>& resets() {
        static std::vector<std::function<void()>> r;
        return r;
    }
};

template <class T>
class Singleton : public engine::Behaviour {
public:
    static T* Instance() {
        if (s_applicationIsQuitting) {
            engine::Log::warning("[Singleton] Instance '" + Tessaly::FullTypeName<T>() +
                                 "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        // Recursive: T's awake may ask for Instance() while it is being created under the lock.
        std::lock_guard lock(s_lock);
        if (!s_instance) adoptOrCreate();
        return s_instance.get();
    }

    // A fresh world (tests, a restarted engine) may create T again.
    static void ResetQuitState() {
        std::lock_guard lock(s_lock);
        s_applicationIsQuitting = false;
    }

protected:
    // A T that overrides onDestroy calls Singleton<T>::onDestroy() too.
    void onDestroy() override { s_applicationIsQuitting = true; }

private:
    static void adoptOrCreate() {
        static const bool registered = (SingletonQuitStates::add([] { ResetQuitState(); }), true);
        (void)registered;
        const auto found = engine::findObjectsOfType<T>();
        if (!found.empty()) s_instance.reset(found.front());
        if (found.size() > 1) {
            engine::Log::error(
                "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                "Reopenning the scene might fix it.");
            return;
        }
        if (found.empty()) {
            engine::GameObject* object = engine::GameObject::create("~" + Tessaly::FullTypeName<T>());
            s_instance.reset(object->addComponent<T>());
            engine::SceneManager::dontDestroyOnLoad(object);
            engine::Log::info("[Singleton] An instance of " + Tessaly::FullTypeName<T>() +
                              " is needed in the scene, so '" + object->name() +
                              " (engine::GameObject)' was created with dontDestroyOnLoad.");
        } else {
            engine::Log::info("[Singleton] Using instance already created: " + found.front()->gameObject().name());
        }
    }

    static inline engine::Handle<T> s_instance;
    static inline std::recursive_mutex s_lock;
    static inline bool s_applicationIsQuitting = false;
};

namespace Quillon::Utils {

template <class T>
class SingletonMono : public engine::Behaviour {
public:
    static T* Instance() {
        if (!s_instance) s_instance.reset(engine::findObjectOfType<T>());
        if (!s_instance) {
            engine::GameObject* object = engine::GameObject::create("[@" + Tessaly::ShortTypeName<T>() + "]");
            s_instance.reset(object->addComponent<T>());
        }
        return s_instance.get();
    }
    // The game is always in play mode here, so this is Instance().
    static T* instance() { return Instance(); }
    static bool IsInstanceValid() { return static_cast<bool>(s_instance); }

    // Authoring: names the object after the type.
    void Reset() { gameObject().setName(Tessaly::ShortTypeName<T>()); }

private:
    static inline engine::Handle<T> s_instance;
};

// T's default constructor runs on first access (a protected one needs
// `friend class Quillon::Utils::Singleton<T>;`). Never destroyed, so it outlives every
// static that might still call it at exit.
template <class T>
class Singleton {
public:
    static T& Instance() {
        static T* const s_instance = new T();
        return *s_instance;
    }
    static T& instance() { return Instance(); }

protected:
    Singleton() = default;
};

template <class T>
class InstanceSlot {
public:
    // Registers candidate unless a live instance is registered (one whose object is being
    // destroyed, e.g. with its scene, counts as none). Returns whether candidate is the instance.
    bool claim(T* candidate) {
        if (T* current = live(); current && current != candidate) return false;
        _instance.reset(candidate);
        return true;
    }
    // Registers candidate whatever was registered before.
    void replace(T* candidate) { _instance.reset(candidate); }
    // Forgets the instance if it is who.
    void release(const T* who) {
        if (_instance.get() == who) _instance.reset();
    }

    T* get() const { return _instance.get(); }
    T* operator->() const { return _instance.get(); }
    explicit operator bool() const { return static_cast<bool>(_instance); }

private:
    T* live() const {
        T* current = _instance.get();
        return current && !current->gameObject().isDestroyed() ? current : nullptr;
    }

    engine::Handle<T> _instance;
};

}  // namespace Quillon::Utils
