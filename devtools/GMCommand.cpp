/*
 * Console commands become member functions here, each returning the text the console prints.
 * DescribeCommands binds names to methods; the two Help overloads ask the ConsoleCommands
 * registry, while Quality and CheckQuality write and read the level held by the engine. The advert
 * commands fetch AdHelper on every run and return a fixed text that says the call was made, not
 * that an advert appeared. Rewarded video and banner outcomes reach the log through callbacks.
 */
#include "devtools/GMCommand.h"

#include "ads/AdHelper.h"
#include "engine/core/Log.h"
#include "engine/render/Quality.h"
#include "services/GameInitialManager.h"
#include "services/UserPropertiesTracker.h"

namespace Brantle::GMConsole {

using Quillon::Utils::AdHelper;

void GMCommand::DescribeCommands(CommandTable<GMCommand>& t) {
    // Help is overloaded, so its plain address would be ambiguous; each cast picks one signature,
    // and both go in under the same name.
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

// A value outside the range leaves the level untouched: with four levels, 4 gives "Quality level 4
// does not exist (0 to 3); it stays High (3)" if High was set.
std::string GMCommand::Quality(int value) {
    if (value < 0 || value >= engine::Quality::kLevelCount)
        return "Quality level " + std::to_string(value) + " does not exist (0 to " +
               std::to_string(engine::Quality::kLevelCount - 1) + "); it stays " + CheckQuality();
    engine::Quality::setLevel(value);
    // Reads the level back from the engine instead of echoing the argument.
    return "Quality now set to: " + CheckQuality();
}

std::string GMCommand::CheckQuality() {
    const int level = engine::Quality::level();
    return std::string(engine::Quality::levelName(level)) + " (" + std::to_string(level) + ")";
}

// The advert commands run the game's own advert flows. Without an orchestration in the scene
// AdHelper::Instance() says so on the error log, and the command shows nothing.

std::string GMCommand::InitAds() {
    const Quillon::Utils::GameInitialManager* start = Quillon::Utils::GameInitialManager::Live();
    // Stays null when there is no live start-up manager; the key passed below is then an empty
    // string.
    const Quillon::Utils::InitialSettingData* settings = start ? start->InitSettingData() : nullptr;
    // The app key is a service key: handed on, never logged.
    if (AdHelper* ads = AdHelper::Instance())
        ads->Initialize(settings ? settings->ironsrc_android_key : std::string(),
                        Quillon::Utils::UserPropertiesTracker::Instance());
    return "Call Open Ads initialized";
}

std::string GMCommand::AdsFull() {
    // Both callbacks are null, so this command logs no outcome of its own.
    if (AdHelper* ads = AdHelper::Instance())
        ads->ShowInterstitial(nullptr, nullptr, Quillon::Utils::ClickShowAdsType::IntertitialAds);
    return "Call Open Ads Full";
}

std::string GMCommand::AdsReward() {
    // The lambdas capture nothing, so they can run after this command has returned.
    if (AdHelper* ads = AdHelper::Instance())
        ads->ShowRewardVideo(
            Quillon::Utils::RewardType::Ruby, [] { engine::Log::info("GMTool: on watched ad reward"); },
            [] { engine::Log::info("GMTool: on failed watch video reward"); });
    return "Call Open Ads reward";
}

std::string GMCommand::AdsBanner() {
    if (AdHelper* ads = AdHelper::Instance())
        ads->ShowBannerAds(
            Quillon::Utils::RewardType::Ruby, Quillon::Utils::AdsBannerPosition::BOTTOM,
            [] { engine::Log::info("GMTool: on show banner ads success"); },
            [] { engine::Log::info("GMTool: on show banner ads fail"); });
    return "Call Open Ads Banner";
}

}  // namespace Brantle::GMConsole
