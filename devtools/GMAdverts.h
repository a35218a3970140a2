// How the GM console's advert commands reach the advert orchestration without the console
// depending on the advert code's build: the advert code registers its calls, and the
// commands initads (through the service start-up's AdvertStart), adsfull, adsreward and
// adsbanner run them. Until something is registered the advert commands say so in the log
// and show nothing.
//
//     Brantle::GMConsole::GMAdverts::Register({
//         .showInterstitial = [] { if (auto* ads = AdHelper::Instance()) ads->ShowInterstitial(nullptr, nullptr); },
//         .showRewardVideo = [](auto watched, auto failed) { ... ShowRewardVideo(RewardType::Ruby, watched, failed); },
//         .showBanner = [](auto watched, auto failed) { ... ShowBannerAds(RewardType::Ruby, BOTTOM, watched, failed); },
//     });
//
// Main thread.
#pragma once

#include <functional>

namespace Brantle::GMConsole {

struct GMAdverts {
    using Callback = std::function<void()>;
    // An interstitial with no callbacks, click type IntertitialAds.
    std::function<void()> showInterstitial;
    // A rewarded video of reward type Ruby.
    std::function<void(Callback onWatched, Callback onFailed)> showRewardVideo;
    // A banner at the bottom, reward type Ruby.
    std::function<void(Callback onWatched, Callback onFailed)> showBanner;

    static void Register(GMAdverts calls) { registered() = std::move(calls); }
    static const GMAdverts& Registered() { return registered(); }

private:
    static GMAdverts& registered() {
        static GMAdverts calls;
        return calls;
    }
};

// Registers the orchestration's calls when this build has it (devtools/GMAdvertsWiring.cpp);
// the console does this when it is made.
void registerAdvertCommands();

}  // namespace Brantle::GMConsole
