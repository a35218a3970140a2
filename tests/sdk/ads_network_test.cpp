// The local ad network: its settings (strict from a file, defaults and one error when a file it
// is told to read is missing or damaged), its flows on the frame clock, the order of a video's
// events, the answers of --ads fail and silent, and what a full-screen advert does to the game
// (the application pause, the pointer taken) and a banner to the taps on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "sdk/ads/AdNetwork.h"
#include "engine/render/Font.h"
#include "sdk/ads/AdOverlay.h"
#include "sdk/common/FrameQueue.h"

namespace {

namespace fs = std::filesystem;
using sdk::ads::AdNetwork;
using sdk::ads::AdSettings;
using sdk::ads::AdUnit;

// Runs the local ad network and its overlay headless, one fixed frame of a sixtieth of a second at
// a time. A test configures and starts the network, calls its static functions, steps frames, and
// compares the names of the events that the fixture's subscriptions recorded. Pointer and key
// input goes in through a frame hook, so the overlay can take it before the game sees it. The
// network's state is static, so tests that try several settings reset it and subscribe again
// before each one. The settings parser and the text fitting are tested without the fixture.
constexpr double kFrame = 1.0 / 60.0;

class AdNetworkTest : public ::testing::Test {
protected:
    // The order matters: the world, clock and input are cleared first, the test's input hook goes
    // in before the network is used, and the subscriptions are made after the network's reset.
    void SetUp() override {
        engine::Log::setEchoToStderr(getenv("BK_TEST_LOG") != nullptr);
        engine::World::reset();
        engine::Time::reset();
        engine::Input::reset();
        engine::Engine::setHeadless(true);
        engine::Paths::setAssetsDir(fs::path(BK_SOURCE_DIR) / "assets");
        // The test's pointer lands before the network's hooks (installed at its first use).
        inputHook = engine::Engine::addHook(engine::FramePhase::Input, [this] {
            // The action is moved out and feed is emptied before it runs. Each action therefore
            // runs in one frame only, and an action could set the next one without having it
            // wiped.
            if (feed) {
                auto f = std::move(feed);
                feed = nullptr;
                f();
            }
        });
        AdNetwork::ResetForTests();
        record();
    }
    void TearDown() override {
        // The subscriptions go first, so nothing raised during the reset is recorded. The hook is
        // removed as well because it holds a pointer to this fixture.
        subs.reset();
        AdNetwork::ResetForTests();
        engine::Engine::removeHook(inputHook);
        engine::Engine::setHeadless(false);
        engine::Input::reset();
        engine::Log::setEchoToStderr(true);
    }

    // Every event, by name, in the order it came, with its error code when it has one.
    void record() {
        // Drops the earlier subscriptions, so that calling record() again does not write each
        // event twice.
        subs.reset();
        auto& e = AdNetwork::Events();
        // The callback keeps the bare pointer to the name, so pass string literals, which live as
        // long as the program.
        auto named = [this](const char* n) { return [this, n] { events.emplace_back(n); }; };
        auto coded = [this](const char* n) {
            return [this, n](const sdk::ads::AdError& err) { events.push_back(std::string(n) + " " + std::to_string(err.code)); };
        };
        subs += e.interstitialReady.subscribe(named("ready"));
        subs += e.interstitialLoadFailed.subscribe(coded("load failed"));
        subs += e.interstitialOpened.subscribe(named("opened"));
        subs += e.interstitialShowSucceeded.subscribe(named("shown"));
        subs += e.interstitialShowFailed.subscribe(coded("show failed"));
        subs += e.interstitialClosed.subscribe(named("closed"));
        subs += e.interstitialClicked.subscribe(named("clicked"));
        // This event carries a bool, so a video becoming available and becoming unavailable are
        // recorded under two names.
        subs += e.rewardedVideoAvailabilityChanged.subscribe(
            [this](bool a) { events.push_back(a ? "available" : "unavailable"); });
        subs += e.rewardedVideoOpened.subscribe(named("video opened"));
        subs += e.rewardedVideoStarted.subscribe(named("video started"));
        subs += e.rewardedVideoEnded.subscribe(named("video ended"));
        subs += e.rewardedVideoRewarded.subscribe([this](const sdk::ads::Placement&) { events.emplace_back("rewarded"); });
        subs += e.rewardedVideoClosed.subscribe(named("video closed"));
        subs += e.rewardedVideoShowFailed.subscribe(coded("video show failed"));
        subs += e.bannerLoaded.subscribe(named("banner loaded"));
        subs += e.bannerLoadFailed.subscribe(coded("banner failed"));
        subs += e.bannerClicked.subscribe(named("banner clicked"));
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::runFrame(kFrame);
    }
    // Rounds to the nearest whole frame: 0.4 s is 24 frames, and 0.28 s (16.8 frames) would be 17.
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
    // A tap at a screen point: down in one frame, up in the next.
    void tap(engine::Vec2 at) {
        // The action runs later, inside runFrame, so the point is captured by copy. Press and
        // release sit in separate frames because the input hook takes one action a frame.
        feed = [at] {
            engine::Input::move(at);
            engine::Input::press(engine::PointerSource::Mouse);
        };
        frames(1);
        feed = [] { engine::Input::release(engine::PointerSource::Mouse); };
        frames(1);
    }
    static engine::Vec2 centre(engine::Rect r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

    // Needs the whole recorded text, so a failure is looked up with its code, as in "show failed
    // 510".
    bool has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }

