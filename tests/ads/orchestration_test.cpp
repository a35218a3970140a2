// The advert orchestration (AdHelper) over a scripted provider: both flows with their
// time-outs, the interstitial fallback and its grant, the one grant per rewarded request
// whatever the network reports, the retries, the empty provider lists, and what reaches the
// analytics files and the counters.
#include <gtest/gtest.h>

#include "tests/ads/ads_fixture.h"

namespace ads_test {
namespace {

using Quillon::Utils::ClickShowAdsType;
using Quillon::Utils::RewardType;

// A rewarded request whose watched and failed callbacks are counted.
struct Request {
    int granted = 0;
    int failed = 0;
    // The callbacks capture this object's address, so a Request has to stay in scope for as long
    // as its advert can still be answered.
    void ask(AdHelper& helper) {
        helper.ShowRewardVideo(RewardType::Ruby, [this] { ++granted; }, [this] { ++failed; });
    }
};

TEST_F(AdsTest, TheVideoGrantsOnceWhicheverOrderTheNetworkReportsItsRewardAndItsClose) {
    struct Case {
        const char* name;
        bool rewardedFirst;
        int finishEvents;  // "videoads_finish": only a grant by the rewarded notification counts
    };
    for (const Case c : {Case{"rewarded, then closed", true, 1}, Case{"closed, then rewarded", false, 0}}) {
        SCOPED_TRACE(c.name);
        // One test body runs both cases, so the fixture is torn down and set up again by hand to
        // give each a fresh helper and provider.
        TearDown();
        SetUp();
        FakeProvider& p = withFake();
        // Records are counted before the request and subtracted later, so anything an earlier case
        // left in the analytics files does not matter.
        const size_t finishedBefore = analyticsRecords("videoads_finish").size();
        const size_t shownBefore = analyticsRecords("videoads_show").size();
        Request r;
        r.ask(*helper);
        p.OnRewardVideoOpened.raise();
        p.OnRewardedVideoAdStarted.raise();
        EXPECT_TRUE(helper->ShowingFullScreenAdvert());
        p.OnRewardedVideoAdEnded.raise();
        if (c.rewardedFirst) {
            p.OnRewardedVideoAdRewarded.raise();
            p.OnRewardVideoClosed.raise();
        } else {
            // In this order one grant is still expected but no videoads_finish record, so the
            // reward notification that comes after the close must add neither a second grant nor a
            // finish.
            p.OnRewardVideoClosed.raise();
            p.OnRewardedVideoAdRewarded.raise();
        }
        seconds(4);  // the time-out was stopped by the open: nothing more happens
        EXPECT_EQ(r.granted, 1);
        EXPECT_EQ(r.failed, 0);
        EXPECT_FALSE(helper->LoadingRewardVideo());
        EXPECT_FALSE(helper->ShowingFullScreenAdvert());
        EXPECT_EQ(analyticsRecords("videoads_finish").size() - finishedBefore, static_cast<size_t>(c.finishEvents));
        const auto shows = analyticsRecords("videoads_show");
        // This has to be an ASSERT: the lines below call back() on the list, which is undefined
        // when it is empty.
        ASSERT_EQ(shows.size() - shownBefore, 2u) << "opened and started";
        EXPECT_EQ(param(shows.back(), "reward"), "Ruby");
        EXPECT_EQ(param(shows.back(), "ClickType"), "RewardAds");
    }
}

TEST_F(AdsTest, CountedEventsAddToTheirUserProperty) {
    FakeProvider& p = withFake();
    Request r;
    r.ask(*helper);
    p.OnRewardVideoOpened.raise();
    p.OnRewardedVideoAdStarted.raise();
    p.OnRewardedVideoAdRewarded.raise();
    helper->ShowInterstitial(nullptr, nullptr);
    p.OnInterstitialShowSuccess.raise();
    p.OnInterstitialClosed.raise();
    // videoads_show reaches 2 because opened and started each add one for the same video. The
    // other properties get a single event each.
    for (const auto& [key, value] : std::vector<std::pair<const char*, int>>{{"videoads_click", 1},
                                                                           {"videoads_show", 2},
                                                                           {"videoads_finish", 1},
                                                                           {"fullads_click", 1},
                                                                           {"fullads_show", 1},
                                                                           {"fullads_finish", 1}})
        EXPECT_EQ(tracker->GetCachedInt(key), value) << key;
}

TEST_F(AdsTest, AVideoThatDoesNotOpenIn3SecondsFallsBackToAnInterstitialWhoseCloseGrants) {
    FakeProvider& p = withFake();
    Request r;
    r.ask(*helper);
    // 2.9 s and then 0.2 s more bracket the 3 s limit: nothing is asked at 2.9 s, and the fallback
    // has been asked by 3.1 s.
    seconds(2.9);
    EXPECT_TRUE(p.interstitialAsks.empty());
    seconds(0.2);
    ASSERT_EQ(p.interstitialAsks.size(), 1u) << "the fallback at 3 s";
    EXPECT_FALSE(helper->LoadingRewardVideo());
    // The video's time-out is recorded under fullads_request_fail with the error text, and also
    // once under videoads_fail_load.
    const auto timeOut = analyticsRecords("fullads_request_fail");
    ASSERT_EQ(timeOut.size(), 1u);
    EXPECT_EQ(param(timeOut[0], "Error"), "Time out");
    EXPECT_EQ(analyticsRecords("videoads_fail_load").size(), 1u);
    p.OnInterstitialShowSuccess.raise();
    // The click type is what tells a fallback interstitial in the analytics from one the game
    // asked for itself.
    EXPECT_EQ(param(analyticsRecords("fullads_show").at(0), "ClickType"), "NoRewardCallIntertitial");
    p.OnInterstitialClosed.raise();
    EXPECT_EQ(r.granted, 1) << "closing the fallback grants the reward";
    // 15 s is longer than the 12 s after which an interstitial that never shows is reported as
    // failed, so a time-out still running would appear here as more asks or a failure.
    seconds(15);
    EXPECT_EQ(p.interstitialAsks.size(), 1u) << "the show stopped the interstitial's time-out";
    EXPECT_EQ(r.failed, 0);
}

// The case the orchestration's flags alone would grant twice: the video opens after the
// time-out has already started the fallback interstitial.
TEST_F(AdsTest, AVideoThatOpensLateAfterTheFallbackStartedStillGrantsOnce) {
    FakeProvider& p = withFake();
    Request r;
    r.ask(*helper);
    seconds(3.1);
    // The late opening below only tests something if the fallback is already under way, so the
    // test stops here otherwise.
    ASSERT_EQ(p.interstitialAsks.size(), 1u);
    p.OnInterstitialShowSuccess.raise();
    p.OnRewardVideoOpened.raise();  // late
    p.OnRewardedVideoAdRewarded.raise();
    EXPECT_EQ(r.granted, 1);
    p.OnInterstitialClosed.raise();
    // By now the rewarded notification has granted, and both adverts still close. Either close
    // could grant in another flow, so the count is checked after the two of them.
    p.OnRewardVideoClosed.raise();
    EXPECT_EQ(r.granted, 1) << "the fallback's close grants nothing more";
    // A failure reported after the grant is not the caller's business.
    p.OnInterstitialRequestFailed.raise();
    EXPECT_EQ(r.failed, 0);
}

TEST_F(AdsTest, AShowFailureWithAReadyInterstitialGoesStraightToTheFallback) {
    FakeProvider& p = withFake();
    // The provider fails from inside the show call itself, so the whole path to the fallback runs
    // before ask() returns. That is why the asserts below need no frame in between.
    p.onShowRewardVideo = [&p] { p.OnRewardedVideoAdShowFailed.raise(); };
    engine::LogCapture log;
    Request r;
    r.ask(*helper);
    ASSERT_EQ(p.interstitialAsks.size(), 1u) << "within the request";
    EXPECT_FALSE(helper->LoadingRewardVideo());
    EXPECT_EQ(analyticsRecords("videoads_fail_load").size(), 1u);
    seconds(3.1);
    // The time-out finds the request over: it only says so.
    EXPECT_TRUE(log.contains("Ads - Loading rewarded video time out False isOpen False callback Action"));
    EXPECT_EQ(analyticsRecords("fullads_request_fail").size(), 1u);
    EXPECT_EQ(analyticsRecords("videoads_fail_load").size(), 1u);
    EXPECT_EQ(p.interstitialAsks.size(), 2u) << "the fallback's own time-out asks again at 3 s";
    // The fallback has been asked but never answered, so the caller has heard neither result yet.
    // The sum is 0 only if both counts are.
    EXPECT_EQ(r.granted + r.failed, 0);
}

TEST_F(AdsTest, OnlyTheNewestRewardedTimeOutActs) {
    FakeProvider& p = withFake();
    // The first request fails at once and, with no interstitial ready now, waits for its retry.
    p.onShowRewardVideo = [&p] { p.OnRewardedVideoAdShowFailed.raise(); };
    p.interstitialReady = false;
    Request first, second;
    engine::LogCapture log;
    first.ask(*helper);
    seconds(1);
    p.onShowRewardVideo = nullptr;  // the second one is asked and never answers
    second.ask(*helper);
    seconds(2.2);  // 3.2 s: the first time-out wakes, finds a newer one and ends
    EXPECT_EQ(log.count("Ads - Loading rewarded video time out"), 0);
    seconds(1);  // 4.2 s: the second acts
    // The word after "time out" is True here because the second request was still waiting. It is
    // False in the test above, where the request was already over. Asked at 1 s, the second is due
    // at 4 s, inside the 3.2 s to 4.2 s step.
    EXPECT_EQ(log.count("Ads - Loading rewarded video time out True"), 1);
}

TEST_F(AdsTest, ASecondVideoRequestWhileOneIsInProgressIsDropped) {
    FakeProvider& p = withFake();
    Request first, second;
    first.ask(*helper);
    second.ask(*helper);
    EXPECT_EQ(p.rewardAsks.size(), 1u);
    // Entering is recorded for both requests, even though only the first reaches the provider.
    EXPECT_EQ(analyticsRecords("videoads_enter").size(), 2u);
    p.OnRewardVideoOpened.raise();
    p.OnRewardedVideoAdRewarded.raise();
    EXPECT_EQ(first.granted, 1);
    EXPECT_EQ(second.granted, 0);
}

TEST_F(AdsTest, AnInterstitialThatNeverShowsIsAskedFiveTimesAndFailsAt12Seconds) {
    FakeProvider& p = withFake();
    int failed = 0;
    const double start = now();
    helper->ShowInterstitial(nullptr, [&] { ++failed; });
    // 11.9 s and 12.1 s bracket the failure at 12 s.
    seconds(11.9);
    EXPECT_EQ(failed, 0);
    seconds(0.2);
    EXPECT_EQ(failed, 1);
    ASSERT_EQ(p.interstitialAsks.size(), 5u);
    // The asks are expected at 0, 3, 6, 9 and 12 s after the start. The tiny tolerance means that
    // each must fall on its exact frame, with no drift adding up from one wait to the next.
    for (size_t i = 0; i < p.interstitialAsks.size(); ++i)
        EXPECT_NEAR(p.interstitialAsks[i] - start, 3.0 * static_cast<double>(i), 1e-6) << "ask " << i << " on its frame";
    const auto fails = analyticsRecords("fullads_fail_load");
    ASSERT_EQ(fails.size(), 1u);
    // The record holds milliseconds since the headless clock's epoch, so the epoch is taken off
    // before comparing with now(). With a start at 0.5 s, a record at epoch + 12500 gives 12.5 -
    // 0.5 = 12. The tolerance is half a millisecond, as the stamp is a whole number of them.
    EXPECT_NEAR((fails[0].value("time_ms", int64_t{0}) - engine::SystemClock::kHeadlessEpoch_ms) / 1000.0 - start, 12,
                0.0005) << "with the fifth ask";
    // Two more 3 s steps pass, enough to show a sixth ask or a second failure.
    seconds(6);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(p.interstitialAsks.size(), 5u);
    // The five asks belong to one request, so they count as one click.
    EXPECT_EQ(tracker->GetCachedInt("fullads_click"), 1);
    // The interstitial events went to the engine's analytics, never to the install attribution.
    EXPECT_TRUE(records("attribution").empty());
}

TEST_F(AdsTest, WithNoProviderBothRequestsSayItAndInvokeNothing) {
    // The flags are lowered before the provider starts, so it enters neither list. Lowering them
    // after withFake returns, as the retry test does, leaves it listed but not ready.
    withFake([](FakeProvider& f) { f.interstitialReady = f.rewardReady = false; });
    EXPECT_EQ(helper->InterstitialProviderCount(), 0);
    EXPECT_FALSE(helper->RewardVideoAvailable());
    engine::LogCapture log;
    // One counter serves all four callbacks, so 0 at the end rules out each of them.
    int calls = 0;
    helper->ShowInterstitial([&] { ++calls; }, [&] { ++calls; });
    helper->ShowRewardVideo(RewardType::Ruby, [&] { ++calls; }, [&] { ++calls; });
    seconds(20);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(log.lines("Ads - ").front(), "Ads - Trigger interstitial");
    EXPECT_TRUE(log.contains("Ads - There is no interstitial provider"));
    EXPECT_TRUE(log.contains("Ads - There is no rewarded video provider"));
    // The whole event list is compared: both requests are recorded as entered, and no click, show
    // or failure follows.
    EXPECT_EQ(analyticsEvents(), (std::vector<std::string>{"fullads_enter", "videoads_enter"}));
    EXPECT_FALSE(helper->LoadingRewardVideo());
}

TEST_F(AdsTest, BeforeItsProvidersHaveStartedNothingIsAvailable) {
    AdHelper::SetProviderMaker("IronSource", [] {
        // Only the start-up differs from FakeProvider: OnInitialized is raised after 1 s, and
        // until then the provider must not be counted.
        struct Slow : FakeProvider {
            engine::Routine Initialize(std::string, Quillon::Utils::UserPropertiesTracker*) override {
                co_await engine::waitSeconds(1);
                OnInitialized.raise();
            }
        };
        return std::unique_ptr<AdsProvider>(std::make_unique<Slow>());
    });
    helper->Initialize("key", tracker);
    EXPECT_FALSE(helper->RewardVideoAvailable());
    EXPECT_EQ(helper->RewardVideoProviderCount(), 0);
    seconds(1.1);
    EXPECT_TRUE(helper->RewardVideoAvailable());
    helper->Initialize("key", tracker);  // once
    EXPECT_EQ(helper->RewardVideoProviderCount(), 1);
}

// An interstitial of the game's own (its preload) failing while a video is asked for must not
// strand the video request: its time-out still falls back.
TEST_F(AdsTest, AnUnrelatedInterstitialFailureLeavesAVideoRequestsTimeOutRunning) {
    FakeProvider& p = withFake();
    Request r;
    r.ask(*helper);
    seconds(1);
    p.OnInterstitialRequestFailed.raise();
    seconds(2.2);
    EXPECT_EQ(p.interstitialAsks.size(), 1u) << "the fallback, at 3 s";
    EXPECT_FALSE(helper->LoadingRewardVideo()) << "a later request can ask again";
    Request next;
    next.ask(*helper);
    // A request left marked as loading would have this one dropped, as in the test of two requests
    // at once, and the provider would still have a single ask.
    EXPECT_EQ(p.rewardAsks.size(), 2u);
}

TEST_F(AdsTest, WithNothingReadyTheVideoIsAskedAgain10SecondsLater) {
    FakeProvider& p = withFake();
    p.onShowRewardVideo = [&p] { p.OnRewardedVideoAdShowFailed.raise(); };
    p.interstitialReady = false;  // listed, but not ready now
    engine::LogCapture log;
    Request r;
    r.ask(*helper);
    seconds(9.9);
    EXPECT_EQ(p.rewardAsks.size(), 1u);
    seconds(0.2);
    EXPECT_TRUE(log.contains("Ads - Loading rewarded video time out 20 "));
    // The second ask comes from the helper alone, since the caller asked only once.
    EXPECT_EQ(p.rewardAsks.size(), 2u);
}

TEST_F(AdsTest, BannersGoToTheFirstVideoProviderAndPausesToEveryProvider) {
    FakeProvider& p = withFake();
    int loaded = 0;
    helper->ShowBannerAds(RewardType::Ruby, Quillon::Utils::AdsBannerPosition::BOTTOM, [&] { ++loaded; });
    EXPECT_EQ(p.bannerAsks, 1);
    p.OnBannerAdLoaded.raise();
    EXPECT_EQ(analyticsRecords("bannerads_show").size(), 1u);
    EXPECT_EQ(tracker->GetCachedInt("bannerads_show"), 1);
    p.OnBannerWatched.raise();
    EXPECT_EQ(loaded, 1);
    helper->HideBannerAds();
    EXPECT_EQ(p.bannerHides, 1);
    // The pause is set on the engine and not through the helper, so this also covers the helper's
    // own listening. The provider must hear each change once, in order.
    engine::Engine::setPaused(true);
    engine::Engine::setPaused(false);
    EXPECT_EQ(p.pauses, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace ads_test
