// Banner placement: the banner's height from the display's density, the showing positions
// pushed away from the banner's edge, the sets a position is looked up in, the elements that
// follow them, and a banner asked for through the orchestration moving them out of its way
// and back.
#include <gtest/gtest.h>

#include "ads/BannerViewController.h"
#include "sdk/ads/AdOverlay.h"
#include "tests/ads/ads_fixture.h"
#include "ui/ScreenAnchor.h"

namespace ads_test {
namespace {

// Builds a small banner layout under one controller object and checks where its positions, and the
// elements that follow them by id, end up. The layout tests fill the controller's show and hide
// lists first and then run a frame, in which the controller starts and works out the offsets from
// the display density. After that a banner reaches the elements either through calls and switches
// on the controller itself, or through helper, the ad network and the overlay. The density
// override is shared by all tests, so TearDown has to take it off.
class BannerTest : public AdsTest {
protected:
    void TearDown() override {
        BannerViewController::SetDensityForTests(std::nullopt);
        AdsTest::TearDown();
    }

    // Gets its parent from controllerObject(), so the first call also creates the controller and
    // sets the controller field. The entry holds handles to the new object and its anchor, which
    // lets a test reach both later through its own copy.
    BannerPosition position(const std::string& name, const std::string& id) {
        engine::GameObject* o = engine::GameObject::create(name, &controllerObject());
        return {id, engine::Handle<engine::GameObject>(o), engine::Handle<ui::ScreenAnchor>(o->addComponent<ui::ScreenAnchor>())};
    }
    // Creates the object on first use and then returns the same one, so positions share one
    // controller. The controller field is null until this has run, directly or through position()
    // or build().
    engine::GameObject& controllerObject() {
        if (!_controllerObject) {
            _controllerObject = engine::GameObject::create("BannerViewController");
            controller = _controllerObject->addComponent<BannerViewController>();
        }
        return *_controllerObject;
    }
    // A controller with a showing and a hidden position for each id, started.
    BannerViewController& build(BannerViewController::Position side, std::initializer_list<const char*> ids) {
        // Called for its side effect: the next line writes through controller, which this sets.
        controllerObject();
        controller->position = side;
        for (const char* id : ids) {
            controller->l_bannerPosition_show.push_back(position(std::string("Show ") + id, id));
            controller->l_bannerPosition_hide.push_back(position(std::string("Hide ") + id, id));
        }
        // The lists must be filled before this frame, because the controller starts in it and
        // shifts the showing anchors it finds there.
        frames(1);
        return *controller;
    }
    static ui::ScreenAnchor* anchorOf(engine::GameObject* o) { return o ? o->getComponent<ui::ScreenAnchor>() : nullptr; }

