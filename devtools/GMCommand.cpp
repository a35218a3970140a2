#include "devtools/GMCommand.h"

#include "devtools/GMAdverts.h"
#include "engine/core/Log.h"
#include "engine/render/Quality.h"
#include "services/AdvertStart.h"
#include "services/GameInitialManager.h"
#include "services/UserPropertiesTracker.h"

namespace Brantle::GMConsole {
namespace {

void noAdverts(const char* what) {
    engine::Log::warning(std::string("GMTool: no advert orchestration in this build to show ") + what);
}

}  // namespace

void GMCommand::DescribeCommands(CommandTable<GMCommand>& t) {
    t.method("Help", static_cast<std::string (GMCommand::*)()>(&GMCommand::Help), "Every command's help");
    t.method("Help", static_cast<std::string (GMCommand::*)(std::string)>(&GMCommand::Help), "One command's help",
             {"command"});
    t.method("Quality", &GMCommand::Quality, "Sets the graphics quality level", {"value"},
             "0 Lowest, 1 Low, 2 Medium, 3 High: fewer particles and no vsync at the low levels");
    t.method("CheckQuality", &GMCommand::CheckQuality, "The graphics quality level now");
    t.method("InitAds", &GMCommand::InitAds, "Starts the adverts with the build settings' app key",
             {}, "Does nothing when the adverts have already started");
    t.method("AdsFull", &GMCommand::AdsFull, "Shows an interstitial");
    t.method("AdsReward", &GMCommand::AdsReward, "Shows a rewarded video (reward Ruby)");
    t.method("AdsBanner", &GMCommand::AdsBanner, "Shows a banner at the bottom (reward Ruby)");
}

std::string GMCommand::Help() { return ConsoleCommands::GetAllCommandHelps(); }

std::string GMCommand::Help(std::string command) { return ConsoleCommands::GetCommandHelp(command); }

std::string GMCommand::Quality(int value) {
    if (value < 0 || value >= engine::Quality::kLevelCount)
        return "Quality level " + std::to_string(value) + " does not exist (0 to " +
               std::to_string(engine::Quality::kLevelCount - 1) + "); it stays " + CheckQuality();
    engine::Quality::setLevel(value);
    return "Quality now set to: " + CheckQuality();
}

std::string GMCommand::CheckQuality() {
    const int level = engine::Quality::level();
    return std::string(engine::Quality::levelName(level)) + " (" + std::to_string(level) + ")";
}

std::string GMCommand::InitAds() {
    using Quillon::Utils::GameInitialManager;
    const GameInitialManager* start = GameInitialManager::Live();
    const Quillon::Utils::InitialSettingData* settings = start ? start->InitSettingData() : nullptr;
    if (!Quillon::Utils::AdvertStart::IsRegistered()) noAdverts("adverts");
    // The app key is a service key: handed on, never logged.
    Quillon::Utils::AdvertStart::Run(settings ? settings->ironsrc_android_key : std::string(),
                                     Quillon::Utils::UserPropertiesTracker::Instance());
    return "Call Open Ads initialized";
}

std::string GMCommand::AdsFull() {
    if (const auto& show = GMAdverts::Registered().showInterstitial) show();
    else noAdverts("an interstitial");
    return "Call Open Ads Full";
}

std::string GMCommand::AdsReward() {
    if (const auto& show = GMAdverts::Registered().showRewardVideo)
        show([] { engine::Log::info("GMTool: on watched ad reward"); },
             [] { engine::Log::info("GMTool: on failed watch video reward"); });
    else noAdverts("a rewarded video");
    return "Call Open Ads reward";
}

std::string GMCommand::AdsBanner() {
    if (const auto& show = GMAdverts::Registered().showBanner)
        show([] { engine::Log::info("GMTool: on show banner ads success"); },
             [] { engine::Log::info("GMTool: on show banner ads fail"); });
    else noAdverts("a banner");
    return "Call Open Ads Banner";
}

}  // namespace Brantle::GMConsole
