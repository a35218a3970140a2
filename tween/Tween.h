// The tween engine: tweens of floats, 2- and 3-vectors and colours through getter/setter pairs,
// sequences of tweens, intervals and callbacks, and the registry that advances them.
//
//   auto t = tween::to([&] { return alpha; }, [&](float a) { alpha = a; }, 1.0f, 0.25f);
//   t->setEase(tween::Ease::OutBack).setDelay(0.1f).onComplete([] { ... });
//
//   auto seq = tween::sequence();
//   seq->append(tween::localMove(tr, {0, 200, 0}, 0.3f)).appendInterval(0.5f).appendCallback([] { ... });
//
// Timeline of one tween: delay, then `loops` runs of `duration` (restart or yoyo), positions in
// seconds with the delay included. Tweens start playing on their own; the registry advances
// them once per frame in the engine's Animate phase, on the scaled clock (following the time
// scale) or, with setUnscaledTime, on real time. A tween made during a frame starts counting
// from that frame: its first advance is by zero seconds.
//
// Callbacks: onStart (after the delay, once), onUpdate (every advance), onStepComplete (end of
// every loop), onComplete (end of the last loop), onKill. A completed tween is killed unless
// setAutoKill(false). A tween linked to an object (setLink; the transform shortcuts link
// themselves) is killed when the object is destroyed and never touches it afterwards.
//
// A tween placed in a sequence belongs to it: the sequence drives its time and the tween's own
// play, pause, complete and kill are refused. Sequences accept new items until they start.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "tween/Curve.h"
#include "tween/Ease.h"

namespace tween {

enum class LoopType { Restart, Yoyo };

class Tween;
class Sequence;
template <class T>
class ValueTween;
using TweenPtr = std::shared_ptr<Tween>;
using SequencePtr = std::shared_ptr<Sequence>;

class Tween : public std::enable_shared_from_this<Tween> {
public:
    using Callback = std::function<void()>;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // ---- settings (chainable) ----
    Tween& setDelay(float delay_sec);
    // loops: how many runs of the duration; -1 repeats for ever.
    Tween& setLoops(int loops, LoopType type = LoopType::Restart);
    Tween& setEase(Ease ease);
    Tween& setEase(Curve curve);  // the curve maps the linear progress 0..1 to the eased one
    // Runs on real time, ignoring the engine's time scale (top-level tweens only).
    Tween& setUnscaledTime(bool on = true);
    Tween& setLink(engine::GameObject* object);
    Tween& setAutoKill(bool on);
    Tween& onStart(Callback callback);
    Tween& onUpdate(Callback callback);
    Tween& onStepComplete(Callback callback);
    Tween& onComplete(Callback callback);
    Tween& onKill(Callback callback);

    // ---- control ----
    void play();
    void pause();
    // Back to the start (before the delay) and playing again; start values are kept.
    void restart();
    // Back to the start and paused.
    void rewind();
    // Jumps to the end now: the remaining callbacks of a sequence run, then onComplete.
    // A tween that loops for ever ends its current run.
    void complete();
    // Stops the tween for good (after completing it when asked).
    void kill(bool complete = false);
    // Moves to a position in seconds on the whole timeline (delay included) and renders it.
    void gotoTime(float position_sec);

    // ---- state ----
    bool isActive() const { return !_killed; }
    bool isPlaying() const { return !_killed && _playing && !_completed; }
    bool isComplete() const { return _completed; }
    bool hasStarted() const { return _startFired; }
    bool isNested() const { return _nested; }
    bool unscaledTime() const { return _unscaled; }
    float delay() const { return _delay; }
    float duration() const { return _duration; }  // one loop
    int loops() const { return _loops; }
    LoopType loopType() const { return _loopType; }
    // duration × loops, without the delay; infinity when looping for ever.
    float totalDuration() const;
    // delay + totalDuration().
    float fullDuration() const;
    // Position on the whole timeline, delay included.
    float elapsed() const { return static_cast<float>(_position); }
    int completedLoops() const;

protected:
    Tween() = default;
    // Renders the tween at a time inside one loop (0..duration, already eased and turned for
    // yoyo runs); loop is the index of the run.
    virtual void renderAt(double localTime, int loop) = 0;
    // Called once, when the delay has passed for the first time (start values are taken here).
    virtual void onFirstStart() {}
    // Puts the tween back at its start values without callbacks.
    virtual void rewindToStart();
    virtual void killChildren() {}

