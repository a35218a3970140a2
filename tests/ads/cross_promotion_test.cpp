// The in-house cross promotion: the activation text the plug-in takes, its start once the
// advertising id has arrived, the plug-in's messages turned into completion callbacks (each
// callback once), and the cases where it stays inactive.
#include <gtest/gtest.h>

#include "ads/crosspromotion/InHouseCrossPromotionAndroid.h"
#include "ads/crosspromotion/InHouseCrossPromotionHelper.h"
#include "sdk/ads/AdOverlay.h"
#include "sdk/net/HostAddress.h"
#include "tests/ads/ads_fixture.h"

namespace ads_test {
namespace {

using Quillon::CrossPromotion::InHouseCrossPromotionHelper;

// Drives the cross-promotion helper from Initialize to the completion callbacks, with a fixed
// local address and a headless viewer. Initialize and the frames after it activate the plug-in,
// whose text messages come back to the helper by object and method name and are turned into init
// and closed events. Tests either let a shown advert run and produce those messages, or feed them
// in through LogEvent or the message path. The address and the secret key must be in place before
// started().
class CrossPromotionTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        sdk::net::setLocalAddressForTests("192.168.7.21");
        // The object must carry the receiver's name, since messages are sent to it by that name.
        engine::GameObject* o = engine::GameObject::create(sdk::crosspromo::kReceiverObject);
        cpro = o->addComponent<InHouseCrossPromotionHelper>();
        cpro->androidSecretKey = "secret-android";
        frames(1);
    }
    void TearDown() override {
        sdk::net::setLocalAddressForTests(std::nullopt);
        AdsTest::TearDown();
    }
    // Initialize alone is not enough: the advertising id arrives later, and the 60 frames give it
    // time to come in and the plug-in time to start.
    void started() {
        cpro->Initialize();
        seconds(1);
    }

    InHouseCrossPromotionHelper* cpro = nullptr;
};

TEST_F(CrossPromotionTest, TheActivationTextHasTwelveFieldsEndingWithTheAddress) {
    engine::LogCapture log;
    started();
    const std::string& text = sdk::crosspromo::activationText();
    ASSERT_FALSE(text.empty()) << "the plug-in was activated";
    const size_t address = text.find("192.168.7.21");
    ASSERT_NE(address, std::string::npos);
    // Eleven separators before the address make it the twelfth field, index 11.
    EXPECT_EQ(std::count(text.begin(), text.begin() + static_cast<long>(address), ';'), 11);
    EXPECT_EQ(text.substr(address), "192.168.7.21;;;");
    std::vector<std::string> fields;
    // Stores only fields closed by a semicolon, which loses nothing here because the text ends
    // with one. The three semicolons after the address close it and two empty fields, giving 14
    // entries.
    for (size_t from = 0, at; (at = text.find(';', from)) != std::string::npos; from = at + 1)
        fields.push_back(text.substr(from, at - from));
    ASSERT_GE(fields.size(), 12u);
    EXPECT_EQ(fields[0], cpro->GetAdsId());
    EXPECT_EQ(fields[4], "secret-android");
    EXPECT_EQ(fields[5], "True") << "the log switch";
    EXPECT_EQ(fields[8], "Desktop");
    // The log line leaves the secret key out.
    EXPECT_TRUE(log.contains("[CrossPromotion: ] params 2 " + cpro->GetAdsId() + ";"));
    EXPECT_FALSE(log.contains("secret-android"));
    EXPECT_TRUE(cpro->IsAdsProviderInitialized("Crosspromotion"));
}

