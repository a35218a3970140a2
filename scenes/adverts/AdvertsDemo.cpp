// "adverts": every kind of advert, on buttons: the ad network's interstitial, rewarded video
// and banner (asked through the advert orchestration, as the game asks), and the cross
// promotion's interstitial, video and banner. A title bar at the top and a strip at the foot
// move out of a banner's way (the banner layout), and back when it is hidden. Each outcome is
// written on the screen and to the log ("adverts: ...").
//
// Headless, the scene tours them by itself (for screenshots):
//    2 s  interstitial (loaded since 1.5 s; its close button at 7 s, closed at 7.5 s)
//    9 s  rewarded video (played to its end at 19 s, closed at 19.5 s: the reward)
//   21 s  banner at the foot (loaded at 21.3 s); 25 s hidden
//   27 s  the cross promotion's video (to its end at 37 s)
#include <string>

#include "ads/AdHelper.h"
#include "ads/HouseCreativeImages.h"
#include "ads/BannerViewController.h"
#include "ads/crosspromotion/InHouseCrossPromotionHelper.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Secrets.h"
#include "engine/render/Camera.h"
#include "scenes/adverts/Adverts.h"
#include "scenes/screens/ScreenBuilders.h"
#include "scenes/screens/UiBuild.h"
#include "sdk/crosspromo/InHouseAdsPlugin.h"
#include "services/InitialSettingData.h"
#include "services/TextAsset.h"
#include "services/UserPropertiesTracker.h"
#include "ui/Controls.h"
#include "ui/ScreenAnchor.h"

namespace scenes::adverts {
using namespace scenes::screens;
namespace {

using namespace build;
using Quillon::CrossPromotion::InHouseCrossPromotionHelper;
using Quillon::Utils::AdHelper;

// Builds a scene around one AdvertsDirector and a column of buttons that call it.
// buildAdvertsScene first sees to the shared objects the director will ask for (the properties
// tracker, the cross promotion helper, the banner controller), then builds the UI and hands the
// director its status label. When the director starts, it reads the build settings, sets up both
// advert sides and, headless, runs tour(), which calls the same methods as the buttons. Outcomes
// that arrive later come back through callbacks ending in say().
constexpr const char* kScene = "adverts";

class AdvertsDirector : public engine::Behaviour {
public:
    // Filled in by buildAdvertsScene after the buttons are made. say() tests it, so a message
    // still reaches the log when there is no label to show it.
    engine::Handle<ui::Label> status;

    void say(const std::string& what) {
        engine::Log::info("adverts: " + what);
        if (status) status->setText(what);
    }