    void goTo(double position);
    double easedLocal(double local) const;
    bool linkAlive() const { return !_hasLink || _link.get() != nullptr; }
    void fire(const Callback& cb) const { if (cb) cb(); }

    float _delay = 0;
    float _duration = 0;
    int _loops = 1;
    LoopType _loopType = LoopType::Restart;
    Ease _ease = Ease::Linear;
    Curve _curve;
    bool _useCurve = false;
    bool _unscaled = false;
    bool _autoKill = true;
    bool _hasLink = false;
    engine::Handle<engine::GameObject> _link;

    double _position = 0;
    bool _playing = true;
    bool _startFired = false;
    bool _completed = false;
    bool _killed = false;
    bool _nested = false;
    uint64_t _bornUpdate = 0;
    bool _bornInUpdate = false;

    Callback _onStart, _onUpdate, _onStepComplete, _onComplete, _onKill;

private:
    friend class Tweens;
    friend class Sequence;
    int timingLoops() const;
    void locate(double t, int& loop, double& local) const;
    void renderLoop(int loop, double local);
};

// A tween of one value of type T (float, Vec2, Vec3 or Color) from its value at the start
// (or a value given with from) to an end value.
template <class T>
class ValueTween : public Tween {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T&)>;

    // Use tween::to(); public for make_shared.
    ValueTween(Getter getter, Setter setter, T end, float duration_sec)
        : _getter(std::move(getter)), _setter(std::move(setter)), _end(end) { _duration = duration_sec > 0 ? duration_sec : 0; }

    // Starts from this value (set at once) instead of the value at the start.
    ValueTween& from(T start) {
        _start = start;
        _fromSet = true;
        if (_setter && linkAlive()) _setter(start);
        return *this;
    }
    // The end value is an offset from the start value.
    ValueTween& setRelative(bool on = true) { _relative = on; return *this; }
    // Changes the end value; takes effect on the next render.
    ValueTween& changeEndValue(T end) {
        _end = end;
        if (_startFired) _endAbs = _relative ? add(_start, _end) : _end;
        return *this;
    }
    T startValue() const { return _start; }
    T endValue() const { return _startFired ? _endAbs : _end; }

protected:
    void onFirstStart() override {
        if (!_fromSet && _getter) _start = _getter();
        _endAbs = _relative ? add(_start, _end) : _end;
    }
    void renderAt(double localTime, int) override {
        if (!_setter || !_startFired || !linkAlive()) return;
        const float f = _duration > 0 ? static_cast<float>(localTime / _duration) : 1.0f;
        _setter(mix(_start, _endAbs, f));
    }

private:
    static float mix(float a, float b, float t) { return a + (b - a) * t; }
    static engine::Vec2 mix(engine::Vec2 a, engine::Vec2 b, float t) { return engine::Vec2::lerp(a, b, t); }
    static engine::Vec3 mix(engine::Vec3 a, engine::Vec3 b, float t) { return engine::Vec3::lerp(a, b, t); }
    static engine::Color mix(engine::Color a, engine::Color b, float t) { return engine::Color::lerp(a, b, t); }
    static float add(float a, float b) { return a + b; }
    static engine::Vec2 add(engine::Vec2 a, engine::Vec2 b) { return a + b; }
    static engine::Vec3 add(engine::Vec3 a, engine::Vec3 b) { return a + b; }
    static engine::Color add(engine::Color a, engine::Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }

    Getter _getter;
    Setter _setter;
    T _start{};
    T _end{};
    T _endAbs{};
    bool _fromSet = false;
    bool _relative = false;
};

