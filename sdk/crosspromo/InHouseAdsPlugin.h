// The publisher's cross-promotion plug-in stand-in: the Android side of the app, reached as a
// class by name whose static methods are called by name (as the bridge to Android classes
// does), and which answers with text messages sent to the game's receiver object through the
// engine's message-to-object path (engine::Messages).
//
//     sdk::crosspromo::PluginClass plugin(sdk::crosspromo::kPluginClass);   // throws for another name
//     plugin.CallStaticInt("ActiveEngine", activationText);
//     plugin.CallStatic("SetAdsId", advertisingId);
//     plugin.CallStatic("InitialAds", secretKey);                           // → "fullads_init", "videoads_init"
//     plugin.CallStatic("ShowIntertitialAds");                              // → "fullads_show" … "fullads_close"
//     plugin.CallStatic("ShowRewardAds");                                   // → "videoads_show" … "videoads_end", "videoads_close"
//     plugin.CallStatic("ShowBannerAds");                                   // → "bannerads_show" … "bannerads_close"
//
// The activation text is twelve fields, each followed by ";", then two more ";"
// (advertising id; bundle id; version; product name; secret key; log switch; device model;
// device name; device type; operating system; language; local IPv4 address). A text of
// another shape is refused (0). A show before a successful start answers "..._error not
// started"; while another full-screen advert shows, "..._error busy". The adverts are the same
// house adverts the ad network shows (AdOverlay), and follow its settings' answer: fail makes
// every show answer an error, silent leaves them unanswered. The secret key is never logged.
// Messages go out on the frame clock (FrameQueue). Main thread.
#pragma once

#include <stdexcept>
#include <string>

namespace sdk::crosspromo {

inline constexpr const char* kPluginClass = "com.quillon.inhouseads2.InHouseAdsPlugin";
// The object and method the plug-in addresses its messages to.
inline constexpr const char* kReceiverObject = "[@InHouseCrossPromotionHelper]";
inline constexpr const char* kReceiverMethod = "LogEvent";

// What the bridge throws for a class or a method the plug-in does not have.
class PluginError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PluginClass {
public:
    explicit PluginClass(const std::string& className);
    int CallStaticInt(const std::string& method, const std::string& argument);
    void CallStatic(const std::string& method);
    void CallStatic(const std::string& method, const std::string& argument);
};

// ---- the stand-in ----
// The activation text the plug-in took last ("" before one).
const std::string& activationText();
// Forgets the activation, the start and every message not yet sent.
void resetForTests();

}  // namespace sdk::crosspromo
