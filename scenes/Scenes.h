// The game's scenes, built in code: the boot scene (build index 0) and the main scene, plus
// the developer scenes opened with --scene.
#pragma once

#include <optional>

namespace scenes {

inline constexpr const char* kBootScene = "boot";
inline constexpr const char* kMainScene = "main";

// Registers every scene and template with the engine. Call once at start.
void registerScenes();

// --ads-banner: a banner asked for as soon as the adverts have started (nothing in the game
// asks for one), and the side the screens make room for. Set before the boot scene opens.
enum class BannerSide { Top, Bottom };
void setStartBanner(std::optional<BannerSide> side);
std::optional<BannerSide> startBanner();

}  // namespace scenes
