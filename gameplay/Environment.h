// The play field's look: the environment effect that pulses and settles, a helper that sizes a
// textured quad to one texel per screen pixel, and the play-field camera's (empty) behaviour.
#pragma once

#include "engine/core/Object.h"

// Scales the environment effect back towards 1 by a fifth of the difference per frame.
class EnvEffectController : public engine::Behaviour {
public:
    engine::Handle<engine::GameObject> envVFX;  // the environment particle effect
    float envVFXScaleDamp = 0.2f;

    void setEnvVFXSize(float target);

protected:
    void update() override;
};

// Sizes its object's textured quad so that one texel covers one screen pixel under a camera
// of orthographic size OrthographicSize.
class QuadHelper : public engine::Behaviour {
public:
    static inline float OrthographicSize = 10.12f;
    void SetToPixelPerfect();
};

// The play-field camera's behaviour; it has no fields and does no work.
class CameraController : public engine::Behaviour {};