    int inputHook = 0;
    // The input for the next frame, run once by the hook. Setting it again before a frame has run
    // replaces the action still waiting.
    std::function<void()> feed;
    std::vector<std::string> events;
    engine::Subscriptions subs;
};

// ---- settings ----------------------------------------------------------------------------

TEST(AdSettingsTest, ReadsEveryKeyAndRefusesWhatItCannotUseNamingTheKey) {
    std::string why;
    // Mixes full and partial sections: a key left out keeps its default, as the video's show
    // failure does with its description when only a code is given.
    const auto full = AdSettings::parse(R"({"interstitial": {"fill": 0.25, "load_latency_sec": 2, "close_after_sec": 1,
        "load_failure": {"code": 1158, "description": "No fill"}, "never_answers": true},
        "rewarded_video": {"length_sec": 3, "event_order": "closed_then_rewarded", "show_failure": {"code": 7}},
        "banner": {"fill": 0}, "seed": 42, "viewer_closes": false})", why);
    ASSERT_TRUE(full) << why;
    EXPECT_EQ(full->interstitial.fill, 0.25);
    EXPECT_EQ(full->interstitial.loadLatency_sec, 2);
    EXPECT_EQ(full->interstitialCloseAfter_sec, 1);
    EXPECT_EQ(full->interstitial.loadFailure.code, 1158);
    EXPECT_EQ(full->interstitial.loadFailure.description, "No fill");
    EXPECT_TRUE(full->interstitial.neverAnswers);
    EXPECT_EQ(full->videoLength_sec, 3);
    // "closed_then_rewarded" is stored as a flag turned the other way round, so that order reads
    // as false.
    EXPECT_FALSE(full->rewardedBeforeClosed);
    EXPECT_EQ(full->rewardedVideo.showFailure.code, 7);
    EXPECT_EQ(full->rewardedVideo.showFailure.description, "No available ads to show") << "a description left out stays";
    EXPECT_EQ(full->banner.fill, 0);
    EXPECT_EQ(full->seed, 42u);
    EXPECT_FALSE(full->viewerCloses);

    // The cases cover values out of range, misspelt keys, wrong types, an unknown section, a top
    // level that is not an object, and text cut short. The second column is what the message must
    // contain, mostly the full path of the key.
    const struct {
        const char* json;
        const char* named;
    } refused[] = {
        {R"({"interstitial": {"fill": 1.5}})", "interstitial.fill"},
        {R"({"interstitial": {"fil": 1}})", "interstitial.fil"},
        {R"({"banner": {"load_latency_sec": -1}})", "banner.load_latency_sec"},
        {R"({"rewarded_video": {"event_order": "sometimes"}})", "rewarded_video.event_order"},
        {R"({"rewarded_video": {"never_answers": "yes"}})", "rewarded_video.never_answers"},
        {R"({"interstitial": {"load_failure": {"code": "x"}}})", "interstitial.load_failure.code"},
        {R"({"videos": {}})", "videos"},
        {R"({"viewer_closes": 1})", "viewer_closes"},
        {R"([1, 2])", "object"},
        {R"({"interstitial": )", "not JSON"},
    };
    for (const auto& r : refused) {
        // Cleared each time, so a message left by the previous case cannot satisfy the check.
        why.clear();
        EXPECT_FALSE(AdSettings::parse(r.json, why)) << r.json;
        EXPECT_NE(why.find(r.named), std::string::npos) << r.json << " -> " << why;
    }
}

