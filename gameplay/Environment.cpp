// The environment effect's settling, and pixel-perfect quads.
#include "gameplay/Environment.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

using engine::Vec3;

// Sets one scale on all three axes at once; update() then eases it back from there.
void EnvEffectController::setEnvVFXSize(float target) {
    if (envVFX) envVFX->transform().setLocalScale({target, target, target});
}

void EnvEffectController::update() {
    if (!envVFX) return;
    engine::Transform& t = envVFX->transform();
    const Vec3 s = t.localScale();
    // With the default 0.2, a size of 1.5 becomes 1.4, then 1.32.
    t.setLocalScale(s + (Vec3::one() - s) * envVFXScaleDamp);
}

void QuadHelper::SetToPixelPerfect() {
    auto* renderer = gameObject().getComponent<engine::SpriteRenderer>();
    engine::Texture* texture = nullptr;
    // A material takes precedence: if its mainTexture is null, the sprite's texture is not tried.
    if (renderer) texture = renderer->material() ? renderer->material()->mainTexture : renderer->sprite().texture;
    if (!texture) {
        engine::Log::error("QuadHelper '" + gameObject().name() + "': no texture to size the quad by");
        return;
    }
    // Orthographic size is half the view's height in world units, hence half the screen height
    // here.
    const float pixelsPerUnit = engine::Camera::kScreenHeight * 0.5f / OrthographicSize;
    const Vec3 s = transform().localScale();
    transform().setLocalScale({texture->width() / pixelsPerUnit, texture->height() / pixelsPerUnit, s.z});
}
