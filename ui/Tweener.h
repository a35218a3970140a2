// The UI tweener: the base of every UI animation component. It animates one property of its
// object from a start value (factor 0) to an end value (factor 1).
//
//   - delay seconds after it is enabled (or reset), then `duration` seconds per run; the
//     factor moves 1/duration per second toward 1 playing forward, toward 0 playing backward;
//   - each step eases the factor (method, then the curve when one is set) and hands it to the
//     subclass's onTweenUpdate with a finished flag;
//   - style Once stops at the end it reaches: it samples that end as finished, disables itself
//     and raises onFinished; Loop starts over; PingPong turns round;
//   - it advances only while enabled on an active object, once per frame, on scaled time or
//     (ignoreTimeScale) on real time; play() also performs one step at once;
//   - the started flag is set by the first step after it was enabled or reset (its delay
//     counts from then) and cleared by resetToBeginning and by disabling;
//   - totalDuration() (delay + duration) may be overridden by layouts and particle tweens;
//     b_ignored keeps a tweener out of a named animation's duration.
//
// An enabled tweener plays: scenes that build tweeners for later disable them.
#pragma once

#include <functional>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "tween/Curve.h"
#include "tween/Ease.h"

namespace ui {

class Tweener : public engine::Behaviour {
public:
    enum class Style { Once, Loop, PingPong };
    enum class Direction { Reverse = -1, Toggle = 0, Forward = 1 };

    // ---- authored settings ----
    tween::Ease method = tween::Ease::Linear;
    tween::Curve animationCurve;  // empty: no curve
    Style style = Style::Once;
    float delay = 0;              // seconds
    float duration = 1;           // seconds
    int tweenGroup = 0;
    bool ignoreTimeScale = false; // run on real time
    bool b_ignored = false;       // not counted in a named animation's duration

    // ---- events ----
    engine::Event<> onStarted;    // the delay has passed
    engine::Event<> onFinished;   // a once-style run reached its end
    engine::Event<> onReset;      // resetToBeginning
    // The tweener whose onFinished is being raised, else none.
    static Tweener* current;

    // The raw linear factor, 0..1.
    float tweenFactor() const { return static_cast<float>(_factor); }
    // Sets the factor (clamped to 0..1) without sampling.
    void setTweenFactor(float f);
    // Change of factor per second, signed by direction.
    float amountPerDelta() const;
    Direction direction() const { return _direction < 0 ? Direction::Reverse : Direction::Forward; }
    bool started() const { return _started; }
    virtual float totalDuration() const { return delay + duration; }

    // Enables the tweener, takes the direction and performs one step now.
    void play(bool forward = true);
    void playForward() { play(true); }
    void playReverse() { play(false); }
    void toggle() { play(_direction < 0); }
    // Sets the direction without playing (Toggle flips it).
    void setDirection(Direction d) { _direction = d == Direction::Toggle ? -_direction : static_cast<int>(d); }
    // Raises onReset, clears the started flag (the delay applies again) and samples the start
    // of the current direction (factor 0 forward, 1 backward).
    void resetToBeginning();
    // Eases the factor and hands it to the subclass.
    void sample(float factor, bool isFinished);
    // One advance (the UI frame calls it for every enabled tweener).
    void step();

    // Copies between the object's current value and the start or end value.
    virtual void setStartToCurrentValue() {}
    virtual void setEndToCurrentValue() {}
    virtual void setCurrentValueToStart() {}
    virtual void setCurrentValueToEnd() {}

    // Finds a tweener of kind T on the object (adds one when there is none), gives it the
    // duration and restarts it forward from factor 0.
    template <class T>
    static T* begin(engine::GameObject& object, float duration_sec, float delay_sec = 0) {
        T* t = object.getComponent<T>();
        if (!t) t = object.addComponent<T>();
        t->restartForward(duration_sec, delay_sec);
        return t;
    }
    // The end of every begin operation: a tweener given no duration shows its end value at
    // once and stays off.
    void endAtOnceWhenInstant(float duration_sec) {
        if (duration_sec > 0) return;
        sample(1, true);
        setEnabled(false);
    }
    // Plays again forward from the beginning after delay_sec (even after a backward play);
    // with no duration, shows the end at once.
    void replayForward(float delay_sec, float duration_sec) {
        delay = delay_sec;
        setDirection(Direction::Forward);
        resetToBeginning();
        if (duration_sec <= 0) {
            endAtOnceWhenInstant(duration_sec);
            return;
        }
        duration = duration_sec;
        play(true);
    }

protected:
    // The eased factor (may leave 0..1 with overshooting eases) and whether this is the end.
    virtual void onTweenUpdate(float factor, bool isFinished) = 0;
    void onEnable() override;
    void onDisable() override;
    void restartForward(float duration_sec, float delay_sec);

private:
    double _factor = 0;
    int _direction = 1;
    bool _started = false;
    bool _startedRaised = false;
    double _startTime = 0;
    int64_t _lastStepFrame = -1;
};

}  // namespace ui
