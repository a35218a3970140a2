// The cloud services stand-in, its common part: the dependency check every other module
// waits for, the thread its completions run on, and the stand-in's own settings (how long
// things take and how they fail, for tests).
//
//     sdk::cloud::App::CheckAndFixDependenciesAsync([](sdk::cloud::DependencyStatus status) {
//         // runs on the "cloud-sdk" thread, about 0.2 s of frame-clock time later
//     });
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "sdk/common/VendorThread.h"

namespace sdk::cloud {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};
const char* nameOf(DependencyStatus status);

enum class FetchOutcome { AsServed, Canceled, Faulted };

struct StandInSettings {
    DependencyStatus dependencyStatus = DependencyStatus::Available;
    double dependencyCheckLatency_sec = 0.2;
    double fetchLatency_sec = 0.25;
    // The whole download of a remote-configuration document, in real seconds.
    double fetchTimeout_sec = 10;
    // Forces how the next fetches end (tests).
    FetchOutcome fetchOutcome = FetchOutcome::AsServed;
    // A fetch answered from the cache completes on the calling thread before FetchAsync
    // returns (as a cached answer may on a phone).
    bool cachedFetchCompletesInline = false;
    double tokenLatency_sec = 0.5;
    double inboxPoll_sec = 1.0;
    // Where push messages are picked up; empty: the writable folder's messaging/inbox/.
    std::filesystem::path inboxFolder;
};

class App {
public:
    // The continuation runs on the cloud SDK's thread with the result.
    static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation);

    static StandInSettings& standIn();
    // Tests: forgets every module's state (collection switch, defaults, fetched values,
    // subscriptions, listeners) and restores the stand-in's settings.
    static void resetForTests();
};

// The thread every completion of the cloud SDK runs on.
VendorThread& sdkThread();

}  // namespace sdk::cloud
