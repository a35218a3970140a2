// The remote resource loader against a server on 127.0.0.1: a texture and its reuse, failing
// answers (404, 500, bytes that are no image) with and without DownLoadTexture's own retries,
// a stalled server failing after the poll count and a slow one that keeps making progress,
// the square and whole-image sprites, the PNG copy in the writable folder read back (and a
// damaged copy fetched again), file names from URLs that stay inside the folder, and freeing.
//
// Frames run as in a window (requests complete when their worker has finished), so the
// progress a poll sees is the transfer's real progress.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "engine/render/ImageCodec.h"
#include "tests/engine/store_fixtures.h"
#include "tests/utils/download_fixture.h"
#include "utils/DownloadFileUtil.h"
#include "utils/GlobalData.h"
#include "utils/ResourceLoaderManager.h"

namespace fs = std::filesystem;
using Quillon::Utils::DownloadFileUtil;
using Quillon::Utils::ResourceLoaderManager;
using Quillon::Utils::SpriteRef;
using Quillon::Utils::TextureRef;
using Quillon::Utils::WebRequestRef;

namespace {

// A w × h PNG whose pixel (x, y) is (x, y, 7, 255) (mod 256).
std::string pngOf(int w, int h) {
    engine::DecodedImage image;
    image.width = w;
    image.height = h;
    // The cast makes the whole product size_t, at four bytes a pixel.
    image.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows follow each other without padding: with w = 40, pixel (3, 2) starts at byte (2
            // * 40 + 3) * 4 = 332.
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 7, p[3] = 255;
        }
    std::vector<uint8_t> png;
    std::string why;
    // EXPECT rather than ASSERT, because a fatal assertion returns void and this function returns
    // a string.
    EXPECT_TRUE(engine::encodePng(image, png, why)) << why;
    return std::string(png.begin(), png.end());
}

class LoaderTest : public ::testing::Test {
protected:
    // Engine time per frame in seconds. Real time passes separately, through the pause in
    // framesUntil.
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        engine::Log::setEchoToStderr(getenv("BK_TEST_LOG") != nullptr);
        engine::Paths::setDataDir(dir.path());
        engine::World::reset();
        engine::Time::reset();
        pump = engine::Engine::addHook(engine::FramePhase::Input, [] { engine::Requests::pumpMainThread(); });
        loader().Reset();
        ASSERT_TRUE(server.ok());
    }
    void TearDown() override {
        engine::Engine::setHeadless(false);
        loader().Reset();
        engine::Requests::shutdown();
        engine::Engine::removeHook(pump);
        engine::World::reset();
        engine::Time::reset();
        engine::Log::setEchoToStderr(true);
    }

    static ResourceLoaderManager& loader() { return ResourceLoaderManager::Instance(); }

    // Frames until done holds; paced like a window (pace_ms of real time each) when asked.
    template <class Pred>
    static bool framesUntil(Pred done, int limit = 2000, int pace_ms = 1) {
        // done is asked before each frame, so a condition that already holds costs no frame. A
        // predicate that stays false runs exactly limit frames, which the tests use to show that
        // nothing more happens.
        for (int i = 0; i < limit && !done(); ++i) {
            engine::Engine::runFrame(kFrame);
            if (pace_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pace_ms));
        }
        // Asked once more so that the result of the last frame counts. The predicate can therefore
        // run twice in the same state and should have no side effects.
        return done();
    }

    bktest::TempDir dir;
    bktest::DownloadServer server;
    engine::LogCapture log;
    int pump = 0;
};

// ---------------------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------------------

