// The advertising id: a random id made once per install and kept in the settings store,
// answered asynchronously, on the main thread, through Requests::pumpMainThread(), as a phone
// answers it. (The rest of what the game asks of the device is engine/platform/Device.h.)
#pragma once

#include <functional>
#include <string>

namespace engine {

class AdvertisingId {
public:
    // callback(advertisingId, trackingEnabled, error) runs at the next main-thread pump.
    // Returns true: the desktop always supports the request.
    using Callback =
        std::function<void(const std::string& advertising_id, bool tracking_enabled, const std::string& error)>;
    static bool request(Callback callback);

    // The same id at once, made on first use: what a vendor SDK that reads the id natively
    // sees (the game itself asks through request).
    static std::string get();

    // The settings key under which the id is kept.
    static constexpr const char* kSettingsKey = "engine.advertisingId";
};

}  // namespace engine
