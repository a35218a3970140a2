// Behaviour hooks come in their documented order, destroys are deferred to the end of the
// frame, handles go empty, and activation drives enable/disable.
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "engine/core/Object.h"

using namespace engine;

namespace {

// Checks engine behaviour by stepping frames by hand and looking at what is left behind. Recorder
// appends one "id.hook" string per callback to this shared list, so a single vector comparison
// proves both which hooks ran and in what order. Tests about lifetime watch Handles instead, since
// a raw pointer can't be examined once its object is gone. The list is global and outlives each
// test, so the fixture has to empty it before every one.
std::vector<std::string> g_calls;

class Recorder : public Behaviour {
public:
    explicit Recorder(std::string id_ = "r") : id(std::move(id_)) {}
    std::string id;
protected:
    void awake() override { g_calls.push_back(id + ".awake"); }
    void onEnable() override { g_calls.push_back(id + ".enable"); }
    void start() override { g_calls.push_back(id + ".start"); }
    void update() override { g_calls.push_back(id + ".update"); }
    void lateUpdate() override { g_calls.push_back(id + ".late"); }
    void onDisable() override { g_calls.push_back(id + ".disable"); }
    void onDestroy() override { g_calls.push_back(id + ".destroy"); }
    // One hook serves both directions: true is logged as "id.pause", false as "id.resume".
    void onApplicationPause(bool p) override { g_calls.push_back(id + (p ? ".pause" : ".resume")); }
    void onApplicationQuit() override { g_calls.push_back(id + ".quit"); }
};

class LifecycleTest : public EngineTest {
protected:
    void SetUp() override { EngineTest::SetUp(); g_calls.clear(); }
};

}  // namespace

TEST_F(LifecycleTest, HooksRunInOrderAcrossFrames) {
    GameObject* o = GameObject::create("o");
    o->addComponent<Recorder>();
    // Awake and enable run inside addComponent itself, before any frame; start waits for the first
    // frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.awake", "r.enable"}));
    frames(2);
    Engine::setPaused(true);
    Engine::setPaused(false);
    // Only marks the object, so it is still there to receive the quit hook from the shutdown
    // below, ahead of its disable and destroy.
    GameObject::destroy(o);
    Engine::shutdown();
    frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.awake", "r.enable", "r.start", "r.update", "r.late",
                                                 "r.update", "r.late", "r.pause", "r.resume", "r.quit",
                                                 // marked for destruction: no more updates
                                                 "r.disable", "r.destroy"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredAndHandlesGoEmpty) {
    GameObject* parent = GameObject::create("parent");
    GameObject* child = GameObject::create("child", parent);
    auto* rec = child->addComponent<Recorder>();
    Handle<GameObject> hParent(parent), hChild(child);
    Handle<Recorder> hRec(rec);

    // Only the parent is named, yet the child and its component must go too: all three handles are
    // expected to empty.
    GameObject::destroy(parent);
    EXPECT_TRUE(hChild);  // still there until the frame ends
    // The mark is visible at once, even though the object lives on until the frame ends.
    EXPECT_TRUE(parent->isDestroyed());
    frames(1);
    EXPECT_FALSE(hParent);
    EXPECT_FALSE(hChild);
    EXPECT_FALSE(hRec);
    EXPECT_EQ(World::get().objectCount(), 0u);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsForScaledTime) {
    Handle<GameObject> h(GameObject::create("o"));
    GameObject::destroy(h.get(), 0.5f);
    // At 60 frames a second, 29 frames are about 0.483 s, just short of the 0.5 s delay; two more
    // make about 0.517 s, just past it.
    frames(29);
    EXPECT_TRUE(h);
    frames(2);
    EXPECT_FALSE(h);
}

