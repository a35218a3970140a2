// Sections: state · activation and start · shows · the bridge.
#include "sdk/crosspromo/InHouseAdsPlugin.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Messages.h"
#include "engine/render/Renderer.h"
#include "sdk/ads/AdNetwork.h"
#include "sdk/ads/AdOverlay.h"
#include "sdk/ads/HouseCreatives.h"
#include "sdk/common/FrameQueue.h"

namespace sdk::crosspromo {
namespace {

// ---------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------

constexpr double kStartLatency_sec = 0.5;
constexpr double kBannerShows_sec = 10;
constexpr size_t kFields = 12;

// What the plug-in remembers between calls by name. The activation, the advertising id and the
// start build on each other; bannerGeneration tells the newest banner's closing timer from older
// ones.
struct State {
    std::string activation;
    bool activated = false;
    std::string advertisingId;
    bool started = false;
    FrameQueue queue;
    bool installed = false;
    uint64_t bannerGeneration = 0;
};

State& S() {
    static State s;
    return s;
}

// The state with its queue joined to the frame loop. The hook is added once; after resetForTests
// the next call adds it again.
State& ready() {
    State& s = S();
    if (!s.installed) {
        s.installed = true;
        s.queue.install();
    }
    return s;
}

// Goes through the queue even without a delay, so the receiver is called from a pump and not from
// inside the plug-in call that caused the message. Messages with the same due time keep their
// order.
void send(const std::string& message, double delay_sec = 0) {
    ready().queue.schedule(delay_sec, [message] {
        engine::Messages::send(kReceiverObject, kReceiverMethod, message);
    });
}

// Read anew for each show, so a changed setting takes effect at the next one.
sdk::ads::Answer answer() { return sdk::ads::AdNetwork::Settings().answer; }

// ---------------------------------------------------------------------------------------
// Activation and start
// ---------------------------------------------------------------------------------------

int activeEngine(const std::string& text) {
    // f1;…;f12; then ";;": twelve fields, fourteen separators, nothing after the last.
    std::vector<std::string> parts;
    // Each ';' closes one part, and from ends just behind the last ';'. Twelve fields and the two
    // closing separators give 14 parts, of which parts[12] and parts[13] are empty. Text behind
    // the last separator leaves from short of the end and is refused. The fields themselves may be
    // empty.
    size_t from = 0;
    for (size_t at = text.find(';'); at != std::string::npos; at = text.find(';', from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    const bool shaped = from == text.size() && parts.size() == kFields + 2 && parts[kFields].empty() &&
                        parts[kFields + 1].empty();
    State& s = ready();
    // A refused text leaves an earlier activation in force.
    if (!shaped) {
        engine::Log::warning("InHouseAdsPlugin: the activation text does not have twelve fields and two closing ';'");
        return 0;
    }
    s.activation = text;
    s.activated = true;
    return 1;
}

void initialAds(const std::string& secretKey) {
    State& s = ready();
    // ActiveEngine and SetAdsId must have come first, and the key must not be empty; its content
    // is not checked. A failure here does not undo an earlier start.
    if (!s.activated || secretKey.empty() || s.advertisingId.empty()) {
        send("Cpro_init_fail", kStartLatency_sec);
        return;
    }
    // Set at once, while the messages follow half a second later: a show asked for in between is
    // already accepted.
    s.started = true;
    send("Cpro_loaded", kStartLatency_sec);
    send("fullads_init", kStartLatency_sec);
    send("videoads_init", kStartLatency_sec);
}

// ---------------------------------------------------------------------------------------
// Shows
// ---------------------------------------------------------------------------------------

// "" when the show may go ahead; else the error message to answer.
std::string refusal(const char* kind) {
    // The order decides the answer when several reasons apply: a missing start comes before the
    // Fail setting, and that before an open advert.
    if (!S().started) return std::string(kind) + "_error not started";
    if (answer() == sdk::ads::Answer::Fail) return std::string(kind) + "_error no fill";
    if (sdk::ads::AdOverlay::isOpen()) return std::string(kind) + "_error busy";
    return "";
}

void showFullScreen(bool video) {
    const char* kind = video ? "videoads" : "fullads";
    ready();
    // Tested before refusal, so the silent setting also holds back the "not started" error.
    if (answer() == sdk::ads::Answer::Silent) return;
    if (const std::string no = refusal(kind); !no.empty()) {
        send(no);
        return;
    }
    sdk::ads::AdOverlay::Show show;
    show.kind = video ? sdk::ads::AdOverlay::Kind::RewardedVideo : sdk::ads::AdOverlay::Kind::Interstitial;
    show.creative = sdk::ads::HouseCreatives::next();
    show.duration_sec = video ? sdk::ads::AdNetwork::Settings().videoLength_sec
                              : sdk::ads::AdNetwork::Settings().interstitialCloseAfter_sec;
    // A headless run has nobody to close the advert, so the overlay has to do it.
    show.closesItself = engine::Engine::headless();
    show.label = "HOUSE AD";
    const std::string k = kind;
    sdk::ads::AdOverlay::Handlers handlers;
    // The handlers run after this function has returned, so each keeps its own copy of the prefix.
    handlers.clicked = [k] { send(k + "_click"); };
    handlers.ended = [k] { send(k + "_end"); };
    handlers.closed = [k] { send(k + "_close"); };
    // The overlay can still decline after refusal has found it free; the game then gets the same
    // busy answer.
    if (!sdk::ads::AdOverlay::open(show, std::move(handlers))) {
        send(k + "_error busy");
        return;
    }
    send(k + "_show");
}

void showBanner() {
    State& s = ready();
    if (answer() == sdk::ads::Answer::Silent) return;
    // A banner may appear beside a full-screen advert, so busy does not stop it. As refusal tests
    // busy last, ignoring it hides no other reason.
    if (const std::string no = refusal("bannerads"); !no.empty() && no != "bannerads_error busy") {
        send(no);
        return;
    }
    // The height is set in pixels and the overlay is given units: 100 px at 50 pixels per unit
    // make 2 units. Without a positive scale the pixel count is used as it is.
    const float ppu = engine::Renderer::pixelsPerUnit();
    sdk::ads::AdOverlay::showBanner(sdk::ads::HouseCreatives::next(), false,
                                    static_cast<float>(sdk::ads::AdNetwork::BannerHeight_px()) / (ppu > 0 ? ppu : 1),
                                    [] { send("bannerads_click"); });
    send("bannerads_show");
    // Each banner gets its own ten seconds. With banners at 0 s and 4 s, the first timer fires at
    // 10 s, finds a newer generation and does nothing; the second closes the banner at 14 s.
    const uint64_t generation = ++s.bannerGeneration;
    s.queue.schedule(kBannerShows_sec, [generation] {
        if (S().bannerGeneration != generation) return;
        sdk::ads::AdOverlay::hideBanner();
        // Sent directly, because this already runs from the queue's pump.
        engine::Messages::send(kReceiverObject, kReceiverMethod, "bannerads_close");
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The bridge
// ---------------------------------------------------------------------------------------

PluginClass::PluginClass(const std::string& className) {
    // The object holds no state of its own: every instance works on the same shared state.
    if (className != kPluginClass) throw PluginError("ClassNotFoundException: " + className);
}

int PluginClass::CallStaticInt(const std::string& method, const std::string& argument) {
    if (method == "ActiveEngine") return activeEngine(argument);
    throw PluginError("NoSuchMethodError: " + method + "(String) returning int");
}

void PluginClass::CallStatic(const std::string& method) {
    // Names are compared exactly, including case and spelling; another name ends in the exception
    // below.
    if (method == "ShowIntertitialAds") return showFullScreen(false);
    if (method == "ShowRewardAds") return showFullScreen(true);
    if (method == "ShowBannerAds") return showBanner();
    throw PluginError("NoSuchMethodError: " + method + "()");
}

void PluginClass::CallStatic(const std::string& method, const std::string& argument) {
    State& s = ready();
    if (method == "SetAdsId") {
        // Only stored here; initialAds looks at it when the start is asked for.
        s.advertisingId = argument;
        return;
    }
    if (method == "InitialAds") return initialAds(argument);
    // The app's description again; the plug-in keeps what the activation said.
    if (method == "SetCurrentBundleId" || method == "SetCurrentAppName" || method == "SetCurrentVersion") return;
    throw PluginError("NoSuchMethodError: " + method + "(String)");
}

// Refers to the shared state, so a later activation or reset changes the text behind the
// reference.
const std::string& activationText() { return S().activation; }

void resetForTests() {
    State& s = S();
    // Also drops a pending banner timer and start messages, so none of them reaches the next test.
    s.queue.clear();
    s.queue.uninstall();
    s.installed = false;
    s.activation.clear();
    s.activated = false;
    s.advertisingId.clear();
    s.started = false;
    // Counts on instead of returning to zero, so a number taken before the reset cannot match a
    // later banner.
    ++s.bannerGeneration;
}

}  // namespace sdk::crosspromo
