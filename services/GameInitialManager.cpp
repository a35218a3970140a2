// Sections: settings, the start-up order, the remote configuration's defaults and values.
#include "services/GameInitialManager.h"

#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "sdk/analytics/EventStore.h"
#include "sdk/analytics/Params.h"
#include "sdk/cloud/RemoteConfig.h"
#include "services/AdvertStart.h"
#include "services/AppsFlyerService.h"
#include "services/DoOnMainThread.h"
#include "services/FirebaseManager.h"
#include "services/UserPropertiesTracker.h"
#include "utils/DebugLog.h"

namespace Quillon::Utils {

// ---------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------

bool GameInitialManager::IsCanShowLog() {
    const GameInitialManager* live = Live();
    // This runs without an instance and before start, so both pointers may be null. The fallback
    // of true matters after a failed load: no record exists then, and the error line in
    // serviceRoutine still gets through ShowLog.
    const InitialSettingData* settings = live ? live->InitSettingData() : nullptr;
    return settings ? settings->enable_log_analytics : true;
}

void GameInitialManager::ShowLog(std::string_view text) {
    if (IsCanShowLog()) engine::Log::warning("GameInitialManager->" + std::string(text));
}

// The request is combined with AlwaysShowGM, so ShowGM(false) hides the console only when that
// flag is off. An empty handle makes the call do nothing.
void GameInitialManager::ShowGM(bool show) {
    // --gm on the command line keeps the console shown, whatever the settings say.
    if (engine::GameObject* gm = gmCommand.get()) gm->setActive(show || AlwaysShowGM);
}

// Each failing path sets errorConfig and leaves initSettingData empty, while success leaves it
// filled. initialService relies on this pairing when it dereferences the record unchecked.
void GameInitialManager::readSettings() {
    if (!settingJson) {
        errorConfig = true;
        return;
    }
    try {
        initSettingData = InitialSettingData::FromJson(settingJson->text);
    } catch (const std::exception& e) {
        // Catching here lets start go on to the dispatcher and the dependency check even when the
        // settings text is malformed. For a wrongly typed value the message names the key and the
        // type found, not the value.
        engine::Log::error(std::string("Quillon GameInitialManager Exception:") + e.what());
        errorConfig = true;
        return;
    }
    if (!initSettingData) {
        errorConfig = true;
        return;
    }
    // The settings name the application and where analytics go beside the files.
    engine::Device::setApplication(initSettingData->android_bundle_id, initSettingData->android_build_version,
                                   initSettingData->android_product_name);
    if (!initSettingData->analytics_collector_url.empty()) {
        // The current store settings are copied and only the URL replaced, so configure gets the
        // other fields back unchanged. With an empty URL the store is not touched.
        sdk::analytics::StoreSettings store = sdk::analytics::EventStore::shared().settings();
        store.collectorUrl = initSettingData->analytics_collector_url;
        sdk::analytics::EventStore::shared().configure(store);
    }
}

// ---------------------------------------------------------------------------------------
// The start-up order
// ---------------------------------------------------------------------------------------

void GameInitialManager::awake() {
    // The first instance to wake holds the handle, and a later one does not displace it. onDestroy
    // compares before clearing for the same reason: destroying a second instance must not make
    // Live return null while the first exists.
    if (!s_live) s_live.reset(this);
}

void GameInitialManager::onEnable() {
    // Subscribing here, ahead of start, means both handlers are in place before Init can lead to
    // either event.
    _subscriptions += FirebaseManager::onRemoteConfigFetchComplete.subscribe(
        [this](bool result) { onRemoteConfigFetchComplete(result); });
    _subscriptions += FirebaseManager::onCheckFirebaseDependencyFinish.subscribe(
        [this](bool ok) { onDependencyFinish(ok); });
}

// The handlers capture this, so they must be dropped before the object goes away.
void GameInitialManager::onDisable() { _subscriptions.reset(); }

void GameInitialManager::onDestroy() {
    if (s_live.get() == this) s_live.reset();
    ::Singleton<GameInitialManager>::onDestroy();
}

void GameInitialManager::start() {
    // The settings come first because the application identity and the collector address are set
    // from them before any service starts.
    readSettings();
    // The dispatcher has to exist before Init, since the dependency check completes on another
    // thread and queues its event through it.
    DoOnMainThread::Instance()->Initial();
    FirebaseManager::Instance()->Init();
    // The service routine: a timed call, which (unlike a routine still waiting when the
    // program ends) leaves nothing behind at exit.
    invoke(&GameInitialManager::serviceRoutine, kServiceDelay_sec);
    // The console starts hidden and initialService shows it if enable_gm_tool is set. With
    // unusable settings that step is not reached, so it stays hidden unless AlwaysShowGM is on.
    if (gmCommand) ShowGM(false);
}

void GameInitialManager::serviceRoutine() {
    // start has already run readSettings to its end when this timed call fires, so the flag is
    // final here.
    if (errorConfig) {
        ShowLog("Quillon Cannot Initial any Service dueto Error setting Json, please drag BuildGame/BuildSetting.json "
                "to GameInitialManager->settingJson");
        return;
    }
    initialService();
}

void GameInitialManager::initialService() {
    ShowLog("GameInitialManager:InitialService");
    // The development log is switched before the adverts and attribution start, so their start-up
    // already runs under the configured setting.
    Development::SetActiveLog(initSettingData->enable_log_analytics);
    ShowGM(initSettingData->enable_gm_tool);
    AdvertStart::Run(initSettingData->ironsrc_android_key, UserPropertiesTracker::Instance());
    // Attribution may have no instance; the adverts have been started by then and the closing line
    // is still logged.
    if (AppsFlyerService* attribution = AppsFlyerService::Instance()) attribution->Init();
    ShowLog("Finish Initilal all third party services");
}

// ---------------------------------------------------------------------------------------
// The remote configuration's defaults and values
// ---------------------------------------------------------------------------------------

void GameInitialManager::onDependencyFinish(bool ok) {
    if (!ok) return;
    Development::Log("GameInitialManager->SetDefaultValueForRemoteConfig", engine::LogLevel::Warning);
    // The number types match the later reads: int64_t for LongValue and double for DoubleValue.
    sdk::cloud::RemoteConfig::SetDefaults({
        {"quillon_test_value", std::string("default value")},
        {"default_max_games_between_interstitial_ads", int64_t{1}},
        {"delay_in_seconds_between_interstitial_ads", 2.0},
        {"variable_not_setup_in_remote_config", std::string("not setup variable")},
    });
}

// A false result is logged but does not stop the method, so the values are printed after a failed
// or cancelled fetch too.
void GameInitialManager::onRemoteConfigFetchComplete(bool result) {
    using sdk::cloud::RemoteConfig;
    Development::Log(std::string("GameInitialManager->OnRemoteConfigFetchComplete:") + (result ? "True" : "False"),
                     engine::LogLevel::Warning);
    // The delay goes through numberText because std::to_string would print 2.0 as 2.000000, where
    // the expected line has 2.
    Development::Log("Get Remote Config ==>" + RemoteConfig::GetValue("quillon_test_value").StringValue() + "," +
                         std::to_string(RemoteConfig::GetValue("default_max_games_between_interstitial_ads").LongValue()) +
                         "," +
                         sdk::analytics::numberText(
                             RemoteConfig::GetValue("delay_in_seconds_between_interstitial_ads").DoubleValue()) +
                         "," + RemoteConfig::GetValue("variable_not_setup_in_remote_config").StringValue(),
                     engine::LogLevel::Warning);
}

}  // namespace Quillon::Utils
