// The world's frame phases: waking and starting behaviours, update and late update, routines
// and timed calls, deferred destruction and scene loads.
//
// Index:
//   creation and waking      createObject, registerBehaviour, wake, closeConstruction
//   activation               activationChanged, behaviourEnabledChanged
//   frame phases             startPending, update, lateUpdate, applicationPause/Quit
//   destruction              markDestroyed, removeDestroyed, destroyNow, endOfFrame
//   routines, timed calls    startRoutine, resumeRoutines, resumeEndOfFrame
//   scenes and templates     SceneManager, Resources, instantiate
#include "engine/core/World.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// The clocks are sums of frame lengths, which are rarely exact in binary: 180 frames of 1/60 s
// can add up to a hair under 3 s. Waits, timed calls and delayed destructions fall due with
// this slack (far below any frame), so they land on the frame they are meant for rather than
// one later, and chained waits do not drift a frame each.
constexpr double kClockSlack_sec = 1e-6;
}  // namespace

World& World::get() {
    static World world;
    return world;
}

namespace detail {
// The list still holds objects marked destroyed but not yet removed, so callers have to filter
// them, as findObjectsOfType does.
const std::vector<std::unique_ptr<GameObject>>& allObjects() { return World::get()._objects; }
}  // namespace detail

// ---- creation and waking -------------------------------------------------------------------

GameObject* World::createObject(const std::string& name, GameObject* parent) {
    // A parent's scene wins over the scene being built, which wins over the active one. With none
    // of the three, an "Untitled" scene is made so that an object always has a scene.
    Scene* scene = parent ? parent->_scene : (_buildingScene ? _buildingScene : _activeScene);
    if (!scene) scene = newScene("Untitled", -1);
    // The world owns the object through this list; the raw pointers handed out stay valid until
    // removeDestroyed erases the entry.
    _objects.push_back(std::unique_ptr<GameObject>(new GameObject(name, scene)));
    GameObject* o = _objects.back().get();
    if (parent) o->setParentInternal(parent);
    // Inside a construction scope the object is only queued, so its hooks run after the whole tree
    // has been built.
    if (_constructionDepth > 0) _pendingWake.push_back(o);
    return o;
}

void World::registerBehaviour(Behaviour* b) {
    if (_constructionDepth > 0) {  // woken with its object when the scope closes
        // The same object may be queued several times, once for itself and once per behaviour.
        // That does no harm, because wakeBehaviour's flags let each hook run once.
        _pendingWake.push_back(b->_gameObject);
        return;
    }
    wakeBehaviour(b);
}

// Brings a behaviour as far as its state allows. On an inactive object nothing happens until
// activation calls wake again; a disabled behaviour on an active object gets awake() but not
// onEnable().
void World::wakeBehaviour(Behaviour* b) {
    if (b->_destroyed || !b->_gameObject->_activeInHierarchy) return;
    if (!b->_awoken) {
        // The flag and both lists are set before the hook runs, so a call back into this method
        // from awake() cannot wake the behaviour twice.
        b->_awoken = true;
        _behaviours.push_back(b);
        _pendingStart.push_back(b);
        b->awake();
    }
    // Tested after awake(), which may have disabled the behaviour or already led to onEnable()
    // through behaviourEnabledChanged.
    if (b->isActiveAndEnabled() && !b->_enabledCalled) {
        b->_enabledCalled = true;
        b->onEnable();
    }
}

void World::wake(GameObject* o) {
    // Components may be added while waking: walk by index.
    for (size_t i = 0; i < o->_components.size(); ++i) wakeBehaviour(o->_components[i].get());
}

void World::closeConstruction() {
    // Scopes nest: at depth 2 the inner close leaves 1 and returns, and only the outermost close
    // wakes the objects.
    if (--_constructionDepth > 0) return;
    std::vector<GameObject*> pending;
    // The queue is emptied before waking, because an awake() that opens a scope of its own fills
    // and drains _pendingWake again.
    pending.swap(_pendingWake);
    for (GameObject* o : pending)
        if (!o->_destroyed) wake(o);
}

// ---- activation ----------------------------------------------------------------------------

