// Camera: the world → logical screen mapping of the play field, and the main camera.
#include "engine/render/Camera.h"

#include "engine/render/RenderInternal.h"

namespace engine {

CameraView Camera::view() const {
    CameraView v;
    v.center = transform().position().xy();
    v.pixelsPerUnit = pixelsPerUnit();
    v.screenSize = {kScreenWidth, kScreenHeight};
    return v;
}

Rect Camera::worldRect() const {
    const Vec2 c = transform().position().xy();
    const float h = _orthographicSize * 2, w = h * kScreenWidth / kScreenHeight;
    return {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

void Camera::onEnable() { detail::listCamera(this); }
void Camera::onDisable() { detail::unlistCamera(this); }

}  // namespace engine
