// Scene loading: additive loads by name, a load by index replaces every scene but keeps the
// survivors, loads wait for the end of the frame, and finding objects by type.
#include "engine_fixture.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

// Checks loading scenes by name and by index, keeping objects across loads, and building trees
// from registered templates. The fixture registers two scenes whose builders each create one
// object with a Marker, so the number of Markers found shows what is alive, and the static counter
// shows how many were destroyed. loadScene takes effect when a frame ends and loadSceneNow at
// once, so the tests run a frame after the former.
struct Marker : Behaviour {
    static inline int destroyed = 0;
    void onDestroy() override { ++destroyed; }
};

class SceneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Zeroed after the base SetUp, because destroy hooks run by a world reset would raise the
        // counter.
        Marker::destroyed = 0;
        SceneManager::registerScene("boot", 0, [](Scene&) {
            GameObject::create("bootObject")->addComponent<Marker>();
        });
        SceneManager::registerScene("main", 1, [](Scene&) {
            GameObject::create("mainObject")->addComponent<Marker>();
        });
    }
};

}  // namespace

TEST_F(SceneTest, AdditiveLoadKeepsTheBootScene) {
    SceneManager::loadSceneNow("boot");
    SceneManager::loadScene("main", LoadSceneMode::Additive);
    EXPECT_FALSE(SceneManager::isLoaded("main"));  // waits for the end of the frame
    frames(1);
    EXPECT_TRUE(SceneManager::isLoaded("boot"));
    EXPECT_TRUE(SceneManager::isLoaded("main"));
    EXPECT_EQ(findObjectsOfType<Marker>().size(), 2u);
    EXPECT_NE(GameObject::find("mainObject"), nullptr);
}

TEST_F(SceneTest, LoadByIndexReplacesAllScenesExceptSurvivors) {
    SceneManager::loadSceneNow("boot");
    SceneManager::loadSceneNow("main", LoadSceneMode::Additive);
    GameObject* keeper = GameObject::create("keeper");
    keeper->addComponent<Marker>();
    // The child carries no Marker, so it leaves the counts alone; it is there to show that a
    // survivor keeps its subtree.
    GameObject::create("keeperChild", keeper);
    SceneManager::dontDestroyOnLoad(keeper);
    Handle<GameObject> hKeeper(keeper), hMain(GameObject::find("mainObject"));

    // Index 0 is the boot scene, which is already loaded: its old object is destroyed and a new
    // one built, rather than the load being skipped.
    SceneManager::loadScene(0);
    frames(1);
    EXPECT_EQ(Marker::destroyed, 2);  // the boot and main objects, not the keeper
    EXPECT_TRUE(hKeeper);
    EXPECT_FALSE(hMain);
    EXPECT_TRUE(SceneManager::isLoaded("boot"));
    EXPECT_FALSE(SceneManager::isLoaded("main"));
    EXPECT_NE(GameObject::find("keeperChild"), nullptr);
    EXPECT_EQ(findObjectsOfType<Marker>().size(), 2u);  // keeper + the fresh boot object
}

TEST_F(SceneTest, UnknownScenesAndTemplatesLogAndDoNothing) {
    LogCapture log;
    // The errors are expected, so they are kept off stderr; the capture still receives them.
    Log::setEchoToStderr(false);
    SceneManager::loadScene("nowhere");
    frames(1);
    EXPECT_EQ(instantiate(std::string("prefab/none")), nullptr);
    Log::setEchoToStderr(true);
    EXPECT_TRUE(log.contains("Scene 'nowhere' not found"));
    EXPECT_TRUE(log.contains("Resource not found: prefab/none"));
}

TEST_F(SceneTest, RegisteredTemplatesBuildFreshTrees) {
    Resources::registerTemplate("prefab/thing", [] {
        GameObject* o = GameObject::create("thing");
        o->addComponent<Marker>();
        return o;
    });
    GameObject* parent = GameObject::create("parent");
    // Each call runs the builder again, giving separate trees with one Marker each.
    GameObject* a = instantiate(std::string("prefab/thing"), parent);
    GameObject* b = instantiate(std::string("prefab/thing"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->parent(), parent);
    EXPECT_EQ(findObjectsOfType<Marker>().size(), 2u);
}
