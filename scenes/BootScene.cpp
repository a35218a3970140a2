// The boot scene. Every reload (continue, retry, home, a suggested song) comes back here, so
// what must live once per run (the app audio controller, the keeper of the saved progress,
// the service start-up and the outside services, the loader of streamed atlases, the adverts
// and the cross promotion) is made only the first time and kept across scene loads.
#include "scenes/BootScene.h"

#include "ads/AdHelper.h"
#include "ads/HouseCreativeImages.h"
#include "ads/crosspromotion/InHouseCrossPromotionHelper.h"
#include "audio/AppAudioController.h"
#include "audio/AudioController.h"
#include "audio/AudioAssets.h"
#include "devtools/GMCommandMobileConsole.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/platform/Secrets.h"
#include "progress/GameSaveKeeper.h"
#include "scenes/Scenes.h"
#include "scenes/screens/ScreenBuilders.h"
#include "services/AnalyticService.h"
#include "sdk/crosspromo/InHouseAdsPlugin.h"
#include "services/AdvertStart.h"
#include "services/AppsFlyerService.h"
#include "services/FacebookController.h"
#include "services/FirebaseManager.h"
#include "services/GameInitialManager.h"
#include "services/UserPropertiesTracker.h"
#include "scenes/screens/UiBuild.h"
#include "uikit/SceneBehaviours.h"
#include "uikit/UIAtlasLoadStreamingAssetsTexture.h"

namespace scenes {
namespace {

using namespace Quillon::Utils;

// How long a fetched remote configuration is used before the next fetch downloads again.
constexpr double kRemoteConfigFetchExpire_hours = 1.0;

// Starts the cross promotion when the boot scene first runs (nothing in the game asks it for
// adverts; developer commands and the adverts scene do).
class CrossPromotionStart : public engine::Behaviour {
protected:
    void start() override {
        if (auto* cpro = gameObject().getComponent<Quillon::CrossPromotion::InHouseCrossPromotionHelper>()) cpro->Initialize();
    }
};

engine::GameObject* survivor(const char* name) {
    engine::GameObject* object = engine::GameObject::create(name);
    engine::SceneManager::dontDestroyOnLoad(object);
    return object;
}

// The advert orchestration, started by the service start-up with the build's advert key (and,
// with --ads-banner top|bottom, a banner asked for at once: nothing in the game asks for one),
// the cross promotion with the build's secret keys, and the adverts' pictures fetched by URL
// from the build settings' folder.
void buildAdverts() {
    HouseCreativeImages::Install();
    survivor("AdHelper")->addComponent<AdHelper>();
    AdvertStart::Register([](const std::string& appKey, UserPropertiesTracker* tracker) {
        AdHelper* ads = AdHelper::Instance();
        if (!ads) return;
        ads->Initialize(appKey, tracker);
        if (const auto side = startBanner())
            ads->ShowBannerAds(RewardType::Ruby, *side == BannerSide::Top ? AdsBannerPosition::TOP : AdsBannerPosition::BOTTOM);
    });
    engine::GameObject* cpro = survivor(sdk::crosspromo::kReceiverObject);
    auto* helper = cpro->addComponent<Quillon::CrossPromotion::InHouseCrossPromotionHelper>();
    helper->androidSecretKey = engine::Secrets::get("crosspromotion_android_key");
    helper->iosSecretKey = engine::Secrets::get("crosspromotion_ios_key");
    cpro->addComponent<CrossPromotionStart>();
}

// The service start-up and the outside services it brings up. GameInitialManager starts
// them on its first frame, and shows the GM console when the build settings (or --gm) ask.
void buildServices() {
    engine::ConstructionScope scope;
    // The console hears the log from its creation, so it is made first (shown until the
    // start-up decides).
    engine::GameObject* console = survivor("GMCommandMobileConsole");
    console->addComponent<Brantle::GMConsole::GMCommandMobileConsole>()->render = true;
    engine::GameObject* start = survivor("GameInitialManager");
    auto* manager = start->addComponent<GameInitialManager>();
    manager->gmCommand.reset(console);
    manager->settingJson = TextAsset::Load("BuildGame/BuildSetting.json");
    auto* cloud = start->addComponent<FirebaseManager>();
    cloud->enableFirebaseCloudMessage = true;
    cloud->enableFirebaseRemoteConfig = true;
    cloud->enableFirebaseAnalytic = true;
    cloud->remoteConfigFetchTimeExpire = kRemoteConfigFetchExpire_hours;

    engine::GameObject* analytics = survivor("AnalyticService");
    analytics->addComponent<AnalyticService>();
    analytics->addComponent<UserPropertiesTracker>();
    analytics->addComponent<AppsFlyerService>();

    survivor("FacebookController")->addComponent<FacebookController>();
    // Receives the attribution service's conversion data (nothing reads them).
    survivor(AppsFlyerService::kConversionReceiver);

    buildAdverts();
}

// Streams the screens' large atlas while the boot curtain shows, and releases it at quit.
class AtlasPreload : public engine::Behaviour {
protected:
    void start() override {
        if (auto* loader = gameObject().getComponent<UIAtlasLoadStreamingAssetsTexture>())
            loader->startRoutine(loader->PreloadImportantUIAtlas());
    }
};

void buildAtlasLoader() {
    engine::GameObject* o = engine::GameObject::create("UI atlas loader");
    o->addComponent<DontDestoryObj>();
    auto* loader = o->addComponent<UIAtlasLoadStreamingAssetsTexture>();
    loader->l_preloadAtlas.push_back(screens::build::atlas());
    o->addComponent<AtlasPreload>();
}

}  // namespace

void buildBootScene(engine::Scene&) {
    if (!AppAudioController::Instance()) {
        // The player's music and effects levels hold from the first sound on.
        AudioController::ApplyLevels();
        AudioAssets::createAppAudioController();
    }
    GameSaveKeeper::ensure();
    if (!GameInitialManager::Live()) buildServices();
    if (!UIAtlasLoadStreamingAssetsTexture::Instance()) buildAtlasLoader();
    screens::buildBootScreen(kMainScene);
}

}  // namespace scenes