// ---- interstitials -------------------------------------------------------------------------

TEST_F(AdNetworkTest, AnInterstitialLoadsShowsOverTheGameAndClosesItselfHeadless) {
    AdNetwork::Init("key", AdUnit::Interstitial);
    AdNetwork::LoadInterstitial();
    // 0.4 s is 24 frames and the load needs 30; the further 0.2 s brings the count to 36.
    seconds(0.4);
    EXPECT_FALSE(AdNetwork::IsInterstitialReady()) << "the load takes 0.5 s";
    seconds(0.2);
    ASSERT_TRUE(AdNetwork::IsInterstitialReady());
    EXPECT_EQ(events, (std::vector<std::string>{"ready"}));

    AdNetwork::ShowInterstitial();
    EXPECT_TRUE(AdNetwork::IsShowing());
    EXPECT_TRUE(engine::Engine::pausedFor(engine::PauseReason::Overlay)) << "the game takes the application pause";
    // The show takes hold at once, with the game paused before a frame has run, but its events are
    // read after the next frame.
    frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"ready", "opened", "shown"}));
    EXPECT_FALSE(AdNetwork::IsInterstitialReady()) << "a shown advert is gone";

    // The player's taps are the advert's while it shows.
    feed = [] { engine::Input::press(engine::PointerSource::Mouse); };
    frames(1);
    // The overlay hides the press from the game's view of the pointer, while raw() still reports
    // it. The release is fed afterwards so that the button is not left held.
    EXPECT_FALSE(engine::Input::pointerDown());
    EXPECT_TRUE(engine::Input::raw().down);
    feed = [] { engine::Input::release(engine::PointerSource::Mouse); };
    frames(1);

    // Three frames have run since the show, and 4.95 s adds 297, which makes 300 frames or 5 s:
    // the close button is there, but the advert is still open. The next 0.55 s takes in the short
    // wait before it closes itself.
    seconds(4.95);
    EXPECT_TRUE(sdk::ads::AdOverlay::closeButtonShown());
    EXPECT_TRUE(AdNetwork::IsShowing()) << "a viewer taps the close a moment after it shows";
    seconds(0.55);
    EXPECT_FALSE(AdNetwork::IsShowing());
    EXPECT_FALSE(engine::Engine::paused());
    EXPECT_EQ(events.back(), "closed");
}

// As in a window, where the viewer closes it: only the close button closes, and only once it
// shows; a tap on the poster is one click.
TEST_F(AdNetworkTest, OnlyTheCloseButtonClosesAnAdvertAndOnlyOnceItShows) {
    int clicked = 0, closed = 0;
    sdk::ads::AdOverlay::Show show;
    show.duration_sec = 5;
    // Turns off the simulated viewer, so the advert stays until the test closes it.
    show.closesItself = false;
    // Of the three callbacks the first reports a click on the poster and the last the close. The
    // middle one is left null, which the overlay accepts.
    ASSERT_TRUE(sdk::ads::AdOverlay::open(show, {[&] { ++clicked; }, nullptr, [&] { ++closed; }}));
    EXPECT_FALSE(sdk::ads::AdOverlay::open(show, {})) << "one full-screen advert at a time";
    // The button's place can be asked for before it is visible, which lets the test tap exactly
    // there too early.
    const engine::Vec2 close = centre(sdk::ads::AdOverlay::closeButtonRect());
    tap(close);
    EXPECT_TRUE(sdk::ads::AdOverlay::isOpen()) << "the close button waits 5 s";
    tap({540, 900});
    // A second tap on the poster, away from the button, must not raise the count again.
    tap({540, 1000});
    EXPECT_EQ(clicked, 1) << "a tap on the poster is a click, once";
    seconds(6);
    EXPECT_TRUE(sdk::ads::AdOverlay::isOpen()) << "it waits for the viewer";
    // A press that started before the button showed does not close it when it ends on it.
    feed = [close] {
        engine::Input::move({540, 900});
        engine::Input::press(engine::PointerSource::Mouse);
    };
    frames(1);
    feed = [close] {
        engine::Input::move(close);
        engine::Input::release(engine::PointerSource::Mouse);
    };
    frames(1);
    EXPECT_TRUE(sdk::ads::AdOverlay::isOpen());
    tap(close);
    EXPECT_FALSE(sdk::ads::AdOverlay::isOpen());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(engine::Engine::paused());
    // The release of the closing tap was the advert's; the next press is the game's again.
    feed = [] { engine::Input::press(engine::PointerSource::Mouse); };
    frames(1);
    EXPECT_TRUE(engine::Input::pointerDown());
}

