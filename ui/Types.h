// Small value types of the UI toolkit: pivots, 4-vectors for clip regions, bounds, and the
// mapping between UI space and logical screen pixels.
//
// UI space: units are logical pixels, y points up, the origin is the centre of the 1080 × 1920
// screen (where the UI root sits). The screen (engine::Input, engine::Canvas) has its origin at
// the top-left corner with y down.
#pragma once

#include <algorithm>

#include "engine/core/Math.h"

namespace ui {

constexpr float kScreenWidth = 1080;
constexpr float kScreenHeight = 1920;

enum class Pivot { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// Where the pivot sits in its rectangle: 0 for left or bottom, 0.5 for centre, 1 for right or top.
inline engine::Vec2 pivotOffset(Pivot p) {
    switch (p) {
        case Pivot::TopLeft: return {0, 1};
        case Pivot::Top: return {0.5f, 1};
        case Pivot::TopRight: return {1, 1};
        case Pivot::Left: return {0, 0.5f};
        case Pivot::Center: return {0.5f, 0.5f};
        case Pivot::Right: return {1, 0.5f};
        case Pivot::BottomLeft: return {0, 0};
        case Pivot::Bottom: return {0.5f, 0};
        case Pivot::BottomRight: return {1, 0};
    }
    return {0.5f, 0.5f};
}

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vec4&) const = default;
};

// An axis-aligned box; invalid until something is added.
struct Bounds {
    engine::Vec3 min{}, max{};
    bool valid = false;
    void encapsulate(engine::Vec3 p) {
        if (!valid) { min = max = p; valid = true; return; }
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    engine::Vec3 size() const { return max - min; }
    engine::Vec3 center() const { return (min + max) * 0.5f; }
};

inline engine::Vec2 screenToUi(engine::Vec2 screen) {
    return {screen.x - kScreenWidth * 0.5f, kScreenHeight * 0.5f - screen.y};
}
inline engine::Vec2 uiToScreen(engine::Vec2 world) {
    return {world.x + kScreenWidth * 0.5f, kScreenHeight * 0.5f - world.y};
}

}  // namespace ui
