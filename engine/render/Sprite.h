// Sprite: a rectangle of a texture with a pivot and a pixels-per-unit scale, which is what a
// SpriteRenderer or a particle draws. A plain value, cheap to copy; the texture is cached.
//
//   engine::Sprite note = engine::Sprite::load("art/note.svg", 100, {0.5f, 0.5f}, 128, 128);
//   // a 128 × 128 px raster at 100 px per unit: 1.28 × 1.28 world units, centred
#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Sprite {
    Texture* texture = nullptr;
    Rect rect;                  // pixels of the texture, origin top-left
    Vec2 pivot{0.5f, 0.5f};     // 0..1 of the rect, (0, 0) the bottom-left corner
    float pixelsPerUnit = 100;  // texture pixels per world unit

    bool valid() const { return texture != nullptr && rect.width > 0 && rect.height > 0; }
    // Size in world units.
    Vec2 worldSize() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
    // The rect as texture coordinates (0..1, origin top-left).
    Rect uv() const {
        if (!texture || texture->width() == 0 || texture->height() == 0) return {0, 0, 1, 1};
        const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
        return {rect.x / w, rect.y / h, rect.width / w, rect.height / h};
    }

    // The whole texture as a sprite.
    static Sprite fromTexture(Texture* texture, float pixelsPerUnit = 100, Vec2 pivot = {0.5f, 0.5f}) {
        Sprite s;
        s.texture = texture;
        if (texture) s.rect = {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
        s.pivot = pivot;
        s.pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
        return s;
    }
    // An image file as a sprite (see Textures::get for paths and SVG raster sizes). A file
    // that cannot be read gives the placeholder checker at the asked size.
    static Sprite load(const std::string& path, float pixelsPerUnit = 100, Vec2 pivot = {0.5f, 0.5f},
                       int rasterWidth = 0, int rasterHeight = 0) {
        return fromTexture(Textures::get(path, rasterWidth, rasterHeight), pixelsPerUnit, pivot);
    }
};

}  // namespace engine
