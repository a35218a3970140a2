// ParticleSystem: a small CPU particle system for bursts (hits, sparkles, confetti).
// Particles live in world space: once emitted they do not follow the object. Each has a
// lifetime, a start speed in a direction within the spread, a start size; its size and
// colour run from the "over life" start values to the end values; gravity pulls it.
//
//   auto* ps = object->addComponent<engine::ParticleSystem>();
//   ps->burstCount = 24; ps->startLifetime = {0.4f, 0.8f}; ps->startSpeed = {2, 4};
//   ps->colorOverLifeEnd = engine::Color(1, 1, 1, 0);
//   ps->play();                                   // or emit(n) at any time
//
// Every random choice comes from engine::Random in a fixed order, so a seeded run repeats.
// The particle pool is allocated once (maxParticles); emitting past it drops the extra.
#pragma once

#include <vector>

#include "engine/render/Drawable.h"
#include "engine/render/Sprite.h"

namespace engine {

struct FloatRange {
    float min = 0, max = 0;
    constexpr FloatRange() = default;
    constexpr FloatRange(float v) : min(v), max(v) {}
    constexpr FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

class ParticleSystem : public Drawable {
public:
    // --- tuning (set before play; changes apply to new particles) ---
    int maxParticles = 256;
    int burstCount = 10;                 // emitted when play() starts
    float rateOverTime = 0;              // particles per second while playing
    float duration_sec = 1;              // how long a play emits at rateOverTime
    bool looping = false;
    bool playOnAwake = false;            // play when the object first updates
    FloatRange startLifetime{1};         // seconds
    FloatRange startSpeed{2};            // world units per second
    FloatRange startSize{0.2f};          // world units (the particle's width and height)
    float direction_deg = 90;            // 0 = right, 90 = up
    float spread_deg = 360;              // directions within direction ± spread / 2
    float shapeRadius = 0;               // emitted from a disc of this radius
    Vec2 gravity{0, 0};                  // world units per second squared
    Color startColor = Color::white();
    float sizeOverLifeStart = 1, sizeOverLifeEnd = 1;     // multipliers of the start size
    Color colorOverLifeStart = Color::white(), colorOverLifeEnd = Color::white();
    Sprite sprite;                       // the particle's image (none: a soft round dot)
    BlendMode blend = BlendMode::Alpha;

    // --- control ---
    void play();
    // Stops emitting; with clear the live particles vanish too.
    void stop(bool clear = false);
    void emit(int count);
    void clear() { _alive = 0; }
    bool isPlaying() const { return _playing; }
    // Emitting, or particles still alive.
    bool isAlive() const { return _playing || _alive > 0; }
    int particleCount() const { return _alive; }

    struct Particle {
        Vec2 position, velocity;
        float age = 0, lifetime = 1, size = 1;
    };
    const Particle* particles() const { return _pool.data(); }

    // Advances the particles by dt_sec (update() does this with the frame's scaled time).
    void simulate(float dt_sec);

    void draw(RenderBatch& batch, const CameraView& view) override;

protected:
    void start() override;
    void update() override;

private:
    void reservePool();
    void emitOne(Vec2 origin);

    std::vector<Particle> _pool;
    int _alive = 0;
    bool _playing = false;
    float _playTime = 0;
    float _emitDebt = 0;  // fractional particles owed to rateOverTime
    float _densityDebt = 0;  // fractional particles owed to the quality level's density
};

}  // namespace engine
