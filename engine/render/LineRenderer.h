// LineRenderer: a polyline through its points, with a width and a colour that run from the
// start values to the end values along the line's length. Points are in world units, or in
// the object's local space when useWorldSpace is off (then they move, turn and scale with
// the object; the width stays in world units). Joins are mitred (capped at twice the width).
#pragma once

#include <span>
#include <vector>

#include "engine/render/Drawable.h"

namespace engine {

class Texture;

class LineRenderer : public Drawable {
public:
    int positionCount() const { return static_cast<int>(_points.size()); }
    void setPositionCount(int count) { _points.resize(count > 0 ? count : 0); }
    Vec3 position(int index) const { return _points.at(index); }
    // Out-of-range indices are ignored.
    void setPosition(int index, Vec3 point) {
        if (index >= 0 && index < positionCount()) _points[index] = point;
    }
    void setPositions(std::span<const Vec3> points) { _points.assign(points.begin(), points.end()); }
    const std::vector<Vec3>& positions() const { return _points; }

    Color startColor() const { return _startColor; }
    Color endColor() const { return _endColor; }
    void setStartColor(Color c) { _startColor = c; }
    void setEndColor(Color c) { _endColor = c; }
    void setColor(Color c) { _startColor = _endColor = c; }
    float startWidth() const { return _startWidth; }
    float endWidth() const { return _endWidth; }
    void setStartWidth(float w_units) { _startWidth = w_units; }
    void setEndWidth(float w_units) { _endWidth = w_units; }
    void setWidth(float w_units) { _startWidth = _endWidth = w_units; }
    bool useWorldSpace() const { return _worldSpace; }
    void setUseWorldSpace(bool world) { _worldSpace = world; }
    // Closes the line back to its first point.
    bool loop() const { return _loop; }
    void setLoop(bool loop) { _loop = loop; }
    // Optional texture stretched along the line (null: solid colour).
    Texture* texture() const { return _texture; }
    void setTexture(Texture* t) { _texture = t; }

    void draw(RenderBatch& batch, const CameraView& view) override;

private:
    std::vector<Vec3> _points;
    std::vector<Vec2> _scratch;  // this frame's points in world units (reused)
    Color _startColor = Color::white(), _endColor = Color::white();
    float _startWidth = 0.1f, _endWidth = 0.1f;
    bool _worldSpace = true;
    bool _loop = false;
    Texture* _texture = nullptr;
};

}  // namespace engine