void World::activationChanged(GameObject* o, bool nowActive) {
    if (_constructionDepth > 0) return;
    if (nowActive) {
        wake(o);
        return;
    }
    for (size_t i = 0; i < o->_components.size(); ++i) {
        Behaviour* b = o->_components[i].get();
        // Deactivating an object ends its routines for good; disabling just a behaviour, in
        // behaviourEnabledChanged, leaves them running.
        stopRoutinesOf(b);
        if (b->_enabledCalled) {
            // Cleared before the hook, so onDisable() runs once for each onEnable() even if the
            // hook changes the state again.
            b->_enabledCalled = false;
            b->onDisable();
        }
    }
}

void World::behaviourEnabledChanged(Behaviour* b) {
    if (!b->_gameObject || _constructionDepth > 0) return;
    if (b->isActiveAndEnabled()) {
        // Goes through wakeBehaviour rather than straight to onEnable(), so that a behaviour never
        // woken before gets its awake() first.
        wakeBehaviour(b);
    } else if (b->_enabledCalled) {
        b->_enabledCalled = false;
        b->onDisable();
    }
}

// ---- frame phases --------------------------------------------------------------------------

void World::startPending() {
    // A behaviour not active yet keeps waiting; one started here may create more (next frame).
    // The two lists trade buffers, so a frame with waiting behaviours allocates nothing.
    if (_pendingStart.empty()) return;
    _startScratch.clear();
    _startScratch.swap(_pendingStart);
    for (Behaviour* b : _startScratch) {
        if (b->_destroyed) continue;
        if (!b->isActiveAndEnabled()) {
            // Put back on the live list, which was emptied by the swap, so it is tried again next
            // time.
            _pendingStart.push_back(b);
            continue;
        }
        if (!b->_started) {
            // Set before the call, since update() and lateUpdate() skip behaviours without this
            // flag.
            b->_started = true;
            b->start();
        }
    }
    _startScratch.clear();
}

void World::update() {
    // The count is taken up front, so behaviours woken during this pass are not visited in it. The
    // second bound in the loop covers a list that shrinks meanwhile, as when an update loads a
    // scene at once.
    const size_t count = _behaviours.size();
    for (size_t i = 0; i < count && i < _behaviours.size(); ++i) {
        Behaviour* b = _behaviours[i];
        if (b && b->_started && b->isActiveAndEnabled()) b->update();
    }
}

void World::lateUpdate() {
    const size_t count = _behaviours.size();
    for (size_t i = 0; i < count && i < _behaviours.size(); ++i) {
        Behaviour* b = _behaviours[i];
        // Checked again here, because an update() earlier in the frame may have disabled or
        // destroyed the behaviour.
        if (b && b->_started && b->isActiveAndEnabled()) b->lateUpdate();
    }
}

// Reaches disabled and inactive behaviours too, provided they were woken once: _behaviours is
// filled only by wakeBehaviour.
void World::applicationPause(bool paused) {
    const size_t count = _behaviours.size();
    for (size_t i = 0; i < count; ++i)
        if (Behaviour* b = _behaviours[i]; b && !b->_destroyed) b->onApplicationPause(paused);
}

void World::applicationQuit() {
    const size_t count = _behaviours.size();
    for (size_t i = 0; i < count; ++i)
        if (Behaviour* b = _behaviours[i]; b && !b->_destroyed) b->onApplicationQuit();
}

// ---- destruction ---------------------------------------------------------------------------

void World::markDestroyed(GameObject* o) {
    if (o->_destroyed) return;
    o->_destroyed = true;
    _anyDestroyed = true;
    for (GameObject* c : o->_children) markDestroyed(c);
}

