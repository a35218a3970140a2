// Objects and behaviours: the scene graph the game is built from.
//
//  - GameObject: a name, own and in-hierarchy active flags, a Transform, a layer, a tag,
//    children and components (Behaviours). Created with GameObject::create, destroyed with
//    destroy(): destroying only marks; removal happens at the end of the frame.
//  - Behaviour: the base of every component. The engine calls its hooks in this order:
//      awake (created) → onEnable → start (just before its first update) → update →
//      lateUpdate → onDisable → onDestroy, plus onApplicationPause / onApplicationQuit.
//  - Handle<T>: a reference that goes empty when its object or component is destroyed.
//
// Objects made inside a ConstructionScope (templates and scene builders) get their awake and
// onEnable calls when the scope closes, so the builder can set tuning values first.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Behaviour;
class Scene;
class World;

namespace detail {
struct Lifetime {
    bool alive = true;
};
}  // namespace detail

// A weak reference to a GameObject or a Behaviour (or any class derived from them).
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) { reset(target); }
    void reset(T* target = nullptr) {
        _target = target;
        _life = target ? target->lifetime() : nullptr;
    }
    T* get() const { return _life && _life->alive ? _target : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    T* _target = nullptr;
    std::shared_ptr<detail::Lifetime> _life;
};

// Position, rotation (Euler degrees) and scale relative to the parent; world values derived.
class Transform {
public:
    explicit Transform(GameObject& owner) : _owner(owner) {}
    GameObject& gameObject() const { return _owner; }

    Vec3 localPosition() const { return _localPosition; }
    Vec3 localEulerAngles() const { return _localEuler; }
    Vec3 localScale() const { return _localScale; }
    void setLocalPosition(Vec3 p);
    void setLocalEulerAngles(Vec3 e);
    void setLocalScale(Vec3 s);

    Vec3 position() const { return localToWorld().translation(); }
    void setPosition(Vec3 worldPosition);
    // World rotation about Z (the play field is 2D): the sum of the Z angles up the chain.
    float worldRotationZ() const;
    // Product of the scales up the chain (exact without rotations about X or Y).
    Vec3 lossyScale() const;

    const Mat4& localToWorld() const;
    Mat4 worldToLocal() const { return localToWorld().inverseAffine(); }
    Vec3 transformPoint(Vec3 local) const { return localToWorld().transformPoint(local); }
    Vec3 inverseTransformPoint(Vec3 world) const { return worldToLocal().transformPoint(world); }

    Transform* parent() const;
    // Re-parents; with worldPositionStays the world position and scale are kept.
    void setParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* child(int index) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling();

private:
    void markDirty() const;

    GameObject& _owner;
    Vec3 _localPosition{};
    Vec3 _localEuler{};
    Vec3 _localScale{1, 1, 1};
    mutable Mat4 _world;
    mutable bool _dirty = true;
};

class GameObject {
public:
    // A new root object in the scene being built, else the active scene.
    static GameObject* create(const std::string& name = "GameObject", GameObject* parent = nullptr);
    // Marks the object and its children for removal at the end of the frame (after delay_sec of
    // scaled time when given).
    static void destroy(GameObject* object, float delay_sec = 0);
    static void destroy(Behaviour* component);
    // The first live object with this name in the loaded scenes, or none.
    static GameObject* find(const std::string& name);
    // The first live, active object carrying the tag (in creation order), or none; all of them.
    static GameObject* findWithTag(const std::string& tag);
    static std::vector<GameObject*> findGameObjectsWithTag(const std::string& tag);

    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return _name; }
    void setName(std::string name) { _name = std::move(name); }
    const std::string& tag() const { return _tag; }
    void setTag(std::string tag) { _tag = std::move(tag); }
    int layer() const { return _layer; }
    void setLayer(int layer) { _layer = layer; }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void setActive(bool active);
    bool isDestroyed() const { return _destroyed; }

    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }
    GameObject* parent() const { return _parent; }
    const std::vector<GameObject*>& children() const { return _children; }
    Scene* scene() const { return _scene; }

    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Behaviour, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        attach(std::move(owned));
        return raw;
    }
    template <class T>
    T* getComponent() const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !isRemoved(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !isRemoved(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || _activeInHierarchy)
            if (T* t = getComponent<T>()) return t;
        for (GameObject* c : _children)
            if (T* t = c->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (includeInactive || _activeInHierarchy)
            for (T* t : getComponents<T>()) out.push_back(t);
        for (GameObject* c : _children) c->getComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->_parent)
            if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Behaviour>>& components() const { return _components; }

    const std::shared_ptr<detail::Lifetime>& lifetime() const { return _life; }

private:
    friend class World;
    friend class Transform;
    friend class Behaviour;
    friend class SceneManager;
    GameObject(std::string name, Scene* scene);

    void attach(std::unique_ptr<Behaviour> component);
    static bool isRemoved(const Behaviour* c);
    void setParentInternal(GameObject* parent);
    void refreshActiveInHierarchy();

    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _destroyed = false;
    Transform _transform;
    GameObject* _parent = nullptr;
    std::vector<GameObject*> _children;
    std::vector<std::unique_ptr<Behaviour>> _components;
    Scene* _scene = nullptr;
    std::shared_ptr<detail::Lifetime> _life = std::make_shared<detail::Lifetime>();
};

class Behaviour {
public:
    Behaviour() = default;
    virtual ~Behaviour() = default;
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;

    GameObject& gameObject() const { return *_gameObject; }
    Transform& transform() const { return _gameObject->transform(); }

    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);
    // Enabled, on an object active in its hierarchy, and not destroyed.
    bool isActiveAndEnabled() const;

    // Routines owned by this behaviour: they stop when it is destroyed or its object is
    // deactivated. The routine runs to its first wait at once.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(const RoutineHandle& routine);
    void stopAllRoutines();

    // Calls method after delay_sec of scaled time (repeating every repeat_sec when > 0).
    template <class T>
    void invoke(void (T::*method)(), float delay_sec, float repeat_sec = 0) {
        T* self = static_cast<T*>(this);
        scheduleCall(methodKey<T>(method), [self, method] { (self->*method)(); },
                     delay_sec, repeat_sec);
    }
    template <class T>
    void cancelInvoke(void (T::*method)()) { cancelCalls(methodKey<T>(method)); }
    void cancelInvoke() { cancelCalls(std::string()); }
    template <class T>
    bool isInvoking(void (T::*method)()) const { return hasCalls(methodKey<T>(method)); }

    const std::shared_ptr<detail::Lifetime>& lifetime() const { return _life; }

protected:
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationPause(bool paused) {}
    virtual void onApplicationQuit() {}

private:
    friend class World;
    friend class GameObject;

    // A key per member function: the type's name and the pointer's bytes.
    template <class T, class M>
    static std::string methodKey(M method) {
        std::string key(typeid(T).name());
        key.append(reinterpret_cast<const char*>(&method), sizeof(method));
        return key;
    }
    void scheduleCall(std::string key, std::function<void()> call, float delay_sec, float repeat_sec);
    void cancelCalls(const std::string& key);  // "" cancels all
    bool hasCalls(const std::string& key) const;

    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _enabledCalled = false;  // onEnable ran and onDisable has not yet
    bool _started = false;
    bool _destroyed = false;
    std::shared_ptr<detail::Lifetime> _life = std::make_shared<detail::Lifetime>();
};

// Objects created while a scope is open are awoken and enabled when the outermost scope closes.
class ConstructionScope {
public:
    ConstructionScope();
    ~ConstructionScope();
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;
};

}  // namespace engine