// A timeline of tweens, intervals and callbacks. Callbacks run when the timeline passes their
// time going forward (a yoyo run going back does not run them).
class Sequence : public Tween {
public:
    Sequence() = default;  // use tween::sequence()

    // At the end of the timeline.
    Sequence& append(TweenPtr tween);
    // At the start of the item appended or joined last.
    Sequence& join(TweenPtr tween);
    // At a time from the start of the timeline.
    Sequence& insert(float at_sec, TweenPtr tween);
    // At the start; everything else moves later by its length.
    Sequence& prepend(TweenPtr tween);
    Sequence& appendInterval(float interval_sec);
    Sequence& prependInterval(float interval_sec);
    Sequence& appendCallback(Callback callback);
    Sequence& insertCallback(float at_sec, Callback callback);

    size_t itemCount() const { return _items.size(); }

protected:
    void renderAt(double localTime, int loop) override;
    void rewindToStart() override;
    void killChildren() override;

private:
    struct Item {
        double start = 0;
        TweenPtr tween;     // or
        Callback callback;  // a callback at start
    };
    bool canAdd(const TweenPtr& tween, const char* what);
    void add(double start, TweenPtr tween);
    void recomputeDuration();
    void shiftAll(double by);
    void rewindChildren();

    std::vector<Item> _items;
    double _lastStart = 0;
    double _renderedTime = -1;  // last local time rendered; -1 before the first pass
    int _renderedLoop = -1;
    double _end = 0;            // the timeline's length, intervals included
};

// The registry of live top-level tweens.
class Tweens {
public:
    // Advances every playing top-level tween; the engine's Animate phase calls it each frame.
    static void update(float scaled_dt, float unscaled_dt);
    // Kills every tween (completing them first when asked); returns how many.
    static int killAll(bool complete = false);
    // Kills the tweens linked to an object.
    static int killLinked(const engine::GameObject* object, bool complete = false);
    // Live top-level tweens (sequence members not counted).
    static size_t activeCount();
    // Drops every tween without running callbacks (tests, a fresh engine).
    static void clear();

private:
    friend class Tween;
    friend class Sequence;
    friend void registerTween(const TweenPtr& tween);
    static void add(const TweenPtr& tween);
};

// Registers a new tween with the registry (the factories do it).
void registerTween(const TweenPtr& tween);

// Makes and registers a tween or sequence of type T.
template <class T, class... Args>
std::shared_ptr<T> makeTween(Args&&... args) {
    auto t = std::make_shared<T>(std::forward<Args>(args)...);
    registerTween(t);
    return t;
}

// ---- factories ----

template <class T>
std::shared_ptr<ValueTween<T>> to(std::type_identity_t<std::function<T()>> getter,
                                  std::type_identity_t<std::function<void(const T&)>> setter, T end,
                                  float duration_sec) {
    return makeTween<ValueTween<T>>(std::move(getter), std::move(setter), end, duration_sec);
}

// A float running from one value to another; onValue hears every value.
std::shared_ptr<ValueTween<float>> value(float from, float to, float duration_sec,
                                         std::function<void(float)> onValue);

SequencePtr sequence();

// Calls back after a delay (a sequence holding an interval and a callback).
SequencePtr delayedCall(float delay_sec, Tween::Callback callback, bool unscaledTime = false);

// Transform shortcuts; each is linked to the transform's object.
std::shared_ptr<ValueTween<engine::Vec3>> localMove(engine::Transform& transform, engine::Vec3 to, float duration_sec);
std::shared_ptr<ValueTween<engine::Vec3>> move(engine::Transform& transform, engine::Vec3 to, float duration_sec);
std::shared_ptr<ValueTween<engine::Vec3>> scale(engine::Transform& transform, engine::Vec3 to, float duration_sec);
std::shared_ptr<ValueTween<float>> localRotateZ(engine::Transform& transform, float toDegrees, float duration_sec);

}  // namespace tween