// The order matters: delayed destructions that are due get marked first, so the removal below
// takes them in this same frame, and scene loads run last, once the destroyed objects are gone.
void World::endOfFrame() {
    if (!_delayedDestroys.empty()) {
        const double now = Time::timeAsDouble() + kClockSlack_sec;
        std::vector<GameObject*> due;
        std::erase_if(_delayedDestroys, [&](const auto& d) {
            // With the slack, a destruction due at 3 s goes through when the clock reads 2.9999999
            // s, since now is then 3.0000009.
            if (d.second > now) return false;
            // An entry whose object no longer exists is simply dropped.
            if (GameObject* object = d.first.get()) due.push_back(object);
            return true;
        });
        for (GameObject* object : due)
            if (!object->isDestroyed()) markDestroyed(object);
    }
    if (_anyDestroyed) removeDestroyed();
    if (!_pendingLoads.empty()) {
        std::vector<PendingLoad> loads;
        // Swapped out first, so a load requested while these run waits for the next end of frame.
        loads.swap(_pendingLoads);
        for (const PendingLoad& l : loads) runLoad(l);
    }
}

// Runs the closing hooks of one object but frees nothing; removeDestroyed erases the memory once
// every hook has run.
void World::destroyNow(GameObject* o) {
    // Hooks first (children before their parent's removal), then forget the object.
    for (auto& c : o->_components) {
        Behaviour* b = c.get();
        stopRoutinesOf(b);
        if (b->_enabledCalled) {
            b->_enabledCalled = false;
            b->onDisable();
        }
        // A behaviour that never had awake() gets no onDestroy() either.
        if (b->_awoken) b->onDestroy();
        b->_destroyed = true;
        b->_life->alive = false;
    }
    // From here on alive tells that the hooks have run, which keeps the loop in removeDestroyed
    // from handling the object twice.
    o->_life->alive = false;
}

void World::removeDestroyed() {
    _anyDestroyed = false;
    // Destroyed components on live objects.
    for (const auto& o : _objects) {
        if (o->_destroyed) continue;
        for (auto& c : o->_components) {
            Behaviour* b = c.get();
            // A component that is destroyed but still alive has its hooks outstanding; one no
            // longer alive has been through them.
            if (!b->_destroyed || !b->_life->alive) continue;
            stopRoutinesOf(b);
            if (b->_enabledCalled) { b->_enabledCalled = false; b->onDisable(); }
            if (b->_awoken) b->onDestroy();
            b->_life->alive = false;
        }
    }
    // Destroyed objects: hooks in creation order. A hook may destroy more: loop until stable.
    bool more = true;
    while (more) {
        more = false;
        // Objects created by the hooks lie beyond this count; if they are destroyed as well, the
        // scan below asks for another round.
        const size_t count = _objects.size();
        for (size_t i = 0; i < count; ++i)
            if (_objects[i]->_destroyed && _objects[i]->_life->alive) destroyNow(_objects[i].get());
        for (const auto& o : _objects)
            if (o->_destroyed && o->_life->alive) more = true;
    }
    _anyDestroyed = false;
    // These lists hold raw pointers, so they are purged before the components themselves are freed
    // below.
    std::erase_if(_behaviours, [](Behaviour* b) { return b == nullptr || !b->_life->alive; });
    std::erase_if(_pendingStart, [](Behaviour* b) { return !b->_life->alive; });
    std::erase_if(_calls, [](const TimedCall& c) { return c.life.expired() || !c.life.lock()->alive; });
    // A routine in the middle of resume() stays listed, because resume() still has to finish with
    // its state.
    std::erase_if(_routines, [](const auto& s) { return s->done && !s->running; });
    for (const auto& o : _objects) {
        if (o->_destroyed) continue;
        std::erase_if(o->_components, [](const std::unique_ptr<Behaviour>& c) { return !c->_life->alive; });
        // The test reads the child object, so it must come before _objects is erased.
        std::erase_if(o->_children, [](GameObject* c) { return c->_destroyed; });
    }
    // Last step: this frees the objects, after the lists above have let go of them.
    std::erase_if(_objects, [](const std::unique_ptr<GameObject>& o) { return o->_destroyed; });
}

// ---- routines and timed calls ----------------------------------------------------------------

void detail::RoutineState::destroyFrames() {
    // Both handles are cleared after the destroy, so a repeated call finds no root and merely sets
    // done again.
    if (root) {
        root.destroy();
        root = {};
        current = {};
    }
    done = true;
}

