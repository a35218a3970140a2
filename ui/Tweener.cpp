// The UI tweener's factor, steps, styles and events.
#include "ui/Tweener.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "ui/Toolkit.h"

namespace ui {

Tweener* Tweener::current = nullptr;

namespace {
// A factor this close to an end counts as there: sums of float frame times drift.
constexpr double kEndEpsilon = 1e-6;
}  // namespace

void Tweener::setTweenFactor(float f) { _factor = std::clamp(f, 0.0f, 1.0f); }

float Tweener::amountPerDelta() const {
    // With no duration this gives a steep 1000 per second, signed, in place of a division by zero;
    // 0.5 s played backward gives -2. step() works out its own change.
    if (duration <= 0) return 1000.0f * static_cast<float>(_direction);
    return static_cast<float>(_direction) / duration;
}

void Tweener::play(bool forward) {
    _direction = forward ? 1 : -1;
    setEnabled(true);
    if (isActiveAndEnabled()) step();
}

void Tweener::resetToBeginning() {
    onReset.raise();
    _started = false;
    _startedRaised = false;
    _factor = _direction < 0 ? 1.0 : 0.0;
    sample(static_cast<float>(_factor), false);
}

void Tweener::restartForward(float duration_sec, float delay_sec) {
    duration = duration_sec;
    delay = delay_sec;
    _started = false;
    _startedRaised = false;
    _factor = 0;
    _direction = 1;
    setEnabled(true);
}

void Tweener::sample(float factor, bool isFinished) {
    float f = std::clamp(factor, 0.0f, 1.0f);
    f = tween::evaluate(method, f);
    if (!animationCurve.empty()) f = animationCurve.evaluate(f);
    onTweenUpdate(f, isFinished);
}

void Tweener::step() {
    const double now = ignoreTimeScale ? engine::Time::unscaledTimeAsDouble() : engine::Time::timeAsDouble();
    double delta = ignoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
    const int64_t frame = engine::Time::frameCount();
    if (_lastStepFrame == frame) delta = 0;  // once per frame, however often it is asked
    _lastStepFrame = frame;
    if (!_started) {
        _started = true;
        _startedRaised = false;
        _startTime = now + delay;
        delta = 0;
    }
    if (now < _startTime - kEndEpsilon) return;  // float delays against the double clock
    if (!_startedRaised) {
        _startedRaised = true;
        // A start time of 1.10, now at 1.12 and a 0.05 s frame leave a delta of 0.02.
        delta = std::clamp(now - _startTime, 0.0, delta);  // only the part of the frame after the delay
        onStarted.raise();
        // A listener may have disabled the tweener; going on would move and sample it after
        // onDisable cleared its run.
        if (!isActiveAndEnabled()) return;
    }
    _factor += duration <= 0 ? static_cast<double>(_direction) : _direction * delta / duration;

    if (style == Style::Loop) {
        // 1.25 wraps to 0.25 and, playing backward, -0.25 to 0.75; exactly 1 is left alone, so the
        // end value can show.
        if (_factor > 1 || _factor < 0) _factor -= std::floor(_factor);
    } else if (style == Style::PingPong) {
        // 1.25 folds back to 0.75 and -0.25 to 0.25, each with the direction turned.
        if (_factor > 1) { _factor = 1 - (_factor - std::floor(_factor)); _direction = -_direction; }
        else if (_factor < 0) { _factor = -_factor; _factor -= std::floor(_factor); _direction = -_direction; }
    }

    const bool reachedEnd = _direction > 0 ? _factor >= 1 - kEndEpsilon : _factor <= kEndEpsilon;
    if (style == Style::Once && reachedEnd) {
        // Snaps to the exact end, as the epsilon lets 0.9999995 count as finished.
        _factor = _direction > 0 ? 1.0 : 0.0;
        sample(static_cast<float>(_factor), true);
        // Disabled before onFinished is raised, so a listener that calls play() again is not
        // switched off afterwards.
        setEnabled(false);
        // Saved and restored because a listener may finish another tweener, which raises its own
        // event within this one.
        Tweener* before = current;
        current = this;
        onFinished.raise();
        current = before;
        return;
    }
    sample(static_cast<float>(_factor), false);
}

void Tweener::onEnable() { Toolkit::registerTweener(this); }

void Tweener::onDisable() {
    Toolkit::unregisterTweener(this);
    // Enabling again waits out the delay anew, but the factor is kept, so the run goes on from
    // where it stopped.
    _started = false;
    _startedRaised = false;
}

}  // namespace ui
