// How the service start-up starts the adverts without depending on the advert code: the
// advert code registers the call that starts its orchestration, and the start-up runs it
// once, 0.1 s after the start, with the advert app key of the build settings and the
// user-property tracker. Until something is registered the start-up starts no adverts.
//
// The advert code registers itself before the boot scene's start-up runs, e.g.
//
//     Quillon::Utils::AdvertStart::Register([](const std::string& appKey, UserPropertiesTracker* tracker) {
//         if (AdHelper* ads = AdHelper::Instance()) ads->Initialize(appKey, tracker);
//     });
//
// The app key is a service key: pass it on, never log it. Main thread.
#pragma once

#include <functional>
#include <string>

namespace Quillon::Utils {

class UserPropertiesTracker;

class AdvertStart {
public:
    using Starter = std::function<void(const std::string& appKey, UserPropertiesTracker* tracker)>;

    // Replaces what was registered; an empty starter unregisters.
    static void Register(Starter starter) { starter_() = std::move(starter); }
    static bool IsRegistered() { return static_cast<bool>(starter_()); }
    // Runs the registered starter; nothing when none is registered.
    static void Run(const std::string& appKey, UserPropertiesTracker* tracker) {
        if (starter_()) starter_()(appKey, tracker);
    }

private:
    static Starter& starter_() {
        static Starter s;
        return s;
    }
};

}  // namespace Quillon::Utils