RoutineHandle World::startRoutine(Behaviour* owner, Routine routine) {
    if (!routine.valid()) return {};
    // Refuses only when the object itself is inactive: a disabled behaviour on an active object
    // may still start routines.
    if (!owner->isActiveAndEnabled() && !(owner->_gameObject && owner->_gameObject->_activeInHierarchy)) {
        Log::warning("Routine couldn't be started because the object '" + owner->gameObject().name() +
                     "' is inactive");
        return {};
    }
    auto state = std::make_shared<detail::RoutineState>();
    state->owner = owner;
    // The state takes over the coroutine handle here, and destroyFrames is what later frees it.
    state->root = routine.release();
    state->root.promise().state = state.get();
    state->current = state->root;
    // Listed before the first resume, so that stopRoutinesOf can find the routine if its own first
    // step deactivates the owner.
    _routines.push_back(state);
    // The body runs at once up to its first wait, so a routine without waits is already done when
    // the handle is returned.
    resume(*state);
    return RoutineHandle(state);
}

void World::resume(detail::RoutineState& s) {
    s.running = true;
    // Clears the wait just finished; unless the routine sets a new one, ready() has nothing to
    // resume it on.
    s.kind = detail::WaitKind::None;
    s.current.resume();
    s.running = false;
    if (s.root && s.root.done()) s.done = true;
    // A stop requested from inside the routine takes effect here, once it is suspended again.
    if (s.stopRequested || s.done) s.destroyFrames();
}

void World::stopRoutinesOf(Behaviour* b) {
    for (auto& s : _routines) {
        if (s->owner != b || s->done) continue;
        // A coroutine may only be destroyed while suspended, so a running one is flagged and
        // resume() destroys it afterwards.
        if (s->running) s->stopRequested = true;
        else s->destroyFrames();
    }
}

bool World::ready(const detail::RoutineState& s, bool endOfFramePass) const {
    // A wait set during the current pass is not ready in that pass: a routine that waits for end
    // of frame again while resuming there comes back at the next frame's end.
    if (s.done || s.running || s.setInPass == _pass) return false;
    using detail::WaitKind;
    if (endOfFramePass) return s.kind == WaitKind::EndOfFrame;
    // Every other wait resumes on a later frame than the one it began in.
    if (s.setInFrame >= Time::frameCount()) return false;
    switch (s.kind) {
        case WaitKind::ScaledTime: return Time::timeAsDouble() + kClockSlack_sec >= s.wakeTime;
        case WaitKind::RealTime: return Time::unscaledTimeAsDouble() + kClockSlack_sec >= s.wakeTime;
        case WaitKind::NextFrame: return true;
        case WaitKind::Until: return !s.predicate || s.predicate();
        case WaitKind::Routine: {
            auto other = s.waitingOn.lock();
            // A routine that has finished or no longer exists counts as done, so the waiter is not
            // left hanging.
            return !other || other->done;
        }
        default: return false;
    }
}

void World::resumeRoutines() {
    // Each pass gets its own number, which ready() compares with the pass in which a wait was set.
    ++_pass;
    const size_t count = _routines.size();
    for (size_t i = 0; i < count && i < _routines.size(); ++i) {
        // The copied pointer keeps the state alive while it runs, even if the routine starts
        // others and the list moves in memory.
        std::shared_ptr<detail::RoutineState> s = _routines[i];
        if (ready(*s, false)) resume(*s);
    }
    std::erase_if(_routines, [](const auto& s) { return s->done; });

    // Timed calls due now; calls scheduled by these run no earlier than the next frame.
    const double now = Time::timeAsDouble() + kClockSlack_sec;
    const int64_t frame = Time::frameCount();
    const size_t callCount = _calls.size();
    for (size_t i = 0; i < callCount && i < _calls.size(); ++i) {
        // A call made in this frame is held back even when its time has come.
        if (_calls[i].cancelled || _calls[i].frame >= frame || _calls[i].time > now) continue;
        auto life = _calls[i].life.lock();
        // A call whose owner has died is cancelled instead of run.
        if (!life || !life->alive) { _calls[i].cancelled = true; continue; }
        // Copied out, because the call may schedule others and make _calls reallocate under the
        // running function.
        std::function<void()> call = _calls[i].call;
        // The next time counts from the due time, not from now, so lateness does not add up: due
        // at 1.0 with a repeat of 0.5 and run at 1.016, it is next due at 1.5. It runs at most
        // once per pass, even when several repeats are overdue.
        if (_calls[i].repeat > 0) _calls[i].time += _calls[i].repeat;
        else _calls[i].cancelled = true;
        call();
    }
    std::erase_if(_calls, [](const TimedCall& c) { return c.cancelled; });
}