    // The callbacks hold a plain this, so the director has to outlive the advert it asked for.
    // With no AdHelper nothing is asked and nothing is said.
    void interstitial() {
        if (AdHelper* ads = AdHelper::Instance())
            ads->ShowInterstitial([this] { say("interstitial closed"); }, [this] { say("interstitial failed"); });
    }
    // A reward type has to be named for the request, but nothing is granted here: the callback
    // only writes that the reward was earned.
    void rewarded() {
        if (AdHelper* ads = AdHelper::Instance())
            ads->ShowRewardVideo(Quillon::Utils::RewardType::Ruby, [this] { say("video watched: the reward"); },
                                 [this] { say("no video could be shown"); });
    }
    // No callback is passed for a banner, so the message records the request and not its outcome.
    // It is written even when there is no AdHelper to ask.
    void banner() {
        if (AdHelper* ads = AdHelper::Instance()) ads->ShowBannerAds();
        say("banner asked for");
    }
    void hideBanner() {
        if (AdHelper* ads = AdHelper::Instance()) ads->HideBannerAds();
        say("banner hidden");
    }
    // kind must be 0, 1 or 2: it picks the call below and also indexes the three names when the
    // answer comes. For example, house(1) asks for the video and later says "house video done" or
    // "house video failed".
    void house(int kind) {
        InHouseCrossPromotionHelper* cpro = InHouseCrossPromotionHelper::Instance();
        auto done = [this, kind](bool ok) {
            const char* names[] = {"house interstitial", "house video", "house banner"};
            say(std::string(names[kind]) + (ok ? " done" : " failed"));
        };
        if (kind == 0) cpro->ShowIntertitialAds(done);
        else if (kind == 1) cpro->ShowRewardVideoAds(done);
        else cpro->ShowRewardBannerAds(done);
    }

protected:
    void start() override {
        startAdverts();
        if (engine::Engine::headless()) startRoutine(tour());
    }

private:
    // Sets up the ad network first, then the cross promotion. Missing or unreadable settings do
    // not stop it: the error is logged if reading throws, key and pictures stay unset, and both
    // sides are still initialised.
    void startAdverts() {
        AdHelper* ads = AdHelper::Live();
        // An AdHelper that is already live is reused, so a second one is not added beside it.
        if (!ads) ads = engine::GameObject::create("AdHelper")->addComponent<AdHelper>();
        std::string key, pictures;
        if (const auto text = Quillon::Utils::TextAsset::Load("BuildGame/BuildSetting.json")) {
            try {
                if (const auto settings = Quillon::Utils::InitialSettingData::FromJson(text->text)) {
                    key = settings->ironsrc_android_key;
                    pictures = settings->ads_creatives_url;
                }
            } catch (const std::exception& e) {
                engine::Log::error(std::string("adverts: the build settings cannot be read: ") + e.what());
            }
        }
        // This scene has no start-up: the pictures' folder comes from the settings read here.
        Quillon::Utils::HouseCreativeImages::UseFolder(pictures);
        Quillon::Utils::HouseCreativeImages::Install();
        ads->Initialize(key, Quillon::Utils::UserPropertiesTracker::Instance());
        InHouseCrossPromotionHelper* cpro = InHouseCrossPromotionHelper::Instance();
        // A key already set on the component wins over the stored secret. Either way it has to be
        // in place before Initialize() runs.
        if (cpro->androidSecretKey.empty()) cpro->androidSecretKey = engine::Secrets::get("crosspromotion_android_key");
        cpro->Initialize();
        say("adverts started");
    }