TEST_F(CrossPromotionTest, ThePluginsMessagesCompleteEachCallbackOnce) {
    int inits = 0;
    // Set before started(), because the init messages arrive while it runs.
    cpro->OnIntertitialInitEvent = [&] { ++inits; };
    cpro->OnRewardVideoInitEvent = [&] { ++inits; };
    started();
    EXPECT_EQ(inits, 2) << "fullads_init and videoads_init";

    std::vector<bool> video;
    cpro->ShowRewardVideoAds([&](bool ok) { video.push_back(ok); });
    EXPECT_TRUE(sdk::ads::AdOverlay::isOpen());
    seconds(11);  // a headless viewer watches it to its end and closes it
    // Compares the whole list, so a second completion on close would fail as well as a wrong
    // value.
    EXPECT_EQ(video, (std::vector<bool>{true})) << "videoads_end then videoads_close: once, with true";

    std::vector<bool> full;
    cpro->ShowIntertitialAds([&](bool ok) { full.push_back(ok); });
    seconds(6);
    EXPECT_EQ(full, (std::vector<bool>{true}));
}

TEST_F(CrossPromotionTest, AnErrorMessageCompletesWithFalseAndALaterCloseFindsNothing) {
    started();
    std::vector<bool> video;
    // No advert is shown; the closed event is set by hand, and the messages below complete it
    // directly.
    cpro->OnRewardVideoClosedEvent = [&](bool ok) { video.push_back(ok); };
    engine::LogCapture log;
    // The message carries free text after videoads_error, so it has to be recognised by its
    // beginning.
    cpro->LogEvent("videoads_error: no fill for placement 3");
    cpro->LogEvent("videoads_close");
    EXPECT_EQ(video, (std::vector<bool>{false}));
    EXPECT_TRUE(log.contains("ad request failed to load: videoads_error: no fill for placement 3"));
    cpro->LogEvent("Cpro_init_fail");  // ignored
    cpro->LogEvent("bannerads_show");  // ignored
    EXPECT_EQ(video.size(), 1u);
}

TEST_F(CrossPromotionTest, ThroughTheMessagePathTheHelperHearsThePlugin) {
    started();
    std::vector<bool> full;
    cpro->OnIntertitialClosedEvent = [&](bool ok) { full.push_back(ok); };
    // Delivered during the call: no frame runs before the result is checked.
    engine::Messages::send(sdk::crosspromo::kReceiverObject, sdk::crosspromo::kReceiverMethod, "fullads_end");
    engine::Messages::send(sdk::crosspromo::kReceiverObject, sdk::crosspromo::kReceiverMethod, "fullads_close");
    EXPECT_EQ(full, (std::vector<bool>{true}));
}

TEST_F(CrossPromotionTest, WithoutAnAddressItStaysInactive) {
    // Replaces the address from SetUp before started(), since activation is what needs it.
    sdk::net::setLocalAddressForTests("");
    engine::LogCapture log;
    started();
    EXPECT_TRUE(log.contains("No network adapters with an IPv4 address in the system!"));
    EXPECT_TRUE(sdk::crosspromo::activationText().empty()) << "no activation";
    EXPECT_FALSE(cpro->IsAdsProviderInitialized("Crosspromotion")) << "no start";
}

TEST_F(CrossPromotionTest, AShowBeforeInitializeCompletesWithFalse) {
    std::vector<bool> done;
    // The callback is answered inside the call, with no frame run, so a caller is not left waiting
    // for an advert that cannot open.
    cpro->ShowRewardVideoAds([&](bool ok) { done.push_back(ok); });
    EXPECT_EQ(done, (std::vector<bool>{false}));
    EXPECT_FALSE(sdk::ads::AdOverlay::isOpen());
}

TEST_F(CrossPromotionTest, InitializeTwiceBuildsTheProvidersOnce) {
    started();
    auto* provider = cpro->GetAdsProvider("Crosspromotion");
    started();
    EXPECT_EQ(cpro->GetAdsProvider("Crosspromotion"), provider);
    int closes = 0;
    cpro->OnRewardVideoClosedEvent = [&](bool) { ++closes; };
    // Sent to the provider rather than to cpro, so the message has to pass through the helper's
    // subscription to reach the callback. videoads_end completes it by itself, without a close.
    dynamic_cast<Quillon::CrossPromotion::InHouseCrossPromotionAndroid*>(provider)->LogEvent("videoads_end");
    EXPECT_EQ(closes, 1) << "one subscription, one completion";
}

}  // namespace
}  // namespace ads_test