TEST_F(LoaderTest, ATextureArrivesAndASecondAskIsAnsweredWithoutADownload) {
    server.document("/a.png", pngOf(40, 30));
    TextureRef first, second;
    loader().DownLoadTexture(server.url("/a.png"), [&](TextureRef t) { first = t; }, nullptr);
    ASSERT_TRUE(framesUntil([&] { return first != nullptr; }));
    EXPECT_EQ(first->width(), 40);
    EXPECT_EQ(first->height(), 30);
    EXPECT_TRUE(loader().GetWWW(server.url("/a.png")));  // the request is kept for reuse

    // No frame runs between this call and the check, so the callback must have run inside the
    // call.
    loader().DownLoadTexture(server.url("/a.png"), [&](TextureRef t) { second = t; }, nullptr);
    EXPECT_EQ(second, first);  // at once, from the texture table
    EXPECT_EQ(server.requests("/a.png"), 1);
}

// One row of the parameterised test. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct FailingAnswer {
    const char* name;
    bktest::DownloadServer::Answer answer;
    int requestsPerLoad;  // DownloadFileUtil's tries for one DownLoadTexture
};

class FailingAnswerTest : public LoaderTest, public ::testing::WithParamInterface<FailingAnswer> {};

// Without needRetry a failed load calls nothing; with it each retry is logged with the count
// left, then the error callback runs once.
TEST_P(FailingAnswerTest, RetriesAreCountedAndTheErrorCallbackRunsOnceAtTheEnd) {
    const FailingAnswer& c = GetParam();
    server.set("/bad", c.answer);
    int called = 0, errors = 0;
    // The counter runs on through the whole process, so only the difference belongs to this test.
    const long attempts = DownloadFileUtil::Attempts();
    loader().DownLoadTexture(server.url("/bad"), [&](TextureRef) { ++called; }, [&] { ++errors; });
    // Reaching the number is not enough: the 30 frames that follow would bring a surplus request
    // to light.
    ASSERT_TRUE(framesUntil([&] { return server.requests("/bad") >= c.requestsPerLoad; }));
    framesUntil([] { return false; }, 30);
    EXPECT_EQ(server.requests("/bad"), c.requestsPerLoad);
    EXPECT_EQ(DownloadFileUtil::Attempts() - attempts, c.requestsPerLoad);
    EXPECT_EQ(called + errors, 0);

    loader().DownLoadTexture(server.url("/bad"), [&](TextureRef) { ++called; }, [&] { ++errors; }, true, 2);
    ASSERT_TRUE(framesUntil([&] { return errors > 0; }));
    framesUntil([] { return false; }, 30);
    // The first load had no retry. The second call loads once and retries twice, so there are 1 +
    // 1 + 2 = 4 loads: 16 requests for a 404 at 4 tries each, and 4 for the text that is no image.
    EXPECT_EQ(server.requests("/bad"), c.requestsPerLoad * 4);  // the first load, then 3 more
    EXPECT_EQ(called, 0);
    EXPECT_EQ(errors, 1);
    // The count falls before it is logged, so two retries read 1 and 0, and the load without
    // needRetry adds no line.
    EXPECT_EQ(log.lines("retry: "), (std::vector<std::string>{"retry: 1", "retry: 0"}));
}

