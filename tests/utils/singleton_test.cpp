// The three single-instance shapes and the registration slot: what they find, what they
// create and with which log lines, what survives a scene load, and what happens once the
// instance has been destroyed.
#include <gtest/gtest.h>

#include <algorithm>

#include "utils_fixture.h"
#include "engine/core/Scene.h"
#include "utils/Singleton.h"

namespace singleton_test {

// Exercises the instance holders through their public calls, giving most shapes small types of
// their own so that instances can be told apart. Fixture tests start in a freshly reset world with
// an empty scene loaded, then place objects, ask for the instance, reload or destroy, and ask
// again. A log listener opened just before the interesting step checks the messages. Holder state
// is static and can outlive a test, so tests that share a type, or depend on its quit state, reset
// that state first.
class KeptManager : public Singleton<KeptManager> {};
class FoundManager : public Singleton<FoundManager> {};
class TwiceManager : public Singleton<TwiceManager> {};
class QuitManager : public Singleton<QuitManager> {};
class EagerManager : public Singleton<EagerManager> {
public:
    EagerManager* seenInAwake = nullptr;
protected:
    // Asks for the instance while the outer Instance() call is still creating this very object.
    // The answer is stored so the test can check that the nested call found this object and did
    // not start a second creation.
    void awake() override { seenInAwake = Instance(); }
};

class SceneHelper : public Quillon::Utils::SingletonMono<SceneHelper> {};

// Counts its constructions in a static, so a second hidden instance would show up even if the
// returned addresses matched.
struct Registry : Quillon::Utils::Singleton<Registry> {
    static inline int constructed = 0;
    Registry() { ++constructed; }
    int value = 0;
};

class Controller : public engine::Behaviour {
public:
    // Goes through the slot's get() and not a raw pointer, so a destroyed holder reads as nullptr.
    static Controller* GetInstance() { return _Instance.get(); }
    bool registered = false;
    static inline Quillon::Utils::InstanceSlot<Controller> _Instance;
protected:
    // Keeps the result of the claim: true for the controller that got the slot, false for one that
    // found it taken. The class never releases the slot itself, so the tests on destroyed holders
    // exercise the slot's own liveness check.
    void awake() override { registered = _Instance.claim(this); }
};

}  // namespace singleton_test

using namespace singleton_test;

namespace {

class SingletonTest : public WorldTest {
protected:
    // The base reset must come first, so that the scene is loaded into the new world. The scene's
    // builder is empty, which leaves each test to create the objects it needs.
    void SetUp() override {
        WorldTest::SetUp();
        engine::SceneManager::registerScene("utils_singleton_scene", 90, [](engine::Scene&) {});
        engine::SceneManager::loadSceneNow("utils_singleton_scene");
    }
    static void reloadScene() { engine::SceneManager::loadSceneNow("utils_singleton_scene"); }
    static bool has(const LevelCapture& log, engine::LogLevel level, const std::string& text) {
        // Level and full text must both match, and exactly one such line must exist. A message
        // logged twice therefore fails just like a missing one.
        return std::ranges::count(log.lines(), LevelCapture::Line{level, text}) == 1;
    }
};

TEST_F(SingletonTest, KeptSingletonIsCreatedOnceAndSurvivesSceneLoads) {
    LevelCapture log;
    KeptManager* first = KeptManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name(), "~singleton_test::KeptManager");
    EXPECT_TRUE(has(log, engine::LogLevel::Info,
                    "[Singleton] An instance of singleton_test::KeptManager is needed in the scene, so "
                    "'~singleton_test::KeptManager (engine::GameObject)' was created with dontDestroyOnLoad."));

    // Drops the creation message, so the empty check below covers only the reload and the second
    // lookup.
    log.clear();
    reloadScene();
    EXPECT_EQ(KeptManager::Instance(), first);
    EXPECT_FALSE(first->gameObject().isDestroyed());
    EXPECT_TRUE(log.lines().empty()) << "a known instance is returned without a word";
}

TEST_F(SingletonTest, KeptSingletonAdoptsTheOneAlreadyInTheScene) {
    LevelCapture log;
    // Placed before the first Instance() call, since the point is that the lookup takes this
    // component and logs its object's name.
    auto* placed = engine::GameObject::create("Managers")->addComponent<FoundManager>();
    EXPECT_EQ(FoundManager::Instance(), placed);
    EXPECT_TRUE(has(log, engine::LogLevel::Info, "[Singleton] Using instance already created: Managers"));
}

