/*
 * Writes the start, launch and event reports as records for the Attribution destination, working
 * from one state shared by the whole process. StartSDK has to succeed first: until then the launch
 * and event calls log a warning and record nothing. The key and app id can be set in either order
 * before it.
 */
#include "sdk/attribution/Attribution.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/platform/Requests.h"
#include "sdk/analytics/EventRecord.h"

namespace sdk::attribution {
namespace {

using sdk::analytics::Destination;
using sdk::analytics::Params;

constexpr double kConversionLatency_sec = 0.5;

struct State {
    std::string devKey;
    std::string appId;
    bool started = false;
    // Raised by each reset. A delayed callback compares it with the value it captured, so a
    // request made at 0 does nothing once a reset has made it 1.
    uint64_t generation = 0;
};

State& state() {
    static State s;
    return s;
}

void recordStopped(const char* what) {
    engine::Log::warning(std::string("Attribution: ") + what + " before the service started; not reported");
}

}  // namespace

void Attribution::SetDevKey(std::string key) { state().devKey = std::move(key); }
void Attribution::SetAppId(std::string appId) { state().appId = std::move(appId); }
bool Attribution::IsStarted() { return state().started; }

void Attribution::StartSDK(const std::string& devKey) {
    State& s = state();
    // An empty argument keeps the key given to SetDevKey; any other replaces it.
    if (!devKey.empty()) s.devKey = devKey;
    if (s.devKey.empty()) {
        engine::Log::warning("Attribution: no developer key; the service does not start");
        return;
    }
    s.started = true;
    // The app id is read at this moment, so a later SetAppId does not change a start already
    // recorded.
    const Params params{{"app_id", s.appId}, {"dev_key_set", true}};
    sdk::analytics::record(Destination::Attribution, "start", "", &params);
}

void Attribution::GetConversionData(const std::string& receiverName) {
    State& s = state();
    const uint64_t generation = s.generation;
    // Captures copies, because the callback runs after this call has returned.
    engine::Requests::runAsync(nullptr, [receiverName, generation] {
        if (state().generation != generation) return;
        if (!engine::GameObject::find(receiverName))
            engine::Log::warning("Attribution: no object named " + receiverName + " receives the conversion data");
    }, kConversionLatency_sec);
}

void Attribution::TrackAppLaunch() {
    if (!state().started) return recordStopped("the app launch");
    sdk::analytics::record(Destination::Attribution, "launch", "");
}

void Attribution::TrackRichEvent(const std::string& eventName, const TextParams& values) {
    if (!state().started) return recordStopped("an event");
    Params params;
    params.Reserve(values.size());
    // A repeated key keeps its first place and takes the last value: a=1, b=2, a=3 is recorded as
    // a=3, b=2.
    for (const auto& [key, value] : values) params.Set(key, value);
    sdk::analytics::record(Destination::Attribution, "event", eventName, &params);
}

void Attribution::resetForTests() {
    State& s = state();
    s.devKey.clear();
    s.appId.clear();
    s.started = false;
    // Counts up instead of returning to zero, or callbacks still waiting would match again.
    ++s.generation;
}

}  // namespace sdk::attribution
