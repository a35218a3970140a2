// The advert kinds the game asks for and their texts in analytics parameters.
#pragma once

namespace Quillon::Utils {

enum class RewardType { Ruby = 0, Energy = 1, Continue = 2, MultiplyRewards = 3, Custom = 4 };
// Why the current advert is shown.
enum class ClickShowAdsType { IntertitialAds = 0, RewardVideoAds = 1, NoRewardCallIntertitial = 2 };
// Declared beside them; nothing uses it.
enum class PositionType { Top = 0, Bottom = 1, Left = 2, Right = 3 };

// "Ruby", "Energy", ...; "" for a value outside the enum.
inline const char* ConvertTypeReward(RewardType type) {
    switch (type) {
        case RewardType::Ruby: return "Ruby";
        case RewardType::Energy: return "Energy";
        case RewardType::Continue: return "Continue";
        case RewardType::MultiplyRewards: return "MultiplyRewards";
        case RewardType::Custom: return "Custom";
    }
    return "";
}

// "Intertitial", "RewardAds", "NoRewardCallIntertitial"; "" for a value outside the enum.
inline const char* ConvertTypeClick(ClickShowAdsType type) {
    switch (type) {
        case ClickShowAdsType::IntertitialAds: return "Intertitial";
        case ClickShowAdsType::RewardVideoAds: return "RewardAds";
        case ClickShowAdsType::NoRewardCallIntertitial: return "NoRewardCallIntertitial";
    }
    return "";
}

}  // namespace Quillon::Utils
