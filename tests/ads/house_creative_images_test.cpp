// The house adverts' pictures fetched by URL through the resource loader: the folder a setting
// names and the URL of each picture; a picture served over http, drawn once it has arrived and
// kept as a PNG copy that a later run loads without the server; a server that fails leaving the
// packaged picture in place, with one error line; a picture the loader freed fetched again.
// Frames run headless, as a headless run's do (a download lands on the frame clock).
#include <gtest/gtest.h>

#include <filesystem>

#include "ads/HouseCreativeImages.h"
#include "engine/platform/Paths.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "sdk/ads/HouseCreatives.h"
#include "tests/ads/ads_fixture.h"
#include "tests/sdk/http_fixtures.h"
#include "utils/ResourceLoaderManager.h"

namespace ads_test {
namespace {

using Quillon::Utils::HouseCreativeImages;
using Quillon::Utils::ResourceLoaderManager;

namespace fs = std::filesystem;

constexpr const char* kPoster = "ads/poster_lullaby.svg";  // a picture of the catalogue
// What the server has instead: a picture of another size, so the two cannot be mistaken.
constexpr const char* kServedSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32"><rect width="64" height="32" fill="#f00"/></svg>)";

class CreativeImagesTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        ResourceLoaderManager::Instance().Reset();
        HouseCreativeImages::Install();
        ASSERT_TRUE(server.ok());
    }
    void TearDown() override {
        HouseCreativeImages::Uninstall();
        ResourceLoaderManager::Instance().Reset();
        AdsTest::TearDown();
    }

    // What an advert drawing the poster at its size in the video card gets this frame.
    static engine::Texture* drawn() { return sdk::ads::HouseCreatives::loadCreativeImage(kPoster, 740, 560); }
    static engine::Texture* packaged() { return engine::Textures::get(kPoster, 740, 560); }

    // A later run with the same folder: nothing in memory, the writable folder as it was left.
    static void nextRun(const std::string& folder) {
        ResourceLoaderManager::Instance().Reset();
        HouseCreativeImages::Reset();
        HouseCreativeImages::UseFolder(folder);
    }

    bktest::HttpServer server;
};

TEST_F(CreativeImagesTest, TheFolderASettingNamesAndThePicturesUrls) {
    const std::string assets = ResourceLoaderManager::FileUrlOf(engine::Paths::asset("ads/").string());
    const struct {
        const char* setting;
        std::string folder;
    } cases[] = {
        {"", assets},
        {"ads/", assets},
        {"ads", assets},
        {"/srv/kitchen pictures", "file:///srv/kitchen%20pictures/"},
        {"http://127.0.0.1:8000/creatives", "http://127.0.0.1:8000/creatives/"},
        {"https://cdn.example/ads/", "https://cdn.example/ads/"},
        {"file:///srv/pictures/", "file:///srv/pictures/"},
    };
    for (const auto& c : cases) EXPECT_EQ(HouseCreativeImages::FolderUrlOf(c.setting), c.folder) << c.setting;
    EXPECT_TRUE(assets.starts_with("file:///")) << assets;

    HouseCreativeImages::UseFolder("http://127.0.0.1:8000/creatives");
    EXPECT_EQ(HouseCreativeImages::UrlOf("ads/poster_lullaby.svg"), "http://127.0.0.1:8000/creatives/poster_lullaby.svg");
    EXPECT_EQ(HouseCreativeImages::UrlOf("ads/chef's rolls?.svg"), "http://127.0.0.1:8000/creatives/chef%27s%20rolls%3F.svg");
    EXPECT_EQ(HouseCreativeImages::UrlOf("https://cdn.example/a.svg"), "https://cdn.example/a.svg") << "a URL stays";
}

TEST_F(CreativeImagesTest, WithoutASettingThePackagedPicturesComeThroughTheLoaderAndAreKept) {
    EXPECT_EQ(drawn(), packaged()) << "until the picture is in";
    ASSERT_TRUE(framesUntil([] { return drawn() != packaged(); }, 10)) << "a frame or two for a packaged file";
    EXPECT_EQ(drawn()->path(), HouseCreativeImages::FolderUrlOf("") + "poster_lullaby.svg");
    EXPECT_EQ(drawn()->width(), 920) << "at the size the picture declares";
    EXPECT_EQ(drawn()->height(), 1000);
    frames(2);  // the copy is written on a worker
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "poster_lullaby.svg.png"));
}

