// The install-attribution stand-in: a developer key and an app id, a start, the launch
// report, event reports with text parameters, and a conversion-data request answered to a
// receiver object named in the scene. What it would send is kept in the "attribution" files
// of the analytics store; the developer key is never written anywhere (a record says only
// whether one was set).
//
// Nothing is reported before the start, and the start needs a developer key: without one it
// warns and stays stopped. Main thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sdk::attribution {

using TextParams = std::vector<std::pair<std::string, std::string>>;

class Attribution {
public:
    static void SetDevKey(std::string key);
    static void SetAppId(std::string appId);
    static void StartSDK(const std::string& devKey);
    static bool IsStarted();
    // The receiver is an object of the loaded scenes; the data reach it about half a second
    // later.
    static void GetConversionData(const std::string& receiverName);
    static void TrackAppLaunch();
    static void TrackRichEvent(const std::string& eventName, const TextParams& values);

    static void resetForTests();
};

}  // namespace sdk::attribution
