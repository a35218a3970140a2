// A tweener that starts and stops the particle system on its object (and those below it) in
// step with a named animation: stopped while waiting out its delay, played when the delay
// ends, optionally stopped at the end. Its duration is the longest non-looping particle
// system's duration (plus f_useParticleAddedDuration). An object without a particle system
// makes every operation do nothing.
#pragma once

#include "engine/core/Event.h"
#include "ui/Tweener.h"

namespace engine {
class ParticleSystem;
}

class TweenParticles : public ui::Tweener {
public:
    static inline engine::Event<engine::ParticleSystem*> OnPlay;
    static inline engine::Event<engine::ParticleSystem*> OnStop;

    bool b_stopBeforeStart = true;
    bool b_playAfterDelay = true;
    bool b_startEmissionAfterDelay = false;
    bool b_stopEmissionAfterDelay = false;
    bool b_stopAfterFinish = false;
    bool b_stopEmissionAfterFinish = true;
    bool b_useParticleDuration_NonLoop = false;
    float f_useParticleAddedDuration = 0;
    float f_psDuration = 0;

    void _Play();
    void _Stop();
    void _StartEmission();
    void _StopEmission();
    void CacheDuration();
    float totalDuration() const override;

protected:
    void onTweenUpdate(float f, bool finished) override;

private:
    engine::ParticleSystem* system() const;
    template <class F>
    void forEachSystem(F&& f) const;

    mutable engine::Handle<engine::ParticleSystem> _ps;
    mutable bool _looked = false;
    bool m_wasStarted = false;
};

// Four kinds placed by the scenes; they behave as TweenParticles.
class TweenParticles_EnableEmission : public TweenParticles {};
class TweenParticles_Play : public TweenParticles {};
class TweenParticles_Stop : public TweenParticles {};
class TweenParticles_StopEmission : public TweenParticles {};
