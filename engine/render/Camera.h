// Camera: the orthographic view of the play field. The camera's transform position is the
// world point at the centre of the 1080 × 1920 logical screen; orthographicSize is half the
// view's height in world units, so one world unit is 960 / orthographicSize logical pixels.
// The world is y-up; the screen is y-down with its origin at the top-left.
//
// The main camera is the first enabled camera tagged "MainCamera", else the first enabled
// one. Its background colour fills the play field before anything is drawn.
#pragma once

#include "engine/core/Object.h"
#include "engine/render/RenderBatch.h"

namespace engine {

class Camera : public Behaviour {
public:
    static constexpr float kScreenWidth = 1080;
    static constexpr float kScreenHeight = 1920;

    float orthographicSize() const { return _orthographicSize; }
    void setOrthographicSize(float halfHeight_units) { _orthographicSize = halfHeight_units > 1e-4f ? halfHeight_units : 1e-4f; }
    Color backgroundColor() const { return _background; }
    void setBackgroundColor(Color c) { _background = c; }

    // Logical screen pixels per world unit.
    float pixelsPerUnit() const { return kScreenHeight * 0.5f / _orthographicSize; }
    // The visible world rectangle (x, y is the bottom-left corner).
    Rect worldRect() const;

    Vec2 worldToScreenPoint(Vec3 world) const { return view().toScreen(world.xy()); }
    // The world point under a logical screen position, at z = 0.
    Vec3 screenToWorldPoint(Vec2 screen) const { return Vec3(view().toWorld(screen), 0); }

    CameraView view() const;

    static Camera* main();

protected:
    void onEnable() override;
    void onDisable() override;

private:
    float _orthographicSize = 5;
    Color _background = Color::rgb(0x202030);
};

}  // namespace engine
