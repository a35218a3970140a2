// Particle start and stop in step with a tweener.
#include "uikit/TweenParticles.h"

#include <algorithm>
#include <vector>

#include "engine/render/ParticleSystem.h"

engine::ParticleSystem* TweenParticles::system() const {
    if (!_looked) {
        // A failed lookup is remembered too, so a particle system added later is not found. The
        // first successful call also overwrites duration through CacheDuration, although this
        // method is const.
        _looked = true;
        _ps.reset(gameObject().getComponent<engine::ParticleSystem>());
        if (_ps) const_cast<TweenParticles*>(this)->CacheDuration();
    }
    return _ps.get();
}

template <class F>
void TweenParticles::forEachSystem(F&& f) const {
    std::vector<engine::ParticleSystem*> all;
    gameObject().getComponentsInChildren<engine::ParticleSystem>(all, true);
    for (engine::ParticleSystem* ps : all) f(*ps);
}

void TweenParticles::CacheDuration() {
    float longest = 0;
    forEachSystem([&](engine::ParticleSystem& ps) {
        // Looping systems have no end to wait for and are left out. Systems of 1.5 and 2 seconds
        // with 0.5 added give a duration of 2.5; if all of them loop, only the added time remains.
        if (!ps.looping) longest = std::max(longest, ps.duration_sec);
    });
    f_psDuration = longest;
    duration = f_psDuration + f_useParticleAddedDuration;
}

float TweenParticles::totalDuration() const {
    // Calling system() first matters: it fills f_psDuration before the sum reads it.
    if (b_useParticleDuration_NonLoop && system()) return delay + f_psDuration + f_useParticleAddedDuration;
    return ui::Tweener::totalDuration();
}

// The particle systems have no separate emission switch: emitting is playing.
void TweenParticles::_Play() {
    engine::ParticleSystem* ps = system();
    if (!ps) return;
    // The whole tree is advanced by this system's duration, as one effect.
    const float advance_sec = ps->duration_sec;
    forEachSystem([advance_sec](engine::ParticleSystem& p) { p.simulate(advance_sec); });
    // Listeners run after the systems have been advanced but before they play.
    OnPlay.raise(ps);
    forEachSystem([](engine::ParticleSystem& p) { p.play(); });
}

void TweenParticles::_Stop() {
    engine::ParticleSystem* ps = system();
    if (!ps) return;
    // Raised before the stop, so listeners run ahead of it; _StopEmission stops the same systems
    // without raising anything.
    OnStop.raise(ps);
    forEachSystem([](engine::ParticleSystem& p) { p.stop(); });
}

void TweenParticles::_StartEmission() {
    engine::ParticleSystem* ps = system();
    if (!ps) return;
    // The system's own state decides: a stopped system starts again with all its children.
    if (!ps->isPlaying()) forEachSystem([](engine::ParticleSystem& p) { p.play(); });
}

void TweenParticles::_StopEmission() {
    if (!system()) return;
    forEachSystem([](engine::ParticleSystem& p) { p.stop(); });
}

void TweenParticles::onTweenUpdate(float, bool) {
    if (!system()) return;
    // The raw factor is used so that a curve cannot trigger a stop in mid-run.
    const float raw = tweenFactor();
    if (started()) {
        // Fires only on the update where started() turns true, and not when playing backward.
        if (!m_wasStarted && direction() == Direction::Forward && b_playAfterDelay) _Play();
    } else if (raw == 0 && b_stopBeforeStart) {
        _Stop();
    }
    if (raw == 1 && b_stopAfterFinish) _Stop();
    // Must stay last: the test above needs the state from the previous update.
    m_wasStarted = started();
}
