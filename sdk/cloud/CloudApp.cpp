/*
 * Holds what the cloud modules share: one thread for their completions, one settings object and
 * the timed dependency check. The check answers with the configured status after the configured
 * delay, and a test reset passes from here to analytics, messaging and remote configuration.
 */
#include "sdk/cloud/CloudApp.h"

#include "sdk/cloud/CloudAnalytics.h"
#include "sdk/cloud/CloudMessaging.h"
#include "sdk/cloud/RemoteConfig.h"

namespace sdk::cloud {

const char* nameOf(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    // Reached for a value outside the enumerators, such as one cast from an integer.
    return "UnavailableOther";
}

VendorThread& sdkThread() {
    static VendorThread thread("cloud-sdk");
    return thread;
}

StandInSettings& App::standIn() {
    static StandInSettings settings;
    return settings;
}

void App::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) {
    const StandInSettings& s = standIn();
    // The status is copied now, so a settings change during the wait does not alter this answer.
    const DependencyStatus status = s.dependencyStatus;
    sdkThread().schedule(s.dependencyCheckLatency_sec, nullptr, [status, c = std::move(continuation)] {
        if (c) c(status);
    });
}

void App::resetForTests() {
    standIn() = StandInSettings{};
    Analytics::resetForTests();
    Messaging::resetForTests();
    RemoteConfig::resetForTests();
}

}  // namespace sdk::cloud
