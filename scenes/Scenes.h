// The game's scenes, built in code: the boot scene (build index 0) and the main scene, plus
// the developer scenes opened with --scene.
#pragma once

namespace scenes {

inline constexpr const char* kBootScene = "boot";
inline constexpr const char* kMainScene = "main";

// Registers every scene and template with the engine. Call once at start.
void registerScenes();

}  // namespace scenes