// Back is the close button's key: nothing before it shows, a close once it does.
TEST_F(AdNetworkTest, BackClosesAnAdvertOnceItsCloseButtonShows) {
    int closed = 0;
    sdk::ads::AdOverlay::Show show;
    show.duration_sec = 5;
    show.closesItself = false;
    ASSERT_TRUE(sdk::ads::AdOverlay::open(show, {nullptr, nullptr, [&] { ++closed; }}));
    // The same key is sent twice: now, when the button is still hidden and it must do nothing, and
    // again after 6 s, when it must close the advert.
    feed = [] { engine::Input::pressKey(engine::Key::Back); };
    frames(1);
    EXPECT_TRUE(sdk::ads::AdOverlay::isOpen());
    seconds(6);
    feed = [] { engine::Input::pressKey(engine::Key::Back); };
    frames(1);
    EXPECT_FALSE(sdk::ads::AdOverlay::isOpen());
    EXPECT_EQ(closed, 1);
}

TEST_F(AdNetworkTest, LoadsFailWithTheSettingsCodesAndShowsWithoutAnAdvertFail) {
    struct Case {
        const char* name;
        AdSettings settings;
        bool init;
        std::vector<std::string> expected;
    };
    AdSettings noFill;
    noFill.interstitial.fill = 0;
    noFill.interstitial.loadFailure = {1158, "No fill"};
    AdSettings fail;
    fail.answer = sdk::ads::Answer::Fail;
    AdSettings silent;
    silent.answer = sdk::ads::Answer::Silent;
    // Each case loads, waits, then shows. Without fill the load reports the configured 1158, but
    // the show still gives its own 509, as nothing was loaded. A unit that was not started fails
    // its load with 508. The silent network raises no event for either call.
    const Case cases[] = {
        {"no fill", noFill, true, {"load failed 1158", "show failed 509"}},
        {"fail", fail, true, {"load failed 509", "show failed 509"}},
        {"not started", AdSettings{}, false, {"load failed 508", "show failed 509"}},
        {"silent", silent, true, {}},
    };
    for (const Case& c : cases) {
        // Without a fresh reset, new subscriptions and an empty record, a case would start with
        // the advert and events of the one before.
        AdNetwork::ResetForTests();
        record();
        events.clear();
        AdNetwork::Configure(c.settings);
        if (c.init) AdNetwork::Init("key", AdUnit::Interstitial);
        AdNetwork::LoadInterstitial();
        // A second is well past the default load time of half a second, so the answer, if there is
        // one, has come before the show.
        seconds(1);
        AdNetwork::ShowInterstitial();
        seconds(1);
        EXPECT_EQ(events, c.expected) << c.name;
        EXPECT_FALSE(AdNetwork::IsShowing()) << c.name;
    }
}

TEST_F(AdNetworkTest, FillDrawsFollowTheSeed) {
    // Repeats the whole run from a reset with the same seed, so two calls must give the same list
    // of events in the same order.
    auto outcomes = [this] {
        AdNetwork::ResetForTests();
        record();
        events.clear();
        AdSettings s;
        s.interstitial.fill = 0.5;
        // With no latency a load is answered within the single frame stepped below.
        s.interstitial.loadLatency_sec = 0;
        s.seed = 7;
        AdNetwork::Configure(s);
        AdNetwork::Init("key", AdUnit::Interstitial);
        for (int i = 0; i < 24; ++i) {
            AdNetwork::LoadInterstitial();
            frames(1);
            if (AdNetwork::IsInterstitialReady()) {
                AdNetwork::ShowInterstitial();
                // Takes the advert off the screen without waiting for its close button, so the
                // next load begins with nothing showing.
                sdk::ads::AdOverlay::reset();
                frames(1);
            }
        }
        return events;
    };
    const auto first = outcomes();
    EXPECT_EQ(first, outcomes());
    // The bounds are loose on purpose: more than 3 of each outcome in 24 loads shows that the
    // draws really vary, without tying the test to one exact sequence.
    EXPECT_TRUE(std::count(first.begin(), first.end(), "ready") > 3 &&
                std::count(first.begin(), first.end(), "load failed 509") > 3)
        << "half of the loads find an advert";
}

