// The vertex every draw submits: a position in logical screen pixels (1080 × 1920, origin
// top-left, y down), an 8-bit colour and a texture coordinate (0..1 across the texture).
// Its layout matches SDL_Vertex, so a run of vertices goes to SDL_RenderGeometry as it is.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    static Color32 from(Color c) {
        auto q = [](float v) { return static_cast<uint8_t>(clamp01(v) * 255.0f + 0.5f); };
        return {q(c.r), q(c.g), q(c.b), q(c.a)};
    }
    constexpr bool operator==(const Color32&) const = default;
};

struct Vertex {
    Vec2 position;
    Color32 color;
    Vec2 uv;
};

// How a draw mixes with what is below it.
enum class BlendMode { Alpha, Additive };

}  // namespace engine