INSTANTIATE_TEST_SUITE_P(Answers, FailingAnswerTest,
                         ::testing::Values(FailingAnswer{"NotFound", bktest::DownloadServer::Answer::code(404, "no"), 4},
                                           FailingAnswer{"ServerError", bktest::DownloadServer::Answer::code(500, "oops"), 4},
                                           // a whole answer: the download succeeds, the image does not
                                           FailingAnswer{"NotAnImage", bktest::DownloadServer::Answer::code(200, "plain text, no image"), 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, AStalledServerFailsEachTryAfterFiftyOnePollsWithoutProgressThenAnswersNone) {
    server.set("/stall", bktest::DownloadServer::Answer::stalled());
    int progressReports = 0, results = 0;
    bool gotNone = false;
    DownloadFileUtil::Instance()->OnDownloadFile(
        server.url("/stall"),
        [&](WebRequestRef r) {
            ++results;
            // A failed download still calls the result callback, with a null request.
            gotNone = r == nullptr;
        },
        [&](float p) {
            // The server never sends a byte, so each report must be zero.
            EXPECT_EQ(p, 0.0f);
            ++progressReports;
        },
        5, true);
    // Paced at 0 because the limit counts polls and not time. At one poll a frame, four tries of
    // 51 polls need a little over 200 frames, well below 2000.
    ASSERT_TRUE(framesUntil([&] { return results > 0; }, 2000, 0));
    EXPECT_TRUE(gotNone);
    // Each try reports its first 50 stalled polls and fails on the 51st; four tries in all.
    EXPECT_EQ(progressReports, 4 * 50);
    // A request that failed leaves no entry to be reused.
    EXPECT_FALSE(loader().GetWWW(server.url("/stall")));
}

TEST_F(LoaderTest, ASlowServerThatKeepsSendingIsNeverTimedOut) {
    const std::string png = pngOf(64, 64);
    // Rounding up gives at most 12 chunks: 1200 bytes go in pieces of 101, the last one 89. At 40
    // ms each the transfer takes about half a second. The + 1 also keeps the size above 0, which
    // would send the body whole.
    server.set("/slow.png", bktest::DownloadServer::Answer::slow(png, png.size() / 12 + 1, 40));
    std::vector<float> progress;
    WebRequestRef done;
    const long attempts = DownloadFileUtil::Attempts();
    DownloadFileUtil::Instance()->OnDownloadFile(
        server.url("/slow.png"), [&](WebRequestRef r) { done = r; }, [&](float p) { progress.push_back(p); }, 5,
        false);
    // About 40 polls a second of real time: 51 polls without progress would take over a second.
    ASSERT_TRUE(framesUntil([&] { return done != nullptr; }, 4000, 25));
    // A single attempt shows that no try was given up and started again.
    EXPECT_EQ(DownloadFileUtil::Attempts() - attempts, 1);
    EXPECT_EQ(done->bytes().size(), png.size());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.back(), 0.5f);
}

// ---------------------------------------------------------------------------------------
// Sprites
// ---------------------------------------------------------------------------------------

TEST(CentredSquare, TheLargestCentredSquareWithIntegerHalves) {
    struct Case {
        int w, h, x, y, side;
    };
    // The side is the shorter edge and the offset is half of the rest, rounded down: 300 x 100
    // gives x = (300 - 100) / 2 = 100, and 5 x 2 gives 3 / 2 = 1.
    for (const Case c : {Case{300, 100, 100, 0, 100}, Case{100, 300, 0, 100, 100}, Case{64, 64, 0, 0, 64},
                         Case{5, 2, 1, 0, 2}, Case{2, 5, 0, 1, 2}, Case{1, 1, 0, 0, 1}}) {
        const auto s = ResourceLoaderManager::CentredSquare(c.w, c.h);
        EXPECT_EQ(s.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(s.y, c.y) << c.w << "x" << c.h;
        EXPECT_EQ(s.side, c.side) << c.w << "x" << c.h;
    }
}

TEST_F(LoaderTest, SquareSpritesOfWideAndTallImagesAndOneDownloadForCallersThatWait) {
    server.document("/wide.png", pngOf(120, 40));
    server.document("/tall.png", pngOf(30, 90));
    SpriteRef wide, wide2, tall;
    // All three asks come before the first frame, so the second one for the wide image finds the
    // first still on its way and shares its download.
    loader().DownloadSprite(server.url("/wide.png"), [&](SpriteRef s) { wide = s; });
    loader().DownloadSprite(server.url("/wide.png"), [&](SpriteRef s) { wide2 = s; });  // while waiting
    loader().DownloadSprite(server.url("/tall.png"), [&](SpriteRef s) { tall = s; });
    ASSERT_TRUE(framesUntil([&] { return wide && wide2 && tall; }));
    EXPECT_EQ(wide, wide2);
    EXPECT_EQ(server.requests("/wide.png"), 1);
    // 120 x 40 leaves 80 beside the square, so x = 40. The tall 30 x 90 leaves 60, so y = 30.
    EXPECT_EQ(wide->sprite.rect, (engine::Rect{40, 0, 40, 40}));
    EXPECT_EQ(tall->sprite.rect, (engine::Rect{0, 30, 30, 30}));
    EXPECT_EQ(wide->sprite.pivot, (engine::Vec2{0.5f, 0.5f}));
    EXPECT_EQ(wide->sprite.texture, wide->texture->get());
    // The table of waiting callers must be empty once all of them are answered.
    EXPECT_TRUE(loader().dicWait.empty());

    SpriteRef again;
    loader().DownloadSprite(server.url("/wide.png"), [&](SpriteRef s) { again = s; });
    EXPECT_EQ(again, wide);  // at once, from the sprite table
}

TEST_F(LoaderTest, ASquareSpriteWhoseDownloadFailedIsTriedAgainOnTheNextAsk) {
    server.set("/late.png", bktest::DownloadServer::Answer::code(404));
    SpriteRef sprite;
    loader().DownloadSprite(server.url("/late.png"), [&](SpriteRef s) { sprite = s; });
    // DownloadSprite is given no error callback here, so the emptied waiting table is the only
    // sign that the download has ended.
    ASSERT_TRUE(framesUntil([&] { return loader().dicWait.empty(); }));
    EXPECT_EQ(sprite, nullptr);
    // The same path now answers an image, so a failure that had been remembered would show as a
    // sprite that never comes.
    server.document("/late.png", pngOf(8, 8));
    loader().DownloadSprite(server.url("/late.png"), [&](SpriteRef s) { sprite = s; });
    ASSERT_TRUE(framesUntil([&] { return sprite != nullptr; }));
}

// Pictures are bounded: an answer past a picture's few MB (a huge declared length, or one that
// never ends) is refused once, without retries; an image that would decode to more pixels than
// a picture may have (a decompression bomb) is refused from its header before it is decoded.
// Each gives one warning, and the loader goes on.
TEST_F(LoaderTest, PicturesTooLargeOrTooManyPixelsAreRefusedOnceBeforeDecoding) {
    // A 16000 x 16000 PNG: a small file whose header asks for a gigabyte of pixels.
    std::string bomb = pngOf(1, 1);
    auto put32 = [&bomb](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) bomb[at + k] = static_cast<char>(v >> (24 - 8 * k));
    };
    put32(16, 16000), put32(20, 16000);  // the IHDR's width and height
    uint32_t crc = 0xFFFFFFFFu;          // ... and its CRC again (over type and data)
    for (size_t i = 12; i < 29; ++i) {
        crc ^= static_cast<uint8_t>(bomb[i]);
        for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(29, ~crc);
    server.document("/bomb.png", bomb);
    server.document("/bomb.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="20000" height="20000"/>)");
    // A JPEG's start of frame and a GIF's logical screen, as large as they go.
    server.document("/bomb.jpg", std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\xFF\xFF\xFF\xFF\x03", 12) +
                                     std::string(64, '\0'));
    server.document("/bomb.gif", std::string("GIF89a\xFF\xFF\xFF\xFF\x00\x00\x00", 13) + std::string(32, '\0'));
    // A WebP's extended canvas (16384 a side) and a lossless one (16384 x 16384 in its 14-bit fields).
    server.document("/bomb.webp", std::string("RIFF\x40\x00\x00\x00WEBPVP8X\x0A\x00\x00\x00\x00\x00\x00\x00"
                                              "\xFF\x3F\x00\xFF\x3F\x00", 30) + std::string(32, '\0'));
    server.document("/lossless.webp", std::string("RIFF\x40\x00\x00\x00WEBPVP8L\x20\x00\x00\x00\x2F"
                                                  "\xFF\xFF\xFF\x0F\x00", 26) + std::string(32, '\0'));
    server.set("/declares-8-GB.png", bktest::DownloadServer::Answer::endlessBody(8ull << 30));
    server.set("/endless.png", bktest::DownloadServer::Answer::endlessBody());
    const struct {
        const char* path;
        const char* warning;
    } cases[] = {
        {"/bomb.png", "PNG image of 16000x16000 pixels (a picture may have at most 16 million; refused before decoding)"},
        {"/bomb.svg", "SVG image of 20000x20000 pixels (a picture may have at most 16 million; refused before decoding)"},
        {"/bomb.jpg", "JPEG image of 65535x65535 pixels (a picture may have at most 16 million; refused before decoding)"},
        {"/bomb.gif", "GIF image of 65535x65535 pixels (a picture may have at most 16 million; refused before decoding)"},
        {"/bomb.webp", "WebP image of 16384x16384 pixels (a picture may have at most 16 million; refused before decoding)"},
        {"/lossless.webp", "WebP image of 16384x16384 pixels (a picture may have at most 16 million; refused before decoding)"},
        {"/declares-8-GB.png", "larger than the 8 MB allowed (refused)"},
        {"/endless.png", "larger than the 8 MB allowed (refused)"},
    };
    // Headless, as a run is, so that each answer lands whole on its frame (in a window an answer
    // without a length shows no progress, and the stall rule may try it again first).
    engine::Engine::setHeadless(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        log.clear();
        int failed = 0;
        SpriteRef sprite;
        loader().DownloadSpriteDefault(server.url(c.path), [&](SpriteRef s) { sprite = s; }, false, [&] { ++failed; });
        ASSERT_TRUE(framesUntil([&] { return failed > 0; }));
        framesUntil([] { return false; }, 30);
        EXPECT_EQ(failed, 1);
        EXPECT_FALSE(sprite);
        EXPECT_EQ(server.requests(c.path), 1) << "refused for good: not asked again";
        EXPECT_EQ(log.count(c.warning), 1) << log.all();
    }
    engine::Engine::setHeadless(false);
}

// ---------------------------------------------------------------------------------------
// The cache in the writable folder
// ---------------------------------------------------------------------------------------

TEST_F(LoaderTest, TheCacheCopyIsWrittenForTheOwnerAndReadBackWithoutTheServer) {
    server.document("/img/banner.png", pngOf(50, 20));
    const std::string url = server.url("/img/banner.png");
    SpriteRef first;
    loader().DownloadSpriteDefault(url, [&](SpriteRef s) { first = s; }, true);
    ASSERT_TRUE(framesUntil([&] { return first != nullptr; }));
    const fs::path copy = dir.path() / "banner.png";
    // Waited for separately, because the callback can run before the copy is on the disk.
    ASSERT_TRUE(framesUntil([&] { return fs::exists(copy); }));
    EXPECT_EQ(first->sprite.rect, (engine::Rect{0, 0, 50, 20}));
    struct stat info {};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    // The mask keeps the permission bits alone; 0600 is read and write for the owner and nothing
    // for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The next run: empty tables, and the image comes from the disk.
    loader().Reset();
    SpriteRef second;
    loader().DownloadSpriteDefault(url, [&](SpriteRef s) { second = s; }, true);
    ASSERT_TRUE(framesUntil([&] { return second != nullptr; }));
    // Still the one request from the first load, so the second image came from the copy.
    EXPECT_EQ(server.requests("/img/banner.png"), 1);
    EXPECT_EQ(second->texture->width(), 50);
    EXPECT_EQ(second->texture->height(), 20);
    // An image read from the disk is kept under the file URL of its copy, not under the server's
    // URL.
    EXPECT_TRUE(loader().GetWWW(ResourceLoaderManager::FileUrlOf(copy.string())));
}

TEST_F(LoaderTest, ADamagedCacheCopyIsFetchedAgainAndReplaced) {
    server.document("/logo", pngOf(16, 16));
    // The URL has no extension; the copy's name gets .png added.
    const fs::path copy = dir.path() / "logo.png";
    // The temporary stream closes at the end of the statement, so the text is on the disk before
    // the loader looks.
    std::ofstream(copy) << "not a png any more";
    SpriteRef sprite;
    loader().DownloadSpriteDefault(server.url("/logo"), [&](SpriteRef s) { sprite = s; }, true);
    ASSERT_TRUE(framesUntil([&] { return sprite != nullptr; }));
    EXPECT_EQ(server.requests("/logo"), 1);
    EXPECT_TRUE(log.contains("cannot be read; fetching"));
    // The sprite may arrive before the new copy is written, so the file itself is polled.
    ASSERT_TRUE(framesUntil([&] {
        std::ifstream in(copy, std::ios::binary);
        char sig[4] = {};
        in.read(sig, 4);
        // A PNG starts with one byte that is no letter, followed by "PNG". The zeroed buffer makes
        // a missing or short file compare unequal instead of reading leftovers.
        return std::string(sig + 1, 3) == "PNG";
    }));
}

TEST_F(LoaderTest, CacheNamesFromUrlsStayInsideTheWritableFolder) {
    struct Case {
        const char* url;
        const char* name;
    };
    // The name is what follows the last slash, backslash or comma. A query stays in it, and %2F is
    // not decoded, so it does not separate. ".." becomes "...png", an ordinary file name and no
    // step upwards.
    for (const Case c : {Case{"http://h/a/b.png", "b.png"}, Case{"http://h/dir/", ".png"},
                         Case{"http://h/i.png?v=2", "i.png?v=2"}, Case{"http://h/x\\..\\..\\evil", "evil.png"},
                         Case{"http://h/a,b", "b.png"}, Case{"http://h/..", "...png"},
                         Case{"http://h/..%2F..%2Fetc%2Fpasswd", "..%2F..%2Fetc%2Fpasswd.png"}}) {
        const std::string name = ResourceLoaderManager::FileNameOf(c.url);
        const fs::path path = loader().GetPathFileCache(name);
        EXPECT_EQ(path.filename().string(), c.name) << c.url;
        EXPECT_EQ(path.parent_path(), engine::Paths::dataDir()) << c.url;
    }
    // The path function must hold by itself as well, for names that did not pass through
    // FileNameOf.
    EXPECT_EQ(fs::path(loader().GetPathFileCache("../../up")).parent_path(), engine::Paths::dataDir());
    EXPECT_EQ(fs::path(loader().GetPathFileCache("/etc/abs")).parent_path(), engine::Paths::dataDir());

    // Written and read back under that very name: the file URL does not decode into a path.
    const std::string nasty = "/..%2F..%2Fescape";
    // The server compares paths undecoded, so this entry matches the URL exactly as it is written.
    server.document(nasty, pngOf(4, 4));
    SpriteRef sprite;
    loader().DownloadSpriteDefault(server.url(nasty), [&](SpriteRef s) { sprite = s; }, true);
    ASSERT_TRUE(framesUntil([&] { return sprite != nullptr; }));
    const fs::path copy = dir.path() / "..%2F..%2Fescape.png";
    ASSERT_TRUE(framesUntil([&] { return fs::exists(copy); }));
    loader().Reset();
    SpriteRef fromDisk;
    loader().DownloadSpriteDefault(server.url(nasty), [&](SpriteRef s) { fromDisk = s; }, true);
    ASSERT_TRUE(framesUntil([&] { return fromDisk != nullptr; }));
    // A second request would mean that the copy was not found under its own name.
    EXPECT_EQ(server.requests(nasty), 1);
    // Looks through the folder that holds the writable one, where a name decoded into a path could
    // have left a file.
    for (const auto& entry : fs::directory_iterator(dir.path().parent_path()))
        EXPECT_EQ(entry.path().filename().string().find("escape"), std::string::npos) << entry.path();
}

// ---------------------------------------------------------------------------------------
// Freeing
// ---------------------------------------------------------------------------------------

TEST_F(LoaderTest, FreeingDropsTheTablesWhileSpritesInUseStayDrawable) {
    server.document("/one.png", pngOf(10, 10));
    server.document("/song.mp3", "ID3 bytes");
    SpriteRef sprite;
    WebRequestRef audio;
    loader().DownloadSpriteDefault(server.url("/one.png"), [&](SpriteRef s) { sprite = s; });
    DownloadFileUtil::Instance()->OnDownloadFile(server.url("/song.mp3"), [&](WebRequestRef r) { audio = r; }, nullptr,
                                                 5, true);
    // Both must have arrived first, otherwise the checks on freeing would pass on entries that
    // never existed.
    ASSERT_TRUE(framesUntil([&] { return sprite && audio; }));

    loader().FreeAudioAndAssetBundle();
    EXPECT_FALSE(loader().GetWWW(server.url("/song.mp3")));
    EXPECT_TRUE(loader().GetWWW(server.url("/one.png")));  // images stay

    // Frees the loader's hold on the texture while the test still holds the sprite: exists() turns
    // false, but the texture pointer stays set.
    loader().RemoveTexture(server.url("/one.png"));
    EXPECT_FALSE(sprite->exists());
    EXPECT_NE(sprite->sprite.texture, nullptr);  // still drawable for whoever shows it
    SpriteRef fresh;
    loader().DownloadSpriteDefault(server.url("/one.png"), [&](SpriteRef s) { fresh = s; });
    ASSERT_TRUE(framesUntil([&] { return fresh != nullptr; }));
    // The old sprite is still held here, so the new one cannot have been given the same address
    // and the comparison is reliable.
    EXPECT_NE(fresh, sprite);  // the stale entry was dropped and the image fetched again
    EXPECT_EQ(server.requests("/one.png"), 2);

    loader().FreeMemory();
    EXPECT_TRUE(loader().dicResourceLoader.empty());
    EXPECT_TRUE(loader().dicTextureLoader.empty());
    EXPECT_TRUE(loader().dicSpriteLoader.empty());
    // FreeMemory marks the texture as gone even though the test still holds a sprite of it.
    EXPECT_FALSE(fresh->exists());
}

TEST_F(LoaderTest, AnEmptyUrlAnswersAtOnce) {
    int errors = 0, results = 0;
    // No frame runs in this test, so each answer counted below was given inside its call. The
    // texture load takes the error callback, and the null success callback is not needed.
    loader().DownLoadTexture("", nullptr, [&] { ++errors; });
    // Adds 1 only for a null request, so an answer with a real one would leave results at 0.
    DownloadFileUtil::Instance()->OnDownloadFile("", [&](WebRequestRef r) { results += r == nullptr; }, nullptr, 5, true);
    // Both sprite calls drop an empty URL without calling back; FAIL() would report any call.
    loader().DownloadSprite("", [](SpriteRef) { FAIL(); });
    loader().DownloadSpriteDefault("", [](SpriteRef) { FAIL(); }, true);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(results, 1);
}

TEST_F(LoaderTest, TheDownloaderIsKeptAcrossSceneLoadsOnce) {
    DownloadFileUtil* util = DownloadFileUtil::Instance();
    engine::Engine::runFrame(kFrame);  // started: its keeper is there
    ASSERT_NE(util->gameObject().getComponent<Quillon::Utils::GlobalData>(), nullptr);
    // A second object of the same name with a keeper is removed at once.
    engine::GameObject* copy = engine::GameObject::create(util->gameObject().name());
    copy->addComponent<Quillon::Utils::GlobalData>();
    // Checked without a frame in between: adding the keeper is what marks the copy as destroyed,
    // and the first object must survive it.
    EXPECT_TRUE(copy->isDestroyed());
    EXPECT_FALSE(util->gameObject().isDestroyed());
}

}  // namespace