TEST_F(CreativeImagesTest, APictureServedOverHttpIsDrawnOnceInAndItsCopyServesTheNextRun) {
    server.setDocument("/creatives/poster_lullaby.svg", kServedSvg);
    HouseCreativeImages::UseFolder(server.url("/creatives"));
    EXPECT_EQ(drawn(), packaged());
    ASSERT_TRUE(framesUntil([] { return drawn()->width() == 64; }, 60));
    EXPECT_EQ(drawn()->height(), 32);
    EXPECT_EQ(server.requestCount(), 1);
    frames(5);
    EXPECT_EQ(server.requestCount(), 1) << "asked for once, however often it is drawn";
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "poster_lullaby.svg.png"));

    // Freed by the loader while an advert shows it: the copy brings it back.
    ResourceLoaderManager::Instance().FreeMemory();
    EXPECT_EQ(drawn(), packaged()) << "never a freed picture";
    ASSERT_TRUE(framesUntil([] { return drawn()->width() == 64; }, 60));

    nextRun(server.url("/creatives"));
    server.failWith(500);
    EXPECT_EQ(drawn(), packaged());
    ASSERT_TRUE(framesUntil([] { return drawn()->width() == 64; }, 60)) << "from the copy";
    EXPECT_EQ(server.requestCount(), 1) << "the server was not asked again";
}

TEST_F(CreativeImagesTest, AServerThatFailsLeavesThePackagedPictureAndSaysSoOnce) {
    engine::LogCapture log;
    server.failWith(500);
    HouseCreativeImages::UseFolder(server.url("/creatives/"));
    for (int frame = 0; frame < 300; ++frame) {
        ASSERT_EQ(drawn(), packaged()) << "frame " << frame;
        engine::Engine::runFrame(kFrame);
    }
    EXPECT_EQ(server.requestCount(), 4) << "the download's three retries, then no more";
    EXPECT_EQ(log.count("House adverts: the picture " + server.url("/creatives/poster_lullaby.svg") +
                        " could not be fetched"),
              1);
    EXPECT_TRUE(log.contains("the packaged ads/poster_lullaby.svg shows"));
    EXPECT_FALSE(fs::exists(dir.path() / "poster_lullaby.svg.png"));

    // A server that answers wrongly: bytes that are no image.
    nextRun(server.url("/creatives/"));
    server.failWith(0, 0);
    server.setDocument("/creatives/poster_lullaby.svg", "<html>gone</html>");
    frames(120);
    EXPECT_EQ(drawn(), packaged());
    frames(120);
    EXPECT_EQ(drawn(), packaged());
    EXPECT_TRUE(log.contains("Cannot read the image of " + server.url("/creatives/poster_lullaby.svg")));
}

// A headless run's renderer rasterises an SVG only when a frame draws it: the copy asks for
// the pixels itself, so the packaged SVG posters are kept as PNG copies headless too.
TEST_F(CreativeImagesTest, AHeadlessRunKeepsThePackagedPostersAsCopies) {
    engine::RendererConfig config;
    config.headless = true;
    ASSERT_TRUE(engine::Renderer::init(config));
    engine::LogCapture log;
    EXPECT_EQ(drawn(), packaged());
    ASSERT_TRUE(framesUntil([] { return drawn() != packaged(); }, 10));
    frames(2);  // the copy is written on a worker
    engine::Renderer::shutdown();
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "poster_lullaby.svg.png")) << log.all();
    EXPECT_FALSE(log.contains("its pixels are gone")) << log.all();
}

// The folder's URL may carry a user name and password: no log line ever shows them, whatever
// goes wrong with the picture.
TEST_F(CreativeImagesTest, CredentialsInTheFolderUrlNeverReachTheLog) {
    engine::LogCapture log;
    const std::string folder = server.url("/creatives/");
    const std::string withCredentials = "http://kitchen:s3cret@" + folder.substr(7);
    for (const char* answer : {"fail", "no image"}) {
        SCOPED_TRACE(answer);
        nextRun(withCredentials);
        if (std::string(answer) == "fail") server.failWith(500);
        else server.failWith(0, 0), server.setDocument("/creatives/poster_lullaby.svg", "<html>gone</html>");
        frames(240);
        EXPECT_EQ(drawn(), packaged());
    }
    EXPECT_TRUE(log.contains(server.url("/creatives/poster_lullaby.svg"))) << log.all();
    EXPECT_FALSE(log.contains("s3cret")) << log.all();
    EXPECT_FALSE(log.contains("kitchen:")) << log.all();
}

}  // namespace
}  // namespace ads_test