void World::resumeEndOfFrame() {
    ++_pass;
    const size_t count = _routines.size();
    for (size_t i = 0; i < count && i < _routines.size(); ++i) {
        std::shared_ptr<detail::RoutineState> s = _routines[i];
        if (ready(*s, true)) resume(*s);
    }
    std::erase_if(_routines, [](const auto& s) { return s->done; });
}

// ---- scenes --------------------------------------------------------------------------------

Scene* World::newScene(const std::string& name, int buildIndex) {
    // Slot 0 always belongs to the scene of the surviving objects, made along with the first real
    // scene. runLoad, loadedScenes and dontDestroyOnLoad all rely on that position.
    if (_scenes.empty()) {
        auto survivors = std::make_unique<Scene>();
        survivors->_name = "DontDestroyOnLoad";
        survivors->_loaded = true;
        _scenes.push_back(std::move(survivors));
    }
    auto scene = std::make_unique<Scene>();
    scene->_name = name;
    scene->_buildIndex = buildIndex;
    scene->_loaded = true;
    _scenes.push_back(std::move(scene));
    // An additive scene does not take over from an active one; only a missing active scene, or the
    // survivors' scene in that role, is replaced.
    if (!_activeScene || _activeScene == _scenes[0].get()) _activeScene = _scenes.back().get();
    return _scenes.back().get();
}

void World::runLoad(const PendingLoad& load) {
    // A build index of zero or more selects by index, a negative one by name. The scan does not
    // stop at a match, so of several entries sharing an index the one registered last is used.
    const SceneEntry* entry = nullptr;
    for (const auto& e : _registry)
        if ((load.buildIndex >= 0 && e.buildIndex == load.buildIndex) || (load.buildIndex < 0 && e.name == load.name))
            entry = &e;
    if (!entry) {
        Log::error(load.buildIndex >= 0 ? "Scene with build index " + std::to_string(load.buildIndex) + " not found"
                                        : "Scene '" + load.name + "' not found");
        // Leaves before anything is unloaded, so an unknown scene keeps the current ones intact.
        return;
    }
    if (load.mode == LoadSceneMode::Single) {
        Scene* survivors = _scenes.empty() ? nullptr : _scenes[0].get();
        for (const auto& o : _objects)
            if (o->_scene != survivors) markDestroyed(o.get());
        // The old objects' hooks run now, while their scenes still exist; the scenes are erased
        // only afterwards.
        removeDestroyed();
        for (size_t i = 1; i < _scenes.size(); ++i) _scenes[i]->_loaded = false;
        if (!_scenes.empty()) _scenes.erase(_scenes.begin() + 1, _scenes.end());
        _activeScene = nullptr;
    }
    Scene* scene = newScene(entry->name, entry->buildIndex);
    if (load.mode == LoadSceneMode::Single) _activeScene = scene;
    {
        // Saved and restored so that a load made from within another builder hands the outer scene
        // back. It is restored before the scope closes, so parentless objects created in awake()
        // no longer go to this scene by way of _buildingScene.
        Scene* previous = _buildingScene;
        _buildingScene = scene;
        ConstructionScope scope;
        SceneManager::Builder builder = entry->builder;  // the registry may grow while building
        builder(*scene);
        _buildingScene = previous;
    }
    SceneManager::sceneLoaded.raise(*scene);
}

// Destroys every object with its hooks, survivors included, then empties the remaining lists.
// Registered scenes and templates are kept.
void World::reset() {
    World& w = get();
    for (const auto& o : w._objects) w.markDestroyed(o.get());
    w.removeDestroyed();
    w._routines.clear();
    w._calls.clear();
    w._pendingStart.clear();
    w._pendingWake.clear();
    w._delayedDestroys.clear();
    w._pendingLoads.clear();
    w._scenes.clear();
    w._activeScene = nullptr;
    w._buildingScene = nullptr;
    w._constructionDepth = 0;
}

