// SpriteRenderer: draws a sprite at its object's transform (position, rotation about Z,
// scale), tinted by a colour, optionally mirrored, ordered by sorting order. With a
// material, the texture is tiled and offset across the drawn rectangle (scrolling belts).
#pragma once

#include <memory>

#include "engine/render/Drawable.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"

namespace engine {

class SpriteRenderer : public Drawable {
public:
    enum class DrawMode { Simple };

    const Sprite& sprite() const { return _sprite; }
    void setSprite(const Sprite& sprite) { _sprite = sprite; }
    Color color() const { return _color; }
    void setColor(Color color) { _color = color; }
    bool flipX() const { return _flipX; }
    void setFlipX(bool flip) { _flipX = flip; }
    bool flipY() const { return _flipY; }
    void setFlipY(bool flip) { _flipY = flip; }
    DrawMode drawMode() const { return DrawMode::Simple; }

    // The drawn rectangle in world units; (0, 0), the default, means the sprite's own size.
    Vec2 size() const { return _size; }
    void setSize(Vec2 size_units) { _size = size_units; }
    Vec2 drawnSize() const { return (_size.x > 0 && _size.y > 0) ? _size : _sprite.worldSize(); }

    const std::shared_ptr<Material>& material() const { return _material; }
    void setMaterial(std::shared_ptr<Material> material) { _material = std::move(material); }

    void draw(RenderBatch& batch, const CameraView& view) override;

private:
    Sprite _sprite;
    Color _color = Color::white();
    bool _flipX = false, _flipY = false;
    Vec2 _size{0, 0};
    std::shared_ptr<Material> _material;
};

// Appends a textured rectangle [x0, x1] × [y0, y1] (local units, y up) through the map,
// sampling the texture's uv rectangle (origin top-left) tiled `tiling` times with `offset`
// (both in repeats, v upward). Off-screen rectangles are skipped. Used by sprites and belts.
void appendTiledRect(RenderBatch& batch, Texture* texture, BlendMode blend, const Affine2D& map, float x0,
                     float y0, float x1, float y1, Rect uv, Vec2 tiling, Vec2 offset, Color32 color);

}  // namespace engine
