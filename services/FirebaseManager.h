// The wrapper of the cloud services SDK: the dependency check, the analytics switch, push
// messaging, the remote configuration, and cloud analytics events with typed parameters.
//
// The SDK completes its work on its own thread. What the completions do there is limited to
// the SDK itself, log lines and a few flags read with atomic loads; everything that reaches
// the game (the two class-level events) is queued through DoOnMainThread and so raised on
// the main thread. The completions hold the wrapper's shared state, never the behaviour, so
// a completion arriving after the behaviour is gone does no harm.
//
// A behaviour kept across scene loads (the boot scene makes it once per run).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "sdk/analytics/Params.h"
#include "sdk/cloud/CloudAnalytics.h"
#include "sdk/cloud/CloudApp.h"
#include "sdk/cloud/RemoteConfig.h"
#include "utils/Singleton.h"

namespace Quillon::Utils {

class FirebaseManager : public ::Singleton<FirebaseManager> {
public:
    // Scene values.
    bool enableFirebaseCloudMessage = false;
    bool enableFirebaseRemoteConfig = false;
    bool enableFirebaseAnalytic = false;
    double remoteConfigFetchTimeExpire = 0;  // hours
    std::string topic = "TestTopic";

    // Raised on the main thread: after a successful dependency check, and when a fetch of the
    // remote configuration has finished (true unless it was cancelled or failed).
    static inline engine::Event<bool> onCheckFirebaseDependencyFinish;
    static inline engine::Event<bool> onRemoteConfigFetchComplete;

    FirebaseManager();

    // Starts the dependency check.
    void Init();
    bool IsFirebaseAnalyticInitSuccess() const { return _cloud->analyticsOn.load(); }
    sdk::cloud::DependencyStatus dependencyStatus() const { return _cloud->status.load(); }

    void LogEvent(std::string_view name);
    void LogEvent(std::string_view name, const std::vector<sdk::cloud::Parameter>& parameters);
    // None or an empty map logs the event without parameters.
    void LogEvent(std::string_view name, const sdk::analytics::Params* parameters);

    static std::string ValidateFirebaseName(std::string_view name);

    int GetIntValueRemoteConfig(std::string_view name) const;
    float GetFloatValueRemoteConfig(std::string_view name) const;
    std::string GetStringValueRemoteConfig(std::string_view name) const;
    bool GetBoolValueRemoteConfig(std::string_view name) const;

    // isTest is not used.
    void FetchRemoteDataData(bool isTest = false);

    // The remote configuration's source when the build settings name none.
    static constexpr const char* kDefaultRemoteConfig = "BuildGame/RemoteConfig.json";

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    // What the SDK's thread may touch.
    struct CloudState {
        std::atomic<bool> analyticsOn{false};
        std::atomic<sdk::cloud::DependencyStatus> status{sdk::cloud::DependencyStatus::UnavailableOther};
        // Copied from the scene values when Init runs.
        bool enableAnalytic = false;
        bool enableMessaging = false;
        bool enableRemoteConfig = false;
        double fetchExpiry_hours = 0;
        std::string topic;
    };

    static void onDependencies(const std::shared_ptr<CloudState>& cloud, sdk::cloud::DependencyStatus status);
    static void startFetch(const std::shared_ptr<CloudState>& cloud);
    static void fetchFinished(sdk::cloud::TaskStatus status);
    void stopListening();

    std::shared_ptr<CloudState> _cloud = std::make_shared<CloudState>();
    std::vector<sdk::cloud::Parameter> _parameters;  // reused for every event
    int _messageListener = 0;
    int _tokenListener = 0;
};

}  // namespace Quillon::Utils