    // Not cleared when AdsTest::TearDown resets the world, so a test that calls TearDown itself
    // must null it, or controllerObject() would hand out the old object.
    engine::GameObject* _controllerObject = nullptr;
    BannerViewController* controller = nullptr;
};

TEST_F(BannerTest, TheHeightFollowsTheDensityAndTheScreen) {
    const struct {
        int dpi, screen_px, height_px;
    } cases[] = {
        {480, 2160, 150},  // 480 × 720 / 160 = 2160: 50 units
        {480, 2161, 270},  // a hair higher: 90 units
        {160, 1920, 90},   // the headless screen
        {480, 1200, 96},   // 480 × 400 / 160 = 1200: 32 units
        {96, 960, 54},     // a desktop window
    };
    // Height in units depends on the screen in units of 1/160 inch, then goes back to pixels. The
    // last case: 960 × 160 / 96 = 1600 units, above 720, so 90 units, and 90 × 96 / 160 = 54
    // pixels.
    for (const auto& c : cases)
        EXPECT_EQ(BannerViewController::BannerHeightFor(c.dpi, c.screen_px), c.height_px) << c.dpi << " dpi, " << c.screen_px;
    EXPECT_EQ(BannerViewController::BannerHeight_Native(), 90) << "headless: 160 dpi on 1920 pixels";
}

TEST_F(BannerTest, ShowingPositionsOnTheBannersSideMoveAwayFromIt) {
    struct Case {
        BannerViewController::Position side;
        std::optional<int> dpi;
        engine::Vec2 bottomPixels, bottomRelative, topPixels, topRelative;
    };
    // The sign follows the edge: +90 lifts a position off a bottom banner, -90 lowers one from a
    // top banner. With a density of 0 there is no pixel height to use, and the shift is a relative
    // 0.095 instead.
    const Case cases[] = {
        {BannerViewController::Position::Bottom, 160, {0, 90}, {0, 0}, {0, 0}, {0, 0}},
        {BannerViewController::Position::Top, 160, {0, 0}, {0, 0}, {0, -90}, {0, 0}},
        {BannerViewController::Position::Bottom, 0, {0, 0}, {0, 0.095f}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        // Each case needs a controller that has not started yet, so the world is torn down and set
        // up again. The last SetUp is matched by the TearDown the test framework runs.
        TearDown();
        SetUp();
        _controllerObject = nullptr;
        // Has to follow TearDown, which removes the override, and precede build(), whose frame
        // uses it.
        BannerViewController::SetDensityForTests(c.dpi);
        // The two positions differ only in name and id, so it is these that tie B_foot to the
        // bottom edge and T_head to the top.
        BannerViewController& b = build(c.side, {"B_foot", "T_head"});
        ui::ScreenAnchor* foot = b.l_bannerPosition_show[0].anchor.get();
        ui::ScreenAnchor* head = b.l_bannerPosition_show[1].anchor.get();
        EXPECT_EQ(foot->pixelOffset(), c.bottomPixels);
        EXPECT_EQ(foot->relativeOffset(), c.bottomRelative);
        EXPECT_EQ(head->pixelOffset(), c.topPixels);
        EXPECT_EQ(head->relativeOffset(), c.topRelative);
        EXPECT_EQ(b.l_bannerPosition_hide[0].anchor->pixelOffset(), (engine::Vec2{0, 0})) << "hidden: as in the scene";
    }
}

TEST_F(BannerTest, ADensityThatCannotBeReadLeavesTheSceneOffsets) {
    // An override holding no value, meaning a density that cannot be read; the std::nullopt in
    // TearDown removes the override instead.
    BannerViewController::SetDensityForTests(std::optional<int>());
    controllerObject();
    BannerPosition foot = position("Show B_foot", "B_foot");
    // A non-zero offset set before the controller starts, so that both a reset to 0 and an added
    // banner height would show.
    foot.anchor->setPixelOffset({0, 33});
    controller->l_bannerPosition_show.push_back(foot);
    engine::LogCapture log;
    frames(1);
    EXPECT_EQ(foot.anchor->pixelOffset(), (engine::Vec2{0, 33}));
    EXPECT_TRUE(log.contains("BannerViewController: no display density"));
}

TEST_F(BannerTest, PositionsAreLookedUpInTheSetThatApplies) {
    controllerObject();
    BannerPosition first = position("first", "B_x"), second = position("second", "B_x");
    BannerPosition hidden = position("hidden", "B_x"), onlyHidden = position("only hidden", "B_y");
    BannerPosition notch = position("notch", "B_x");
    // B_x is in all three sets, each time with another object, so the object returned tells which
    // set was used. B_y is only in the hidden set, to reach the fallback.
    controller->l_bannerPosition_show = {first, second};
    controller->l_bannerPosition_hide = {hidden, onlyHidden};
    controller->l_bannerPosition_hide_ipx = {notch};
    frames(1);
    EXPECT_EQ(controller->GetbannerPosition("B_x"), hidden.go.get());
    EXPECT_EQ(controller->GetbannerPosition("B_x", true), notch.go.get());
    EXPECT_EQ(controller->GetbannerPosition("B_y", true), onlyHidden.go.get()) << "not in the notch map: the hidden one";
    EXPECT_EQ(controller->GetbannerPosition("B_z", true), nullptr);
    controller->ShowBanner();
    EXPECT_EQ(controller->GetbannerPosition("B_x"), hidden.go.get()) << "meant to show, but not loaded";
    controller->_OnBannerLoaded();
    EXPECT_EQ(controller->GetbannerPosition("B_x"), first.go.get()) << "the first of a repeated id";
}

TEST_F(BannerTest, TheInspectorSwitchMovesEveryElementWithinTheFrame) {
    build(BannerViewController::Position::Bottom, {"B_foot"});
    engine::GameObject* element = engine::GameObject::create("Foot");
    auto* follow = element->addComponent<BannerUpdate>();
    follow->id = "B_foot";
    engine::GameObject* lost = engine::GameObject::create("Lost");
    lost->addComponent<BannerUpdate>()->id = "B_none";
    // Away from the origin, so that a move to a default position would be noticed.
    lost->transform().setPosition({5, 5, 0});
    engine::LogCapture log;
    frames(1);
    EXPECT_EQ(element->transform().position().y, 0);
    EXPECT_TRUE(log.contains("B_none null"));
    EXPECT_EQ(lost->transform().position().x, 5) << "an id nobody holds stays where it is";
    controller->d_show = true;
    frames(1);
    EXPECT_EQ(element->transform().position().y, 90);
    // d_show is not cleared by the test first, so the 0 below also shows that an earlier d_show
    // does not keep the element up.
    controller->d_hide = true;
    frames(1);
    EXPECT_EQ(element->transform().position().y, 0);
}

TEST_F(BannerTest, ABannerAskedForMovesTheElementsOutOfItsWayAndBack) {
    sdk::ads::AdNetwork::Configure({});
    build(BannerViewController::Position::Bottom, {"B_foot"});
    engine::GameObject* element = engine::GameObject::create("Foot");
    element->addComponent<BannerUpdate>()->id = "B_foot";
    helper->Initialize("app-key", tracker);  // the network adapter
    frames(1);
    helper->ShowBannerAds();
    // Checked before any frame runs: the request reaches the controller within the call, while the
    // elements wait for the load.
    EXPECT_TRUE(controller->isShowing());
    // 0.2 seconds are 12 frames (0.2 × 60 + 0.5, cut to a whole number). The banner is still
    // loading after 12 and shown after 24.
    seconds(0.2);
    EXPECT_EQ(element->transform().position().y, 0) << "not before the banner has loaded";
    seconds(0.2);
    ASSERT_TRUE(sdk::ads::AdOverlay::bannerShown());
    EXPECT_EQ(element->transform().position().y, 90) << "the banner's height";
    EXPECT_EQ(sdk::ads::AdOverlay::bannerRect().height, 90) << "the strip is as high as the layout leaves room for";
    helper->HideBannerAds();
    frames(1);
    EXPECT_FALSE(sdk::ads::AdOverlay::bannerShown());
    EXPECT_EQ(element->transform().position().y, 0);
}

// A banner asked for at start-up, before the scene with the layout: the layout that starts
// later takes the elements out of its way at once.
TEST_F(BannerTest, ALayoutMadeAfterTheBannerWasAskedForAppliesIt) {
    sdk::ads::AdNetwork::Configure({});
    helper->Initialize("app-key", tracker);
    frames(1);
    helper->ShowBannerAds();
    // 30 frames, more than the 24 in which the banner loads in the test above, so both the request
    // and the load are over before a controller exists.
    seconds(0.5);
    ASSERT_TRUE(sdk::ads::AdOverlay::bannerShown());
    build(BannerViewController::Position::Bottom, {"B_foot"});
    engine::GameObject* element = engine::GameObject::create("Foot");
    element->addComponent<BannerUpdate>()->id = "B_foot";
    frames(1);
    // Nothing here tells the controller about the banner after it is made; it has to pick up both
    // states when it starts.
    EXPECT_TRUE(controller->isShowing() && controller->isLoaded());
    EXPECT_EQ(element->transform().position().y, 90);
}

TEST_F(BannerTest, ASecondControllerDestroysItself) {
    build(BannerViewController::Position::Bottom, {"B_foot"});
    BannerViewController* first = controller;
    engine::GameObject* other = engine::GameObject::create("Another");
    other->addComponent<BannerViewController>();
    // Opened after the component is added, so the message must come from the frames, when the
    // second controller starts.
    engine::LogCapture log;
    frames(2);
    EXPECT_TRUE(log.contains("More than 1 BannerViewController. Delete. Return."));
    EXPECT_EQ(BannerViewController::GetInstance(), first);
    // Looked up by name, because other may no longer be used once the object is destroyed.
    EXPECT_FALSE(engine::GameObject::find("Another")) << "its object is gone";
}

}  // namespace
}  // namespace ads_test
