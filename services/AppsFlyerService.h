// Starts the install-attribution service: the developer key of the build settings, the
// application's bundle id, the start, the conversion-data request (for the scene's
// "StartUp" object), the launch report, and the session event "af_open_session". From then
// on the analytics fan-out may send events to it. A behaviour: the first one made is the
// instance.
#pragma once

#include "engine/core/Object.h"

namespace Quillon::Utils {

class AppsFlyerService : public engine::Behaviour {
public:
    // The instance, or none with an error line.
    static AppsFlyerService* Instance();
    // Called once by the service start-up.
    void Init();

    static constexpr const char* kConversionReceiver = "StartUp";

protected:
    void awake() override;
    void onDestroy() override;

private:
    static inline engine::Handle<AppsFlyerService> instance;
};

}  // namespace Quillon::Utils
