// The advert commands' calls into the advert orchestration (AdHelper), registered with the
// console's GMAdverts. Built against the orchestration when its header is part of the tree;
// without it the commands say there are no adverts to show.
#include "devtools/GMAdverts.h"

#if __has_include("ads/AdHelper.h")
#include "ads/AdHelper.h"
#define BK_GM_HAS_ADVERTS 1
#endif

namespace Brantle::GMConsole {

void registerAdvertCommands() {
#ifdef BK_GM_HAS_ADVERTS
    using Quillon::Utils::AdHelper;
    GMAdverts calls;
    calls.showInterstitial = [] {
        if (AdHelper* ads = AdHelper::Instance())
            ads->ShowInterstitial(nullptr, nullptr, Quillon::Utils::ClickShowAdsType::IntertitialAds);
    };
    calls.showRewardVideo = [](GMAdverts::Callback onWatched, GMAdverts::Callback onFailed) {
        if (AdHelper* ads = AdHelper::Instance())
            ads->ShowRewardVideo(Quillon::Utils::RewardType::Ruby, std::move(onWatched), std::move(onFailed));
    };
    calls.showBanner = [](GMAdverts::Callback onWatched, GMAdverts::Callback onFailed) {
        if (AdHelper* ads = AdHelper::Instance())
            ads->ShowBannerAds(Quillon::Utils::RewardType::Ruby, Quillon::Utils::AdsBannerPosition::BOTTOM,
                               std::move(onWatched), std::move(onFailed));
    };
    GMAdverts::Register(std::move(calls));
#endif
}

}  // namespace Brantle::GMConsole
