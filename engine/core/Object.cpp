// GameObject, Transform and Behaviour: the parts of the object model that do not walk the
// world. Everything that does (waking, destroying, routines) is in World.cpp.
#include "engine/core/Object.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace engine {

// ---- Transform -----------------------------------------------------------------------------

void Transform::setLocalPosition(Vec3 p) { _localPosition = p; markDirty(); }
void Transform::setLocalEulerAngles(Vec3 e) { _localEuler = e; markDirty(); }
void Transform::setLocalScale(Vec3 s) { _localScale = s; markDirty(); }

// The early return relies on localToWorld refreshing the parent before the child: a clean child
// implies clean ancestors, so nothing below a dirty node is clean. Ten moves in a row with no
// world read in between walk the children once.
void Transform::markDirty() const {
    if (_dirty) return;  // descendants are dirty already
    _dirty = true;
    for (GameObject* c : _owner._children) c->_transform.markDirty();
}

const Mat4& Transform::localToWorld() const {
    if (_dirty) {
        const Mat4 local = Mat4::trs(_localPosition, _localEuler, _localScale);
        // The parent's matrix stands on the left, so a point passes through the local transform
        // first. The recursion ends at a root or at the nearest ancestor that is still clean.
        _world = _owner._parent ? _owner._parent->_transform.localToWorld() * local : local;
        _dirty = false;
    }
    return _world;
}

void Transform::setPosition(Vec3 worldPosition) {
    // With an unrotated parent at x 10 and scale 2, a world x of 14 is stored as local x 2.
    setLocalPosition(_owner._parent ? _owner._parent->_transform.inverseTransformPoint(worldPosition)
                                    : worldPosition);
}

float Transform::worldRotationZ() const {
    float z = 0;
    // The sum is not wrapped: 200 degrees under a parent at 200 gives 400.
    for (const GameObject* o = &_owner; o; o = o->_parent) z += o->_transform._localEuler.z;
    return z;
}

Vec3 Transform::lossyScale() const {
    Vec3 s{1, 1, 1};
    for (const GameObject* o = &_owner; o; o = o->_parent) s = Vec3::scale(s, o->_transform._localScale);
    return s;
}

Transform* Transform::parent() const { return _owner._parent ? &_owner._parent->_transform : nullptr; }

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    // World values derive from the parent chain, so they must be read before the link changes.
    const Vec3 worldPos = position();
    const Vec3 worldScale = lossyScale();
    const float worldRotZ = worldRotationZ();
    _owner.setParentInternal(parent ? &parent->_owner : nullptr);
    if (worldPositionStays) {
        Vec3 parentScale = parent ? parent->lossyScale() : Vec3{1, 1, 1};
        // Nothing can be divided out of a zero parent scale, so the world scale is then taken as
        // the local one: 6 under 3 gives 2, 6 under 0 stays 6.
        auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
        _localScale = {safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                       safeDiv(worldScale.z, parentScale.z)};
        // Only Z is rebased: world 90 under a parent at 30 gives local 60. The local X and Y
        // angles stay as they were.
        _localEuler.z = worldRotZ - (parent ? parent->worldRotationZ() : 0);
        _dirty = false;  // force the walk below
        markDirty();
        setPosition(worldPos);
    } else {
        _dirty = false;
        markDirty();
    }
}

int Transform::childCount() const { return static_cast<int>(_owner._children.size()); }
Transform* Transform::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return &_owner._children[static_cast<size_t>(index)]->_transform;
}

int Transform::siblingIndex() const {
    if (!_owner._parent) return 0;
    const auto& sibs = _owner._parent->_children;
    return static_cast<int>(std::find(sibs.begin(), sibs.end(), &_owner) - sibs.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!_owner._parent) return;
    auto& sibs = _owner._parent->_children;
    // Taken out first, so the index counts among the remaining siblings: in A, B, C moving A to 1
    // gives B, A, C. The clamp turns a negative index into 0 and one past the end into an append.
    sibs.erase(std::find(sibs.begin(), sibs.end(), &_owner));
    index = std::clamp(index, 0, static_cast<int>(sibs.size()));
    sibs.insert(sibs.begin() + index, &_owner);
}

// Relies on the clamp in setSiblingIndex to cut this large index down to the end of the list.
void Transform::setAsLastSibling() { setSiblingIndex(1 << 30); }

// ---- GameObject ----------------------------------------------------------------------------

GameObject::GameObject(std::string name, Scene* scene)
    : _name(std::move(name)), _transform(*this), _scene(scene) {}

GameObject::~GameObject() = default;

GameObject* GameObject::create(const std::string& name, GameObject* parent) {
    return World::get().createObject(name, parent);
}

void GameObject::destroy(GameObject* object, float delay_sec) {
    if (!object || object->_destroyed) return;
    if (delay_sec > 0) {
        // The object is not marked yet, so until the deadline it can still be found, and a destroy
        // without delay still takes effect at once.
        World::get()._delayedDestroys.emplace_back(object, Time::timeAsDouble() + delay_sec);
        return;
    }
    World::get().markDestroyed(object);
}