// ---- rewarded videos -----------------------------------------------------------------------

TEST_F(AdNetworkTest, AVideoReportsItsRewardAndItsCloseInTheOrderOfTheSettings) {
    for (const bool rewardedFirst : {true, false}) {
        AdNetwork::ResetForTests();
        record();
        events.clear();
        AdSettings s;
        s.rewardedBeforeClosed = rewardedFirst;
        AdNetwork::Configure(s);
        AdNetwork::Init("key", AdUnit::RewardedVideo);
        // No load is asked for: starting the rewarded video unit fetches a video by itself, and
        // 1.1 s is enough for it.
        seconds(1.1);
        ASSERT_TRUE(AdNetwork::IsRewardedVideoAvailable());
        AdNetwork::ShowRewardedVideo();
        // 9.9 s is 594 of the video's 600 frames, so the end must not have been reported yet.
        seconds(9.9);
        EXPECT_FALSE(has("video ended")) << "10 s of video";
        EXPECT_EQ(sdk::ads::AdOverlay::videoPlayed_sec() > 9.8, true);
        // At about 10.2 s the video has ended but is not yet closed. A reward due before the close
        // is there already; one due after it is still missing.
        seconds(0.3);
        EXPECT_EQ(has("rewarded"), rewardedFirst) << "with the reward first it comes at the end";
        // Gives time for the close and for a reward that follows it, so the full order can be
        // compared.
        seconds(0.5);
        const std::vector<std::string> expected =
            rewardedFirst ? std::vector<std::string>{"available", "unavailable", "video opened", "video started",
                                                     "video ended", "rewarded", "video closed"}
                          : std::vector<std::string>{"available", "unavailable", "video opened", "video started",
                                                     "video ended", "video closed", "rewarded"};
        EXPECT_EQ(events, expected);
        seconds(1.1);
        EXPECT_TRUE(AdNetwork::IsRewardedVideoAvailable()) << "the next video loads after the close";
    }
}

TEST_F(AdNetworkTest, AVideoWithoutAnAdvertFailsAtOnceAndASecondShowFindsItBusy) {
    AdNetwork::Init("key", AdUnit::RewardedVideo);
    AdNetwork::Init("key", AdUnit::Interstitial);
    // Shown right after the start, before a video could load, so it fails with 520. The reason is
    // the missing video and not a unit that was never started.
    AdNetwork::ShowRewardedVideo();
    frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"video show failed 520"}));
    AdNetwork::LoadInterstitial();
    seconds(1.1);
    // By now both adverts are loaded and the video is shown first. The interstitial therefore
    // fails with 510, for a screen already taken, and not with the 509 of a missing advert.
    AdNetwork::ShowRewardedVideo();
    AdNetwork::ShowInterstitial();
    frames(1);
    EXPECT_TRUE(has("show failed 510")) << "one full-screen advert at a time";
}

// ---- banners -------------------------------------------------------------------------------

