// Material: how a renderer samples its texture: tiling (scale), a texture offset that can
// scroll with the game clock (the conveyor belt), a tint and a blend mode. Offsets and
// scales are in texture repeats; v runs upward, as the game's art tools count it.
//
//   auto belt = std::make_shared<engine::Material>();
//   belt->mainTextureScale = {1, 8};       // the belt's texture repeats 8 times along it
//   belt->scrollSpeed = {0, -0.5f};        // half a repeat per second, downward
//   beltRenderer->setMaterial(belt);
//
// Materials are shared: every renderer holding one sees its changes.
#pragma once

#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/render/Vertex.h"

namespace engine {

class Texture;

struct Material {
    Texture* mainTexture = nullptr;    // when set, drawn instead of the sprite's texture (all of it)
    Vec2 mainTextureScale{1, 1};       // repeats across the drawn rectangle
    Vec2 mainTextureOffset{0, 0};      // repeats
    Vec2 scrollSpeed{0, 0};            // repeats per second of scaled game time, added to the offset
    Color color = Color::white();
    BlendMode blend = BlendMode::Alpha;

    // The offset in force this frame, in [0, 1). Derived from the frame's time so that every
    // renderer sharing the material agrees and headless runs repeat exactly.
    Vec2 currentOffset() const {
        const double t = Time::timeAsDouble();
        const double u = mainTextureOffset.x + scrollSpeed.x * t, v = mainTextureOffset.y + scrollSpeed.y * t;
        return {wrap01(u), wrap01(v)};
    }

private:
    // Just under a whole number rounds to 1.0f as a float: that is 0 again.
    static float wrap01(double x) {
        const float f = static_cast<float>(x - std::floor(x));
        return f >= 1.0f ? 0.0f : f;
    }
};

}  // namespace engine
