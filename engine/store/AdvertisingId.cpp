/*
 * Reads a stored id, or makes and saves a UUID when none is there; the asynchronous request goes
 * through the same lookup.
 */
#include "engine/store/AdvertisingId.h"

#include "engine/core/Log.h"
#include "engine/core/SystemClock.h"
#include "engine/platform/Requests.h"
#include "engine/store/SettingsStore.h"

namespace engine {

std::string AdvertisingId::get() {
    SettingsStore& store = SettingsStore::shared();
    std::string id = store.getString(kSettingsKey);
    if (id.empty()) {
        id = SystemClock::uuid();
        // A failed write stays in the store's memory, so later calls still get this id.
        if (!store.setString(kSettingsKey, id)) Log::warning("The advertising id will change at the next start");
    }
    return id;
}

bool AdvertisingId::request(Callback callback) {
    if (!callback) return true;
    // The id is looked up, or first made, when the task runs, not here.
    Requests::postToMainThread([callback = std::move(callback)] { callback(get(), true, std::string()); });
    return true;
}

}  // namespace engine
