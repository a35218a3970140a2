// Streamed atlas textures: the request address under the assets folder, a load that gives the
// atlas its dynamic material and texture (one load for two sprites of a frame), released at
// quit; a missing image that leaves the atlas drawing its ordinary texture and tries again;
// and the preload of two atlases, the first already loaded.
#include <fstream>

#include "../ui/ui_fixture.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "engine/render/Texture.h"
#include "tests/engine/store_fixtures.h"
#include "uikit/UIAtlasLoadStreamingAssetsTexture.h"

namespace {

// Tests run against a temporary assets folder, and a sprite taking up an atlas is what starts a
// load. The loader is made before the sprites, and requests finish while frames() runs, so a test
// can look at the state in between.
class AtlasStreamingTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        engine::Engine::setHeadless(true);
        pump = engine::Engine::addHook(engine::FramePhase::Input, [] { engine::Requests::pumpMainThread(); });
        // The assets folder is a static setting, so the old one is kept and put back in TearDown,
        // before _dir goes away with the fixture.
        _saved = engine::Paths::assetsDir();
        engine::Paths::setAssetsDir(_dir.path());
        std::filesystem::create_directories(_dir / "Resources/materials");
        // The queue of 3100 is a mark by which the loading test knows that the material came from
        // this file.
        std::ofstream(_dir / "Resources/materials/streamed.json") << R"({"name": "Streamed", "renderQueue": 3100})";
        std::ofstream(_dir / "big.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='32'>"
                                           "<rect width='64' height='32' fill='#00ff00'/></svg>";
        std::ofstream(_dir / "small.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='32'>"
                                             "<rect width='64' height='32' fill='#ff0000'/></svg>";
        engine::ConstructionScope scope;
        loader = engine::GameObject::create("loader")->addComponent<UIAtlasLoadStreamingAssetsTexture>();
    }
    void TearDown() override {
        engine::Engine::removeHook(pump);
        // The registries are static, so atlases and materials left in them could be found by later
        // tests.
        ui::Atlas::clear();
        engine::Materials::clear();
        engine::Paths::setAssetsDir(_saved);
        UiTest::TearDown();
    }
    ui::Atlas* atlas(const std::string& name, const std::string& image) {
        ui::Atlas* a = ui::Atlas::create(name, (_dir / "small.svg").string(), 64, 32);
        a->add({"all", 0, 0, 64, 32});
        a->b_loadTextureDynamic = true;
        a->s_loadTextureDynamicPath = image;
        // Written without the Resources folder and the .json ending, it stands for
        // Resources/materials/streamed.json under the assets folder. The image path above is
        // relative to the assets folder itself.
        a->s_loadMaterialDynamicPath = "materials/streamed";
        return a;
    }
    ui::Sprite* spriteOf(ui::Atlas* a) {
        engine::ConstructionScope scope;
        auto* s = widget<ui::Sprite>("s", nullptr, {}, 64, 32);
        s->setAtlas(a);
        s->setSpriteName("all");
        return s;
    }

    bktest::TempDir _dir;
    std::filesystem::path _saved;
    int pump = 0;
    UIAtlasLoadStreamingAssetsTexture* loader = nullptr;
};

TEST_F(AtlasStreamingTest, ATexturePathBecomesAFileUrlUnderTheAssets) {
    EXPECT_EQ(UIAtlasLoadStreamingAssetsTexture::streamingUrl("art/ui/atlas.svg"),
              "file://" + (_dir.path() / "art/ui/atlas.svg").string());
}

TEST_F(AtlasStreamingTest, TheFirstSpritesLoadItOnceAndQuittingReleasesIt) {
    ui::Atlas* a = atlas("a", "big.svg");
    ui::Atlas* loaded = nullptr;
    auto sub = ui::Atlas::OnDynamicallyLoaded.subscribe([&](ui::Atlas* x) { loaded = x; });
    spriteOf(a);
    spriteOf(a);  // the same frame: one load
    // The flag goes up with the first sprite, so the second starts nothing; the single pending
    // release checked further down confirms it.
    EXPECT_TRUE(a->b_loadingTextureDynamic);
    engine::Texture* ordinary = a->ordinaryTexture();
    EXPECT_EQ(a->texture(), ordinary) << "the ordinary texture until it arrives";
    // Taken before any frame runs, so the later comparison can show that the arrival raised it.
    const int version = a->version();
    frames(3);
    EXPECT_EQ(loaded, a);
    EXPECT_FALSE(a->b_loadingTextureDynamic);
    EXPECT_TRUE(a->b_loadedTextureDynamic);
    ASSERT_TRUE(a->dynamicMaterial);
    EXPECT_EQ(a->dynamicMaterial->renderQueue, 3100) << "the material asset";
    EXPECT_EQ(a->texture(), a->dynamicMaterial->mainTexture);
    EXPECT_NE(a->texture(), ordinary);
    EXPECT_EQ(a->texture()->width(), 64) << "rasterised at the atlas's size";
    EXPECT_GT(a->version(), version) << "its sprites draw again";
    EXPECT_EQ(loader->pendingReleases(), 1u);

    // Quitting inside the test runs the pending release; the atlas itself survives and falls back
    // to its ordinary texture.
    engine::Engine::shutdown();  // the application quits
    EXPECT_FALSE(a->b_loadedTextureDynamic);
    EXPECT_FALSE(a->dynamicMaterial);
    EXPECT_EQ(a->texture(), ordinary);
}

TEST_F(AtlasStreamingTest, AMissingImageKeepsTheOrdinaryTextureAndALaterSpriteTriesAgain) {
    ui::Atlas* a = atlas("a", "missing.png");
    engine::LogCapture log;
    spriteOf(a);
    frames(3);
    EXPECT_TRUE(log.contains("Load Atlas Error: "));
    EXPECT_TRUE(log.contains("missing.png"));
    // Both flags down means neither busy nor done, which is what lets the next sprite start a new
    // load.
    EXPECT_FALSE(a->b_loadingTextureDynamic);
    EXPECT_FALSE(a->b_loadedTextureDynamic);
    EXPECT_EQ(a->texture(), a->ordinaryTexture());
    a->s_loadTextureDynamicPath = "big.svg";  // the file is there now
    spriteOf(a);
    frames(3);
    EXPECT_TRUE(a->b_loadedTextureDynamic);
}

TEST_F(AtlasStreamingTest, PreloadGoesStraightOnPastALoadedAtlas) {
    ui::Atlas* first = atlas("first", "big.svg");
    ui::Atlas* second = atlas("second", "big.svg");
    spriteOf(first);
    frames(3);
    ASSERT_TRUE(first->b_loadedTextureDynamic);
    loader->l_preloadAtlas = {first, second};
    // startRoutine runs the routine up to its first wait. The loaded first atlas causes no wait,
    // so the second is already loading when the call returns, before any frame.
    engine::RoutineHandle preload = loader->startRoutine(loader->PreloadImportantUIAtlas());
    EXPECT_TRUE(second->b_loadingTextureDynamic) << "the second's load starts at once";
    frames(3);
    EXPECT_TRUE(second->b_loadedTextureDynamic);
    EXPECT_FALSE(preload.running());
}

}  // namespace