void GameObject::destroy(Behaviour* component) {
    if (!component || component->_destroyed) return;
    World& w = World::get();
    // The component stays in its object's list for now, but from here on getComponent skips it and
    // isActiveAndEnabled is false.
    component->_destroyed = true;
    w._anyDestroyed = true;
}

GameObject* GameObject::find(const std::string& name) {
    for (const auto& o : World::get()._objects)
        if (!o->_destroyed && o->_activeInHierarchy && o->_name == name) return o.get();
    return nullptr;
}

GameObject* GameObject::findWithTag(const std::string& tag) {
    for (const auto& o : World::get()._objects)
        if (!o->_destroyed && o->_activeInHierarchy && o->_tag == tag) return o.get();
    return nullptr;
}

std::vector<GameObject*> GameObject::findGameObjectsWithTag(const std::string& tag) {
    std::vector<GameObject*> out;
    for (const auto& o : World::get()._objects)
        if (!o->_destroyed && o->_activeInHierarchy && o->_tag == tag) out.push_back(o.get());
    return out;
}

void GameObject::setActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    refreshActiveInHierarchy();
}

void GameObject::refreshActiveInHierarchy() {
    const bool now = _activeSelf && (!_parent || _parent->_activeInHierarchy);
    // Children depend on this object only through its in-hierarchy flag, so an unchanged flag ends
    // the walk. Activating a child of an inactive parent therefore changes just its own flag.
    if (now == _activeInHierarchy) return;
    // Must be set before the loop below, because each child reads its parent's flag.
    _activeInHierarchy = now;
    World::get().activationChanged(this, now);
    for (GameObject* c : _children) c->refreshActiveInHierarchy();
}

void GameObject::attach(std::unique_ptr<Behaviour> component) {
    // The back pointer and the ownership are in place before World sees the component, so code run
    // by the registration can already use gameObject().
    component->_gameObject = this;
    Behaviour* raw = component.get();
    _components.push_back(std::move(component));
    World::get().registerBehaviour(raw);
}

// Behaviour is only forward-declared where the templates of GameObject are written, so they ask
// here instead of reading the flag themselves.
bool GameObject::isRemoved(const Behaviour* c) { return c->_destroyed; }

void GameObject::setParentInternal(GameObject* parent) {
    if (parent == _parent) return;
    // Starts at the new parent itself, so an object is also refused as its own parent. A cycle
    // would make upward walks such as worldRotationZ endless. A refusal leaves the old link
    // untouched.
    for (GameObject* p = parent; p; p = p->_parent)
        if (p == this) {
            Log::error("Cannot parent " + _name + " under its own descendant");
            return;
        }
    if (_parent) std::erase(_parent->_children, this);
    _parent = parent;
    if (parent) {
        parent->_children.push_back(this);
        // A child belongs to its root's scene.
        std::vector<GameObject*> stack{this};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            o->_scene = parent->_scene;
            stack.insert(stack.end(), o->_children.begin(), o->_children.end());
        }
    }
    // The new parent, or having none, may change the effective active state even though the
    // object's own flag did not move.
    refreshActiveInHierarchy();
}

// ---- Behaviour -----------------------------------------------------------------------------

void Behaviour::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    World::get().behaviourEnabledChanged(this);
}

bool Behaviour::isActiveAndEnabled() const {
    return _enabled && !_destroyed && _gameObject && _gameObject->_activeInHierarchy && !_gameObject->_destroyed;
}

RoutineHandle Behaviour::startRoutine(Routine routine) { return World::get().startRoutine(this, std::move(routine)); }
void Behaviour::stopRoutine(const RoutineHandle& routine) { routine.stop(); }
void Behaviour::stopAllRoutines() { World::get().stopRoutinesOf(this); }

void Behaviour::scheduleCall(std::string key, std::function<void()> call, float delay_sec, float repeat_sec) {
    World& w = World::get();
    // The lifetime flag travels beside the raw pointer, since the behaviour may be gone when the
    // call falls due.
    w._calls.push_back({this, _life, std::move(key), std::move(call), Time::timeAsDouble() + delay_sec,
                        repeat_sec, Time::frameCount()});
}

void Behaviour::cancelCalls(const std::string& key) {
    // Entries are flagged, not erased, so the list keeps its layout even when a call cancels
    // another. That is why hasCalls has to skip cancelled ones.
    for (auto& c : World::get()._calls)
        if (c.owner == this && (key.empty() || c.key == key)) c.cancelled = true;
}

bool Behaviour::hasCalls(const std::string& key) const {
    for (const auto& c : World::get()._calls)
        if (c.owner == this && !c.cancelled && (key.empty() || c.key == key)) return true;
    return false;
}

// ---- ConstructionScope ---------------------------------------------------------------------

ConstructionScope::ConstructionScope() { ++World::get()._constructionDepth; }
ConstructionScope::~ConstructionScope() { World::get().closeConstruction(); }

}  // namespace engine