std::vector<GameObject*> Scene::rootObjects() const {
    std::vector<GameObject*> out;
    for (const auto& o : World::get()._objects)
        if (o->scene() == this && !o->parent() && !o->isDestroyed()) out.push_back(o.get());
    return out;
}

void SceneManager::registerScene(const std::string& name, int buildIndex, Builder builder) {
    auto& reg = World::get()._registry;
    // Registering a name again replaces the old entry and moves it to the end of the order.
    std::erase_if(reg, [&](const World::SceneEntry& e) { return e.name == name; });
    reg.push_back({name, buildIndex, std::move(builder)});
}

bool SceneManager::hasScene(const std::string& name) {
    for (const auto& e : World::get()._registry)
        if (e.name == name) return true;
    return false;
}

std::vector<std::string> SceneManager::registeredScenes() {
    std::vector<std::string> names;
    for (const auto& e : World::get()._registry) names.push_back(e.name);
    return names;
}

void SceneManager::loadScene(const std::string& name, LoadSceneMode mode) {
    // The index -1 marks a load by name. The name is looked up only when the load runs, so the
    // scene may still be registered until then.
    World::get()._pendingLoads.push_back({name, -1, mode});
}

void SceneManager::loadScene(int buildIndex) {
    World::get()._pendingLoads.push_back({"", buildIndex, LoadSceneMode::Single});
}

// Skips the queue: a Single load destroys the current objects before this call returns.
void SceneManager::loadSceneNow(const std::string& name, LoadSceneMode mode) { World::get().runLoad({name, -1, mode}); }

Scene* SceneManager::activeScene() { return World::get()._activeScene; }

Scene* SceneManager::sceneByName(const std::string& name) {
    for (const auto& s : World::get()._scenes)
        if (s->_name == name && s->_loaded) return s.get();
    return nullptr;
}

bool SceneManager::isLoaded(const std::string& name) { return sceneByName(name) != nullptr; }

std::vector<Scene*> SceneManager::loadedScenes() {
    std::vector<Scene*> out;
    const auto& scenes = World::get()._scenes;
    // Starts at 1 to leave out the survivors' scene in slot 0.
    for (size_t i = 1; i < scenes.size(); ++i) out.push_back(scenes[i].get());
    return out;
}

void SceneManager::dontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // The whole tree moves, starting from its topmost parent, because a child left in the old
    // scene would be destroyed by the next Single load.
    GameObject* root = object;
    while (root->parent()) root = root->parent();
    World& w = World::get();
    // Making any scene also creates slot 0, which is needed below.
    if (w._scenes.empty()) w.newScene("Untitled", -1);
    Scene* survivors = w._scenes[0].get();
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->_scene = survivors;
        stack.insert(stack.end(), o->children().begin(), o->children().end());
    }
}

// ---- templates -----------------------------------------------------------------------------

void Resources::registerTemplate(const std::string& path, Template builder) {
    auto& t = World::get()._templates;
    std::erase_if(t, [&](const auto& e) { return e.first == path; });
    t.emplace_back(path, std::move(builder));
}

const Template* Resources::load(const std::string& path) {
    for (const auto& [name, builder] : World::get()._templates)
        if (name == path) return &builder;
    Log::error("Resource not found: " + path);
    return nullptr;
}

GameObject* instantiate(const Template& builder, GameObject* parent) {
    if (!builder) return nullptr;
    GameObject* root = nullptr;
    {
        ConstructionScope scope;
        root = builder();
        // Attached while the scope is still open, so awake() already sees the parent and its
        // active state.
        if (root && parent) root->transform().setParent(&parent->transform(), false);
    }
    return root;
}

GameObject* instantiate(const std::string& templatePath, GameObject* parent) {
    const Template* t = Resources::load(templatePath);
    // Resources::load has already logged a missing path, so none is returned without a further
    // message.
    return t ? instantiate(*t, parent) : nullptr;
}

}  // namespace engine
