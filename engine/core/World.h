// The world: every live object, behaviour, routine and timed call, and the frame phases that
// walk them. The frame loop (Engine) calls the phases in order; tests may call them directly.
// Structural changes made while a list is walked (new objects, destroys, scene loads) are
// deferred: new behaviours join the next walk, removals happen at the end of the frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"

namespace engine {

namespace detail {

struct RoutineState {
    Routine::Handle root;
    Routine::Handle current;
    Behaviour* owner = nullptr;
    WaitKind kind = WaitKind::None;
    double wakeTime = 0;
    int64_t setInPass = -1;
    int64_t setInFrame = -1;
    std::function<bool()> predicate;
    std::weak_ptr<RoutineState> waitingOn;
    bool running = false;
    bool done = false;
    bool stopRequested = false;
    RoutineState() = default;
    RoutineState(const RoutineState&) = delete;
    RoutineState& operator=(const RoutineState&) = delete;
    // A state dropped while its routine still waits (the world itself going away) takes the
    // routine's frames with it.
    ~RoutineState() { destroyFrames(); }
    void destroyFrames();
};

}  // namespace detail

class World {
public:
    static World& get();
    // Destroys everything (with the destroy hooks) and forgets registered scenes' load state.
    // Registered scenes and templates stay registered.
    static void reset();

    // Frame phases, in the order the frame loop calls them.
    void startPending();
    void update();
    void resumeRoutines();
    void lateUpdate();
    void resumeEndOfFrame();
    void endOfFrame();  // removes destroyed objects, runs scene loads

    void applicationPause(bool paused);
    void applicationQuit();

    size_t objectCount() const { return _objects.size(); }
    size_t behaviourCount() const { return _behaviours.size(); }
    size_t routineCount() const { return _routines.size(); }

private:
    friend class GameObject;
    friend class Behaviour;
    friend class Transform;
    friend class ConstructionScope;
    friend class SceneManager;
    friend class Scene;
    friend class Resources;
    friend class RoutineHandle;
    friend struct detail::WaitAwaiter;
    friend struct RoutineHandle::Awaiter;
    friend GameObject* instantiate(const Template&, GameObject*);
    friend const std::vector<std::unique_ptr<GameObject>>& detail::allObjects();

    struct TimedCall {
        Behaviour* owner;
        std::weak_ptr<detail::Lifetime> life;
        std::string key;
        std::function<void()> call;
        double time;
        double repeat;
        int64_t frame;
        bool cancelled = false;
    };
    struct PendingLoad {
        std::string name;
        int buildIndex;
        LoadSceneMode mode;
    };
    struct SceneEntry {
        std::string name;
        int buildIndex;
        SceneManager::Builder builder;
    };

    GameObject* createObject(const std::string& name, GameObject* parent);
    void registerBehaviour(Behaviour* b);
    void wake(GameObject* o);
    void wakeBehaviour(Behaviour* b);
    void activationChanged(GameObject* o, bool nowActive);
    void behaviourEnabledChanged(Behaviour* b);
    void markDestroyed(GameObject* o);
    void destroyNow(GameObject* o);
    void removeDestroyed();
    void stopRoutinesOf(Behaviour* b);
    RoutineHandle startRoutine(Behaviour* owner, Routine routine);
    void resume(detail::RoutineState& s);
    bool ready(const detail::RoutineState& s, bool endOfFramePass) const;
    void runLoad(const PendingLoad& load);
    Scene* newScene(const std::string& name, int buildIndex);
    void closeConstruction();

    std::vector<std::unique_ptr<GameObject>> _objects;
    std::vector<Behaviour*> _behaviours;      // woken, not yet removed (may hold nulls mid-frame)
    std::vector<Behaviour*> _pendingStart;
    std::vector<Behaviour*> _startScratch;    // startPending's other buffer
    std::vector<GameObject*> _pendingWake;    // made inside a construction scope
    // By handle: an object gone before its time (a scene reload) must not take down whatever
    // object is made later at the same address.
    std::vector<std::pair<Handle<GameObject>, double>> _delayedDestroys;
    bool _anyDestroyed = false;
    int _constructionDepth = 0;

    std::vector<std::shared_ptr<detail::RoutineState>> _routines;
    std::vector<TimedCall> _calls;
    int64_t _pass = 0;

    std::vector<std::unique_ptr<Scene>> _scenes;   // loaded scenes; [0] is the survivors' scene
    std::vector<SceneEntry> _registry;
    std::vector<PendingLoad> _pendingLoads;
    Scene* _buildingScene = nullptr;
    Scene* _activeScene = nullptr;
    std::vector<std::pair<std::string, Template>> _templates;
};

}  // namespace engine