TEST_F(SingletonTest, TwoInTheSceneIsReportedAndTheFirstIsKept) {
    LevelCapture log;
    auto* first = engine::GameObject::create("A")->addComponent<TwiceManager>();
    engine::GameObject::create("B")->addComponent<TwiceManager>();
    // The duplicate does not make the call fail: the component created first is still returned,
    // along with the error line.
    EXPECT_EQ(TwiceManager::Instance(), first);
    EXPECT_TRUE(has(log, engine::LogLevel::Error,
                    "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                    "Reopenning the scene might fix it."));
}

TEST_F(SingletonTest, AfterItsDestructionNoneIsCreatedAgainUntilReset) {
    // Clears a quit state that may be left over, so the next line gets a real instance to destroy.
    QuitManager::ResetQuitState();
    engine::GameObject::destroy(&QuitManager::Instance()->gameObject());
    // Destruction is deferred, so the instance is only really gone once the frame has ended.
    endFrame();

    LevelCapture log;
    EXPECT_EQ(QuitManager::Instance(), nullptr);
    EXPECT_TRUE(has(log, engine::LogLevel::Warning,
                    "[Singleton] Instance 'singleton_test::QuitManager' already destroyed on application quit. "
                    "Won't create again - returning null."));
    // The null result must not hide an object that was created and then left in the scene.
    EXPECT_TRUE(engine::findObjectsOfType<QuitManager>().empty());

    QuitManager::ResetQuitState();
    EXPECT_NE(QuitManager::Instance(), nullptr);
}

TEST_F(SingletonTest, AwakeMayAskForTheInstanceBeingCreated) {
    EagerManager* made = EagerManager::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->seenInAwake, made);
    // One component in the world proves that the call from awake did not create another.
    EXPECT_EQ(engine::findObjectsOfType<EagerManager>().size(), 1u);
}

TEST_F(SingletonTest, SceneSingletonIsMadeInTheCurrentSceneAndGoesWithIt) {
    EXPECT_FALSE(SceneHelper::IsInstanceValid());
    SceneHelper* made = SceneHelper::Instance();
    ASSERT_NE(made, nullptr);
    // The generated object carries a bracketed name; Reset() further down gives it the plain type
    // name.
    EXPECT_EQ(made->gameObject().name(), "[@SceneHelper]");
    EXPECT_EQ(SceneHelper::instance(), made);
    EXPECT_TRUE(SceneHelper::IsInstanceValid());

    // The reload takes the generated object with it, so made must not be dereferenced after this
    // line.
    reloadScene();
    EXPECT_FALSE(SceneHelper::IsInstanceValid());
    SceneHelper* again = SceneHelper::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(SceneHelper::IsInstanceValid());
    again->Reset();
    EXPECT_EQ(again->gameObject().name(), "SceneHelper");
}

TEST_F(SingletonTest, SceneSingletonFindsThePlacedOne) {
    reloadScene();  // forget any instance from an earlier test
    auto* placed = engine::GameObject::create("Helper")->addComponent<SceneHelper>();
    EXPECT_EQ(SceneHelper::Instance(), placed);
    // Still one component, so the placed one was adopted and no generated one was added beside it.
    EXPECT_EQ(engine::findObjectsOfType<SceneHelper>().size(), 1u);
}

// Uses no fixture because a plain singleton needs no world. The value written through one accessor
// is read back through another call to show that both reach the same object.
TEST(PlainSingleton, IsMadeOnceOnFirstUse) {
    Registry& a = Registry::Instance();
    a.value = 7;
    EXPECT_EQ(&Registry::instance(), &a);
    EXPECT_EQ(Registry::Instance().value, 7);
    EXPECT_EQ(Registry::constructed, 1);
}

// Walks one slot through its whole life: first claim wins, a reload empties it, a holder awaiting
// removal can be succeeded, and release and replace act by hand.
TEST_F(SingletonTest, SlotKeepsTheFirstLiveInstanceUntilItIsDestroyed) {
    auto* first = engine::GameObject::create("First")->addComponent<Controller>();
    EXPECT_FALSE(engine::GameObject::create("Second")->addComponent<Controller>()->registered);
    EXPECT_TRUE(first->registered);
    EXPECT_EQ(Controller::GetInstance(), first);

    // A scene reload destroys both; the next scene's controller takes the slot.
    reloadScene();
    EXPECT_EQ(Controller::GetInstance(), nullptr);
    auto* next = engine::GameObject::create("Next")->addComponent<Controller>();
    EXPECT_TRUE(next->registered);

    // One on its way out (destroyed, removal pending at the frame's end) counts as none.
    engine::GameObject::destroy(&next->gameObject());
    // No endFrame() has run, so next still exists in memory here. The claim succeeds because the
    // slot already treats it as gone.
    auto* newcomer = engine::GameObject::create("Newcomer")->addComponent<Controller>();
    EXPECT_TRUE(newcomer->registered);
    EXPECT_EQ(Controller::GetInstance(), newcomer);

    // Release only acts for the current holder. A late release from an old controller must not
    // evict its successor.
    Controller::_Instance.release(next);
    EXPECT_EQ(Controller::GetInstance(), newcomer) << "releasing another leaves the slot alone";
    Controller::_Instance.release(newcomer);
    EXPECT_EQ(Controller::GetInstance(), nullptr);
    // On an empty slot, replace simply installs the object, which is why the claim by late fails
    // just below.
    Controller::_Instance.replace(newcomer);
    auto* late = engine::GameObject::create("Late")->addComponent<Controller>();
    EXPECT_FALSE(late->registered);
    // Unlike a claim, replace takes the slot even though newcomer is still alive.
    Controller::_Instance.replace(late);
    EXPECT_EQ(Controller::GetInstance(), late);
}

}  // namespace