    // The waits are gaps between steps, not times from the start: 2, then 2+7=9, 21, 25 and 27
    // seconds. No step waits for a callback, so each gap must be long enough for the advert before
    // it to close, and changing one gap shifts all the later steps and the timetable at the top.
    engine::Routine tour() {
        co_await engine::waitSeconds(2);
        interstitial();
        co_await engine::waitSeconds(7);
        rewarded();
        co_await engine::waitSeconds(12);
        banner();
        co_await engine::waitSeconds(4);
        hideBanner();
        co_await engine::waitSeconds(2);
        house(1);
    }
};

engine::GameObject* button(engine::GameObject* parent, const std::string& caption, float y, const char* sprite,
                           std::function<void()> onClick) {
    engine::GameObject* b = pillButton(parent, caption, sprite, caption, {700, 120}, {0, y}, 6, 46);
    // Relies on pillButton having put a ui::Button on the object it returns, as the result is not
    // tested. The callback is appended, so callbacks already there stay.
    b->getComponent<ui::Button>()->clickCallbacks.push_back(std::move(onClick));
    return b;
}

// Makes an object under the controller with its own ScreenAnchor, and returns the id with handles
// to both. The caller still has to put the result in one of the controller's lists.
BannerPosition position(engine::GameObject* controller, const std::string& name, const std::string& id) {
    engine::GameObject* o = engine::GameObject::create(name, controller);
    return {id, engine::Handle<engine::GameObject>(o), engine::Handle<ui::ScreenAnchor>(o->addComponent<ui::ScreenAnchor>())};
}

void buildAdvertsScene(engine::Scene&) {
    engine::GameObject* cameraObject = engine::GameObject::create("Main Camera");
    cameraObject->setTag("MainCamera");
    auto* camera = cameraObject->addComponent<engine::Camera>();
    camera->setOrthographicSize(10);
    camera->setBackgroundColor(colors::plum);

    // startAdverts() passes the tracker's Instance() to the ad network, so one has to exist before
    // the director starts.
    if (!engine::findObjectOfType<Quillon::Utils::UserPropertiesTracker>(true))
        engine::GameObject::create("UserPropertiesTracker")->addComponent<Quillon::Utils::UserPropertiesTracker>();
    // Looked up by the receiver's name, which the plugin defines, so the object must be created
    // under exactly that name.
    if (!engine::GameObject::find(sdk::crosspromo::kReceiverObject))
        engine::GameObject::create(sdk::crosspromo::kReceiverObject)->addComponent<InHouseCrossPromotionHelper>();

    BannerViewController* layout = nullptr;
    if (!BannerViewController::GetInstance()) {
        engine::GameObject* o = engine::GameObject::create("BannerViewController");
        layout = o->addComponent<BannerViewController>();
        // Each id goes into both lists, one entry for a showing banner and one for a hidden one.
        // The ids must match those given to the BannerUpdate components on Title and Foot below. A
        // controller that already existed is left as it is.
        for (const char* id : {"T_AdvertsTitle", "B_AdvertsFoot"}) {
            layout->l_bannerPosition_show.push_back(position(o, std::string("Show ") + id, id));
            layout->l_bannerPosition_hide.push_back(position(o, std::string("Hide ") + id, id));
        }
    }

    engine::GameObject* uiRoot = buildUiRoot("Adverts UI");
    engine::GameObject* root = node("Root", uiRoot);
    panelOn(root, depth::pages);
    auto* director = engine::GameObject::create("Adverts")->addComponent<AdvertsDirector>();

    // BannerUpdate sits on this outer node at the origin, and the ribbon keeps its own offset of
    // 820 inside it, so following the banner does not disturb the ribbon's place.
    engine::GameObject* title = node("Title", root);
    title->addComponent<BannerUpdate>()->id = "T_AdvertsTitle";
    engine::GameObject* ribbon = node("Ribbon", title, {0, 820});
    spriteOn(ribbon, "ribbon", {760, 170}, 1);
    label(ribbon, "Text", "ADVERTS", TextStyle{.size = 62, .effect = ui::Label::Effect::Outline, .effectDistance = 4},
          {0, 14}, {540, 90}, 2);

    // The lambdas copy this plain pointer, so the director must live as long as the buttons can be
    // pressed.
    auto* d = director;
    // Rows are 160 apart (560, 400, 240, 80). The house adverts start 200 lower, at -120, which
    // sets them off as a second group.
    button(root, "INTERSTITIAL", 560, "button_coral", [d] { d->interstitial(); });
    button(root, "REWARDED VIDEO", 400, "button_amber", [d] { d->rewarded(); });
    button(root, "BANNER", 240, "button_green", [d] { d->banner(); });
    button(root, "HIDE BANNER", 80, "button_cream", [d] { d->hideBanner(); });
    button(root, "HOUSE INTERSTITIAL", -120, "button_coral", [d] { d->house(0); });
    button(root, "HOUSE VIDEO", -280, "button_amber", [d] { d->house(1); });
    button(root, "HOUSE BANNER", -440, "button_green", [d] { d->house(2); });
    director->status.reset(label(root, "Status", "", TextStyle{.size = 40, .color = colors::amber}, {0, -600}, {980, 60}, 3));

    engine::GameObject* foot = node("Foot", root);
    foot->addComponent<BannerUpdate>()->id = "B_AdvertsFoot";
    engine::GameObject* strip = node("Strip", foot, {0, -880});
    spriteOn(strip, "panel_dark", {1000, 120}, 1, ui::Sprite::Type::Sliced);
    label(strip, "Text", "This strip moves out of a banner's way", TextStyle{.size = 34, .bold = false}, {0, 0}, {900, 60}, 2);
}

}  // namespace

void registerAdvertsDemo() { engine::SceneManager::registerScene(kScene, -1, buildAdvertsScene); }

}  // namespace scenes::adverts
