// ParticleSystem: emission from engine::Random, a fixed pool, simulation on the scaled clock
// and one quad per live particle.
#include "engine/render/ParticleSystem.h"

#include <SDL.h>

#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Quality.h"

namespace engine {
namespace {

float pick(FloatRange r) { return r.min == r.max ? r.min : Random::range(r.min, r.max); }

// A soft round dot: the image of particles that have no sprite.
Texture* dotTexture() {
    static Texture* dot = nullptr;
    if (dot) return dot;
    const int n = 64;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    for (int y = 0; y < n; ++y) {
        auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < n; ++x) {
            const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = clamp01((1 - d) * 4);  // solid centre, soft rim
            row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
            row[x * 4 + 3] = static_cast<uint8_t>(a * 255 + 0.5f);
        }
    }
    static std::unique_ptr<Texture> owned = Texture::fromSurface("<particle dot>", s);
    dot = owned.get();
    return dot;
}

}  // namespace

void ParticleSystem::reservePool() {
    const size_t cap = static_cast<size_t>(maxParticles > 0 ? maxParticles : 0);
    if (_pool.size() != cap) {
        _pool.resize(cap);
        if (_alive > static_cast<int>(cap)) _alive = static_cast<int>(cap);
    }
}

void ParticleSystem::start() {
    reservePool();
    if (playOnAwake) play();
}

void ParticleSystem::play() {
    reservePool();
    _playing = true;
    _playTime = 0;
    _emitDebt = 0;
    emit(burstCount);
}

void ParticleSystem::stop(bool clearParticles) {
    _playing = false;
    if (clearParticles) _alive = 0;
}

void ParticleSystem::emit(int count) {
    reservePool();
    // The quality level thins the particles; the fraction left over counts towards the next emit.
    if (const float density = Quality::particleDensity(); density < 1 && count > 0) {
        _densityDebt += static_cast<float>(count) * density;
        count = static_cast<int>(_densityDebt);
        _densityDebt -= static_cast<float>(count);
    }
    const Vec2 origin = transform().position().xy();
    for (int i = 0; i < count && _alive < static_cast<int>(_pool.size()); ++i) emitOne(origin);
}

void ParticleSystem::emitOne(Vec2 origin) {
    Particle& p = _pool[_alive++];
    // Draw order is fixed: lifetime, speed, size, angle, then the disc position.
    p.lifetime = std::max(1e-3f, pick(startLifetime));
    const float speed = pick(startSpeed);
    p.size = pick(startSize);
    const float angle = (direction_deg + (spread_deg > 0 ? Random::range(-0.5f, 0.5f) * spread_deg : 0)) * kDegToRad;
    p.velocity = Vec2{std::cos(angle), std::sin(angle)} * speed;
    p.position = origin;
    if (shapeRadius > 0) {
        const float a = Random::range(0.0f, 2 * kPi), r = shapeRadius * std::sqrt(Random::value());
        p.position += Vec2{std::cos(a), std::sin(a)} * r;
    }
    p.age = 0;
}

void ParticleSystem::update() { simulate(Time::deltaTime()); }

void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    // Age and move; dead particles are replaced by the last live one (order is not kept).
    for (int i = 0; i < _alive;) {
        Particle& p = _pool[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = _pool[--_alive];
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!_playing) return;
    _playTime += dt;
    if (rateOverTime > 0) {
        _emitDebt += rateOverTime * dt;
        const int n = static_cast<int>(_emitDebt);
        _emitDebt -= n;
        emit(n);
    }
    if (_playTime >= duration_sec) {
        if (looping) {
            _playTime = std::fmod(_playTime, std::max(duration_sec, 1e-3f));
            emit(burstCount);
        } else {
            _playing = false;
        }
    }
}

void ParticleSystem::draw(RenderBatch& batch, const CameraView& view) {
    if (_alive == 0) return;
    Texture* texture = sprite.valid() ? sprite.texture : dotTexture();
    const Rect uv = sprite.valid() ? sprite.uv() : Rect{0, 0, 1, 1};
    const Affine2D map = view.affine();
    // A material's tint (the UI sets it from the widget standing for this system) colours all.
    const Material* m = firstMaterial();
    const Color tint = m ? m->getColor(MaterialIds::tintColor(), Color::white()) : Color::white();
    Vertex* v = batch.quads(texture, blend, _alive, look());
    for (int i = 0; i < _alive; ++i, v += 4) {
        const Particle& p = _pool[i];
        const float t = p.age / p.lifetime;
        const float half = p.size * lerp(sizeOverLifeStart, sizeOverLifeEnd, t) * 0.5f;
        const Color32 c = Color32::from(startColor * Color::lerp(colorOverLifeStart, colorOverLifeEnd, t) * tint);
        const Vec2 tl = map.apply(p.position + Vec2{-half, half}), br = map.apply(p.position + Vec2{half, -half});
        v[0] = {tl, c, {uv.x, uv.y}};
        v[1] = {{br.x, tl.y}, c, {uv.x + uv.width, uv.y}};
        v[2] = {br, c, {uv.x + uv.width, uv.y + uv.height}};
        v[3] = {{tl.x, br.y}, c, {uv.x, uv.y + uv.height}};
    }
}

}  // namespace engine
