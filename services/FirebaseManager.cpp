// Sections: start-up and the dependency check, the remote configuration, analytics events,
// push messaging.
#include "services/FirebaseManager.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "services/DoOnMainThread.h"
#include "services/GameInitialManager.h"
#include "sdk/cloud/CloudMessaging.h"
#include "utils/DebugLog.h"

namespace Quillon::Utils {
namespace {

using sdk::cloud::DependencyStatus;
using sdk::cloud::TaskStatus;

// A relative path names a file of the packaged assets; URLs and absolute paths stay.
std::string remoteConfigSource(const InitialSettingData* settings) {
    // No settings and an empty URL both lead to the default, "BuildGame/RemoteConfig.json", which
    // has neither "://" nor a leading slash and so becomes a path in the packaged assets.
    std::string url = settings ? settings->remote_config_url : "";
    if (url.empty()) url = FirebaseManager::kDefaultRemoteConfig;
    if (url.find("://") == std::string::npos && !url.starts_with("/")) return engine::Paths::asset(url).string();
    return url;
}

}  // namespace

// Room for eight parameters up front: clearing the vector keeps its storage, so events with up to
// eight parameters do not make it grow.
FirebaseManager::FirebaseManager() { _parameters.reserve(8); }

// ---------------------------------------------------------------------------------------
// Start-up and the dependency check
// ---------------------------------------------------------------------------------------

void FirebaseManager::Init() {
    // These plain fields are read on the SDK's thread, so they are filled before the check starts.
    // Changing a scene value afterwards has no effect until Init runs again; that includes the
    // expiry FetchRemoteDataData uses, which is 0 hours before Init.
    _cloud->enableAnalytic = enableFirebaseAnalytic;
    _cloud->enableMessaging = enableFirebaseCloudMessage;
    _cloud->enableRemoteConfig = enableFirebaseRemoteConfig;
    _cloud->fetchExpiry_hours = remoteConfigFetchTimeExpire;
    _cloud->topic = topic;
    // Live() does not create a start-up object. GameInitialManager::start reads the settings
    // before it calls Init, so a configured URL is already there; the source must be set before
    // the check because its completion may start a fetch.
    const GameInitialManager* start = GameInitialManager::Live();
    sdk::cloud::RemoteConfig::SetSource(remoteConfigSource(start ? start->InitSettingData() : nullptr));
    // The completion captures this copy, not the behaviour, which keeps the state alive for as
    // long as the callback exists.
    std::shared_ptr<CloudState> cloud = _cloud;
    sdk::cloud::App::CheckAndFixDependenciesAsync(
        [cloud](DependencyStatus status) { onDependencies(cloud, status); });
}

// The cloud SDK's thread.
void FirebaseManager::onDependencies(const std::shared_ptr<CloudState>& cloud, DependencyStatus status) {
    // Stored before the test, so dependencyStatus() also reports a failed check. After a failure
    // no event is raised, so GameInitialManager sets no defaults.
    cloud->status = status;
    if (status != DependencyStatus::Available) {
        engine::Log::error(std::string("Could not resolve all Firebase dependencies: ") + sdk::cloud::nameOf(status));
        return;
    }
    engine::Log::info("Quillon InitializeFirebase");
    if (cloud->enableAnalytic) {
        sdk::cloud::Analytics::SetAnalyticsCollectionEnabled(true);
        // Set after collection is switched on, so a thread that reads true from
        // IsFirebaseAnalyticInitSuccess knows the switch has been made.
        cloud->analyticsOn = true;
    }
    if (cloud->enableMessaging) {
        sdk::cloud::Messaging::Subscribe(cloud->topic);
        Development::Log("Firebase Messaging Initialized");
    }
    if (cloud->enableRemoteConfig) {
        // Read, change one flag, write back: the other settings keep their values. This comes
        // before startFetch so that the fetch is made with them.
        sdk::cloud::ConfigSettings settings = sdk::cloud::RemoteConfig::Settings();
        settings.isDeveloperMode = true;
        sdk::cloud::RemoteConfig::SetSettings(settings);
        startFetch(cloud);
        Development::Log("RemoteConfig configured and ready!");
    }
    // The listener count is taken inside the queued action, so it too is read on the main thread
    // and covers listeners added before the action runs.
    DoOnMainThread::QueueOnMainThread([] {
        if (onCheckFirebaseDependencyFinish.listenerCount() > 0) onCheckFirebaseDependencyFinish.raise(true);
    });
}

// ---------------------------------------------------------------------------------------
// The remote configuration
// ---------------------------------------------------------------------------------------

void FirebaseManager::FetchRemoteDataData(bool) { startFetch(_cloud); }

// Static and working only on the shared state, since it is called both from the SDK's thread after
// the dependency check and from the main thread by FetchRemoteDataData.
void FirebaseManager::startFetch(const std::shared_ptr<CloudState>& cloud) {
    Development::Log("RemoteConfig Fetching data...");
    sdk::cloud::RemoteConfig::FetchAsync(cloud->fetchExpiry_hours, [](TaskStatus status) { fetchFinished(status); });
}

// The cloud SDK's thread: the outcome is logged here, the rest happens on the main thread.
void FirebaseManager::fetchFinished(TaskStatus status) {
    // These two tests only choose the log line; the next one handles both outcomes and returns.
    if (status == TaskStatus::Canceled) engine::Log::error("RemoteConfig Fetch canceled.");
    if (status == TaskStatus::Faulted) engine::Log::error("RemoteConfig Fetch encountered an error.");
    if (status != TaskStatus::Completed) {
        DoOnMainThread::QueueOnMainThread([] {
            // IsCanShowLog reads the start-up object and its settings, so it is called inside the
            // queued action rather than on the SDK's thread.
            if (GameInitialManager::IsCanShowLog()) Development::Log("Firebase RemoteConfig Fetch Error");
            onRemoteConfigFetchComplete.raise(false);
        });
        return;
    }
    DoOnMainThread::QueueOnMainThread([] {
        using sdk::cloud::FetchFailureReason;
        using sdk::cloud::LastFetchStatus;
        using sdk::cloud::RemoteConfig;
        Development::Log("Firebase RemoteConfig Fetch completed successfully!, Developer to do with Firebase Remote "
                         "Config Here");
        // A snapshot from before activation; the success branch asks for Info() again to print the
        // fetch time.
        const sdk::cloud::ConfigInfo info = RemoteConfig::Info();
        switch (info.lastFetchStatus) {
            case LastFetchStatus::Success:
                // Fetched values take effect only when activated. Doing it before the event below
                // is raised lets listeners, such as GameInitialManager's log of the values, read
                // the new ones.
                RemoteConfig::ActivateFetched();
                Development::Log("RemoteConfig Remote data loaded and ready (last fetch time " +
                                 sdk::cloud::formatTime(RemoteConfig::Info().fetchTime_ms) + ").");
                break;
            case LastFetchStatus::Failure:
                // A failure with another reason writes no line here.
                if (info.lastFetchFailureReason == FetchFailureReason::Throttled)
                    Development::Log("RemoteConfig Fetch throttled until " +
                                     sdk::cloud::formatTime(info.throttledEndTime_ms));
                else if (info.lastFetchFailureReason == FetchFailureReason::Error)
                    Development::Log("RemoteConfig Fetch failed for unknown reason");
                break;
            case LastFetchStatus::Pending:
                Development::Log("RemoteConfig Latest Fetch call still pending.");
                break;
        }
        onRemoteConfigFetchComplete.raise(true);
    });
}

int FirebaseManager::GetIntValueRemoteConfig(std::string_view name) const {
    // The 64-bit value is narrowed to int and keeps only its low 32 bits: 4294967297 comes back as
    // 1. Larger numbers need a wider getter.
    return static_cast<int>(sdk::cloud::RemoteConfig::GetValue(name).LongValue());
}
float FirebaseManager::GetFloatValueRemoteConfig(std::string_view name) const {
    // A float holds about seven significant digits, so 16777217 comes back as 16777216.
    return static_cast<float>(sdk::cloud::RemoteConfig::GetValue(name).DoubleValue());
}
std::string FirebaseManager::GetStringValueRemoteConfig(std::string_view name) const {
    return sdk::cloud::RemoteConfig::GetValue(name).StringValue();
}
bool FirebaseManager::GetBoolValueRemoteConfig(std::string_view name) const {
    return sdk::cloud::RemoteConfig::GetValue(name).BooleanValue();
}

// ---------------------------------------------------------------------------------------
// Analytics events
// ---------------------------------------------------------------------------------------

std::string FirebaseManager::ValidateFirebaseName(std::string_view name) {
    // Replaces spaces and hyphens one for one: "ad-type id" becomes "ad_type_id". Length and other
    // characters stay as they are, and an empty name stays empty.
    std::string out(name);
    for (char& c : out)
        if (c == ' ' || c == '-') c = '_';
    return out;
}

void FirebaseManager::LogEvent(std::string_view name) {
    // An exception from the SDK ends here as a log line, so a failed event does not interrupt the
    // caller.
    try {
        sdk::cloud::Analytics::LogEvent(ValidateFirebaseName(name));
    } catch (const std::exception& e) {
        engine::Log::error(std::string("Firebase LogEvent Exception:") + e.what());
    }
}

void FirebaseManager::LogEvent(std::string_view name, const std::vector<sdk::cloud::Parameter>& parameters) {
    try {
        sdk::cloud::Analytics::LogEvent(ValidateFirebaseName(name), parameters);
    } catch (const std::exception& e) {
        engine::Log::error(std::string("Firebase LogEvent Exception:") + e.what());
    }
}

// 64-bit integers stay integers and floats and doubles become doubles; everything else
// (32-bit integers, truth values, texts) travels as its text, and no value as "".
void FirebaseManager::LogEvent(std::string_view name, const sdk::analytics::Params* parameters) {
    // A null pointer and an empty map take the overload without parameters, so the loop below has
    // at least one entry.
    if (!parameters || parameters->Empty()) return LogEvent(name);
    // The buffer is a member shared by all calls, so two threads must not log through this
    // overload at once.
    _parameters.clear();
    for (const auto& [key, value] : *parameters) {
        // Keys are cleaned like event names, so "a b" and "a-b" both arrive as "a_b" and both are
        // added. By type, an int64_t 5 is sent as the integer 5, a float 0.5 as the double 0.5,
        // and a 32-bit 5 as the text "5".
        sdk::cloud::Parameter p{ValidateFirebaseName(key), std::string()};
        if (const auto* i = std::get_if<int64_t>(&value)) p.value = *i;
        else if (const auto* f = std::get_if<float>(&value)) p.value = static_cast<double>(*f);
        else if (const auto* d = std::get_if<double>(&value)) p.value = *d;
        else p.value = sdk::analytics::textOf(value);
        _parameters.push_back(std::move(p));
    }
    LogEvent(name, _parameters);
}

// ---------------------------------------------------------------------------------------
// Push messaging: the handlers only write log lines (on the cloud SDK's thread).
// ---------------------------------------------------------------------------------------

void FirebaseManager::onEnable() {
    // enableFirebaseCloudMessage is not consulted here: the listeners are added either way, while
    // the flag decides whether onDependencies subscribes to the topic.
    sdk::cloud::Messaging::SetTokenRegistrationOnInitEnabled(true);
    // An id of 0 means not registered. The test keeps a second enable from adding the handler
    // twice, which would double each log line. The handler captures nothing, so it does not depend
    // on this object's lifetime.
    if (_messageListener == 0)
        _messageListener = sdk::cloud::Messaging::AddMessageReceived([](const sdk::cloud::Message& m) {
            // A message may carry no notification, so it is tested before its title and body are
            // read; empty fields write no line.
            if (m.notification) {
                engine::Log::info("title: " + m.notification->title);
                engine::Log::info("body: " + m.notification->body);
            }
            if (!m.from.empty()) engine::Log::info("from: " + m.from);
            if (!m.link.empty()) engine::Log::info("link: " + m.link);
            if (!m.data.empty()) {
                engine::Log::info("data:");
                for (const auto& [key, value] : m.data) engine::Log::info("  " + key + ": " + value);
            }
        });
    // The handler logs that a token arrived but not the token itself.
    if (_tokenListener == 0)
        _tokenListener = sdk::cloud::Messaging::AddTokenReceived(
            [](const std::string&) { engine::Log::info("Received a push messaging registration token"); });
}

void FirebaseManager::stopListening() {
    if (_messageListener) sdk::cloud::Messaging::RemoveMessageReceived(_messageListener);
    if (_tokenListener) sdk::cloud::Messaging::RemoveTokenReceived(_tokenListener);
    // Zeroing the ids makes a second call do nothing, which matters because onDisable and
    // onDestroy may both come here, and lets onEnable register again.
    _messageListener = _tokenListener = 0;
}

void FirebaseManager::onDisable() { stopListening(); }

void FirebaseManager::onDestroy() {
    // The base class's onDestroy must still run after this, whatever the flag says.
    if (enableFirebaseCloudMessage) stopListening();
    ::Singleton<FirebaseManager>::onDestroy();
}

}  // namespace Quillon::Utils