// An object gone before its delayed destroy is due (a scene reload) must not take the objects
// made after it with it, though the allocator hands them its address again.
TEST_F(LifecycleTest, ADelayedDestroyOfAnObjectAlreadyGoneTouchesNoOther) {
    GameObject* first = GameObject::create("effect");
    GameObject::destroy(first, 0.5f);
    // The immediate destroy wins, leaving the delayed one pending for an object that no longer
    // exists.
    GameObject::destroy(first);
    frames(1);
    std::vector<Handle<GameObject>> later;
    // Creating many objects makes it likely that one lands at the freed address.
    for (int i = 0; i < 64; ++i) later.emplace_back(GameObject::create("target"));
    // 40 frames are about 0.67 s, enough to pass the stale 0.5 s deadline.
    frames(40);
    for (const auto& h : later) EXPECT_TRUE(h) << "a later object was destroyed in the gone one's place";
}

TEST_F(LifecycleTest, ActivationDrivesEnableDisableAndAwakeWaitsForFirstActivation) {
    GameObject* parent = GameObject::create("parent");
    GameObject* child = GameObject::create("child", parent);
    // Must come before addComponent, or the Recorder would wake at once.
    parent->setActive(false);
    child->addComponent<Recorder>("c");
    EXPECT_TRUE(g_calls.empty());  // inactive: not woken yet
    frames(1);
    EXPECT_TRUE(g_calls.empty());
    parent->setActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.awake", "c.enable"}));
    g_calls.clear();
    parent->setActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    // activeSelf is the child's own switch, which nobody touched; activeInHierarchy also depends
    // on the parent.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.disable"}));
}

TEST_F(LifecycleTest, ConstructionScopeWakesAfterTheBuilderSetTuningValues) {
    std::string seenAtAwake;
    struct Tuned : Behaviour {
        std::string* seen = nullptr;
        int speed = 1;
        // If awake ran inside addComponent, seen would still be null and the string would stay
        // empty.
        void awake() override { if (seen) *seen = std::to_string(speed); }
    };
    Template builder = [&] {
        GameObject* o = GameObject::create("tuned");
        auto* t = o->addComponent<Tuned>();
        t->seen = &seenAtAwake;
        t->speed = 7;
        return o;
    };
    // Awake is held back until the builder has set its values, so it sees 7 rather than the
    // default 1.
    GameObject* made = instantiate(builder);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(seenAtAwake, "7");
}

TEST_F(LifecycleTest, BehavioursAddedDuringUpdateStartNextFrame) {
    struct Spawner : Behaviour {
        bool spawned = false;
        void update() override {
            // Without this guard the second frame would add another Recorder and its calls would
            // spoil the expected list.
            if (spawned) return;
            spawned = true;
            gameObject().addComponent<Recorder>("new");
        }
    };
    GameObject::create("o")->addComponent<Spawner>();
    frames(1);
    // The new behaviour wakes in the middle of the frame but gets neither update nor lateUpdate in
    // it.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"new.awake", "new.enable"}));
    frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"new.awake", "new.enable", "new.start", "new.update",
                                                 "new.late"}));
}

TEST_F(LifecycleTest, TransformHierarchyComposesPositionRotationAndScale) {
    GameObject* parent = GameObject::create("p");
    GameObject* child = GameObject::create("c", parent);
    parent->transform().setLocalPosition({10, 0, 0});
    parent->transform().setLocalEulerAngles({0, 0, 90});
    parent->transform().setLocalScale({2, 2, 1});
    child->transform().setLocalPosition({1, 0, 0});
    // Scale applies first, then rotation, then translation: (1,0,0) becomes (2,0,0), turns 90
    // degrees to (0,2,0), and moves to (10,2,0).
    const Vec3 p = child->transform().position();
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
    EXPECT_FLOAT_EQ(child->transform().worldRotationZ(), 90);

    // Re-parenting with worldPositionStays keeps the world position.
    child->transform().setParent(nullptr, true);
    EXPECT_NEAR(child->transform().position().x, 10, 1e-5);
    EXPECT_NEAR(child->transform().position().y, 2, 1e-5);
    // With no parent left to supply the factor of 2, the child's own local scale has to take it
    // over.
    EXPECT_NEAR(child->transform().localScale().x, 2, 1e-5);
}
