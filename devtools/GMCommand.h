// The console's command provider: help, the graphics quality level, and advert test commands
// that run the real advert flows (initialise, interstitial, rewarded video, banner). Each
// command returns the text the console shows as its result.
//
//   help                 every command's help          help COMMAND    one command's help
//   quality N            sets quality level N          checquality     "High (3)"
//   initads              starts the adverts with the build settings' app key
//   adsfull              an interstitial               adsreward       a rewarded video
//   adsbanner            a banner at the bottom
#pragma once

#include <string>

#include "devtools/ConsoleCommands.h"

namespace Brantle::GMConsole {

class GMCommand {
public:
    static constexpr const char* kCommandClassName = "GMCommand";

    std::string Help();
    std::string Help(std::string command);
    std::string Quality(int value);
    std::string CheckQuality();
    std::string InitAds();
    std::string AdsFull();
    std::string AdsReward();
    std::string AdsBanner();

    static void DescribeCommands(CommandTable<GMCommand>& table);
};

}  // namespace Brantle::GMConsole