TEST_F(AdNetworkTest, ABannerShowsAtTheAdaptiveHeightAndTakesOnlyTheTapsOnIt) {
    AdNetwork::Init("key", AdUnit::Banner);
    // The height of 100 asked for is not the one used: the strip below is 90 high, worked out from
    // the screen.
    AdNetwork::LoadBanner({350, 100, "CUSTOM"}, sdk::ads::BannerPosition::Bottom);
    seconds(0.4);
    ASSERT_TRUE(has("banner loaded"));
    // 160 dpi headless on a 1920-pixel screen: 90 units, 90 pixels (one unit a pixel).
    EXPECT_EQ(AdNetwork::BannerHeight_px(), 90);
    const engine::Rect strip = sdk::ads::AdOverlay::bannerRect();
    // y counts downwards, so the strip runs from 1830 to 1920. The press at 1900 below is inside
    // it and the one at 900 is well outside.
    EXPECT_EQ(strip.y, 1920 - 90);
    EXPECT_EQ(strip.height, 90);
    EXPECT_FALSE(engine::Engine::paused()) << "a banner does not hold the game";

    feed = [] {
        engine::Input::move({540, 1900});
        engine::Input::press(engine::PointerSource::Mouse);
    };
    frames(1);
    EXPECT_FALSE(engine::Input::pointerDown()) << "a press on the banner is the banner's";
    feed = [] { engine::Input::release(engine::PointerSource::Mouse); };
    // The release lands in the first frame; the second leaves room for the click to be reported.
    frames(2);
    EXPECT_TRUE(has("banner clicked"));
    feed = [] {
        engine::Input::move({540, 900});
        engine::Input::press(engine::PointerSource::Mouse);
    };
    frames(1);
    EXPECT_TRUE(engine::Input::pointerDown()) << "a press elsewhere is the game's";

    AdNetwork::HideBanner();
    // No frame is stepped in between, so hiding must take effect at once.
    EXPECT_FALSE(sdk::ads::AdOverlay::bannerShown());
}

TEST_F(AdNetworkTest, ABannerOfAUnitNotStartedFails) {
    // Init is left out here, so the load answers with 508, the code an interstitial load also
    // gives when its unit was not started.
    AdNetwork::LoadBanner({350, 100, "CUSTOM"}, sdk::ads::BannerPosition::Top);
    seconds(0.5);
    EXPECT_EQ(events, (std::vector<std::string>{"banner failed 508"}));
    EXPECT_FALSE(sdk::ads::AdOverlay::bannerShown());
}

// ---- the frame queue ----------------------------------------------------------------------

TEST_F(AdNetworkTest, TheFrameQueueKeepsTheOrderOfCallsDueTogether) {
    sdk::FrameQueue q;
    q.install();
    std::vector<int> order;
    // Scheduled first but due last, so the order has to follow the due time before the order of
    // the calls.
    q.schedule(0.1, [&] { order.push_back(3); });
    for (int i = 0; i < 3; ++i) q.schedule(0, [&, i] {
        order.push_back(i);
        // Schedules from inside a running call. The new call is due at once and runs in the same
        // frame, after the ones already waiting, which puts 10 straight after 2.
        if (i == 2) q.schedule(0, [&] { order.push_back(10); });
    });
    frames(1);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 10}));
    // With the frame above this makes 7 frames, just past the 6 that 0.1 s takes.
    frames(6);
    EXPECT_EQ(order.back(), 3);
    // The queue and the list it writes to are locals, so the queue is taken off the frame clock
    // before they go.
    q.uninstall();
}

}  // namespace

// Every advert text fits its box: a short title whole, a long one shrunk to no less than 70 %,
// then on two lines (the interstitial's card once let "In the Hall of the Mountain King" run
// past both edges).
TEST(AdOverlayText, AdvertTextsFitTheirBoxes) {
    engine::Font* font = engine::Fonts::get(engine::Fonts::kDefaultBoldPath, 84);
    ASSERT_TRUE(font);
    // The width is in the same units that measure() returns, so a measured line times its scale
    // can be compared with it directly.
    const float box = 840;
    const auto whole = sdk::ads::AdOverlay::fitText(font, "Greensleeves", box);
    EXPECT_EQ(whole.scale, 1);
    // An empty second part means the text stays on one line.
    EXPECT_TRUE(whole.second.empty());
    const auto king = sdk::ads::AdOverlay::fitText(font, "In the Hall of the Mountain King", box);
    // Two lines mean that even the smallest scale was not enough for one: at 70 % a single line
    // may measure at most 840 / 0.7 = 1200.
    EXPECT_FALSE(king.second.empty()) << "two lines";
    EXPECT_GE(king.scale, sdk::ads::AdOverlay::kMinTextScale);
    // Both lines share one scale and each has to fit by itself; the half unit allows for rounding.
    EXPECT_LE(font->measure(king.first).x * king.scale, box + 0.5f);
    EXPECT_LE(font->measure(king.second).x * king.scale, box + 0.5f);
    // The split falls at a space and drops just that space, so joining the two parts with one
    // gives the title back whole.
    EXPECT_EQ(king.first + " " + king.second, "In the Hall of the Mountain King");
}
