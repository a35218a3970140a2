// The service start-up, a behaviour of the boot scene. When the engine enables it, it
// listens to the cloud wrapper's two events; when the engine starts it, it reads the build
// settings, makes sure the main-thread dispatcher exists, starts the cloud services'
// dependency check, and 0.1 s later starts the adverts and the attribution service (or,
// without usable settings, says so once and starts nothing). When the cloud services are
// ready it gives the remote configuration its defaults; when a fetch has finished it logs
// the values in force.
//
// Lines, in order (warning level; the first two through ShowLog, the others through the
// development log):
//     GameInitialManager->GameInitialManager:InitialService
//     GameInitialManager->Finish Initilal all third party services
//     GameInitialManager->SetDefaultValueForRemoteConfig
//     GameInitialManager->OnRemoteConfigFetchComplete:True
//     Get Remote Config ==>default value,1,2,not setup variable
//
// A behaviour kept across scene loads: the boot scene makes it once per run, so the
// start-up runs once per run.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "services/InitialSettingData.h"
#include "services/TextAsset.h"
#include "utils/Singleton.h"

namespace Quillon::Utils {

class GameInitialManager : public ::Singleton<GameInitialManager> {
public:
    // Scene values.
    std::optional<TextAsset> settingJson;      // "BuildGame/BuildSetting.json"
    engine::Handle<engine::GameObject> gmCommand;  // the GM console object; may be empty

    // The parsed settings; none before the start and when they failed to load.
    const InitialSettingData* InitSettingData() const { return initSettingData ? &*initSettingData : nullptr; }
    bool errorConfig = false;

    // enable_log_analytics of the settings; true when there are none (or no start-up yet).
    static bool IsCanShowLog();
    // "GameInitialManager->" + text on the engine log (warning) while IsCanShowLog.
    static void ShowLog(std::string_view text);
    void ShowGM(bool show);
    // --gm: the console stays shown whatever the settings say (set by the program's start).
    static inline bool AlwaysShowGM = false;

    // The start-up of this run, without making one; none before the boot scene made it.
    static GameInitialManager* Live() { return s_live.get(); }

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void onDestroy() override;

private:
    void readSettings();
    // 0.1 s after the start: the adverts and the attribution service, or the line that the
    // settings are missing.
    void serviceRoutine();
    static constexpr float kServiceDelay_sec = 0.1f;
    void initialService();
    void onDependencyFinish(bool ok);
    void onRemoteConfigFetchComplete(bool result);

    std::optional<InitialSettingData> initSettingData;
    engine::Subscriptions _subscriptions;
    static inline engine::Handle<GameInitialManager> s_live;
};

}  // namespace Quillon::Utils
