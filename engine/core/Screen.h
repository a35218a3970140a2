// The game's logical screen: portrait, 1080 × 1920 units, whatever the window's size (the
// renderer letterboxes it). Pointer positions, the UI and screenshots all count in these units.
#pragma once

namespace engine {

inline constexpr int kLogicalWidth = 1080;
inline constexpr int kLogicalHeight = 1920;

}  // namespace engine
