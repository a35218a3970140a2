// Tween timelines, sequences and the registry that advances them.
//
// Index:
//   settings and control     Tween::set*, play, pause, restart, rewind, complete, kill
//   the timeline             Tween::goTo, locate, renderLoop
//   sequences                Sequence::append … renderAt, rewindChildren
//   registry                 Tweens::update, killAll, killLinked, clear
//   factories                value, sequence, delayedCall, transform shortcuts
#include "tween/Tween.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace tween {
namespace {

// Positions within this much of the end count as the end: sums of float frame times drift.
constexpr double kEndEpsilon_sec = 1e-6;

// The list that drives top-level tweens. The updates counter numbers the passes so that a new
// tween can tell whether its first pass is the one right after its creation. While inUpdate is
// set, entries must not be erased, because the pass walks active by index. A hook of 0 means the
// frame callback has not been installed.
struct Registry {
    std::vector<TweenPtr> active;
    uint64_t updates = 0;
    bool inUpdate = false;
    int hook = 0;
};

// A function-local static, built on first use, so it is ready however early the first tween is
// made.
Registry& registry() {
    static Registry r;
    return r;
}

// Runs on every add but installs the callback only once. Both the scaled and the unscaled frame
// time are passed on, and each tween picks its own.
void ensureHook() {
    Registry& r = registry();
    if (r.hook) return;
    r.hook = engine::Engine::addHook(engine::FramePhase::Animate, [] {
        Tweens::update(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
    });
}

}  // namespace

// ---- settings and control --------------------------------------------------------------------

Tween& Tween::setDelay(float delay_sec) {
    _delay = delay_sec > 0 ? delay_sec : 0;
    return *this;
}

Tween& Tween::setLoops(int loops, LoopType type) {
    // Any negative count becomes -1, meaning for ever, and 0 becomes a single run.
    _loops = loops < 0 ? -1 : std::max(1, loops);
    _loopType = type;
    return *this;
}

Tween& Tween::setEase(Ease ease) {
    _ease = ease;
    // The enum ease and the curve exclude each other; whichever was set last is used.
    _useCurve = false;
    return *this;
}

Tween& Tween::setEase(Curve curve) {
    _curve = std::move(curve);
    _useCurve = true;
    return *this;
}

Tween& Tween::setUnscaledTime(bool on) { _unscaled = on; return *this; }
Tween& Tween::setAutoKill(bool on) { _autoKill = on; return *this; }
Tween& Tween::onStart(Callback cb) { _onStart = std::move(cb); return *this; }
Tween& Tween::onUpdate(Callback cb) { _onUpdate = std::move(cb); return *this; }
Tween& Tween::onStepComplete(Callback cb) { _onStepComplete = std::move(cb); return *this; }
Tween& Tween::onComplete(Callback cb) { _onComplete = std::move(cb); return *this; }
Tween& Tween::onKill(Callback cb) { _onKill = std::move(cb); return *this; }

Tween& Tween::setLink(engine::GameObject* object) {
    // Kept apart from the reference so that a tween that was never linked can be told from one
    // whose object has gone. Passing null removes the link.
    _hasLink = object != nullptr;
    _link.reset(object);
    return *this;
}

void Tween::play() {
    if (_nested) { engine::Log::error("Tween: a tween inside a sequence is played by its sequence"); return; }
    _playing = true;
}

void Tween::pause() {
    if (_nested) { engine::Log::error("Tween: a tween inside a sequence is paused with its sequence"); return; }
    _playing = false;
}

// Goes back to position 0, so the delay is waited out again. A killed tween cannot be revived this
// way.
void Tween::restart() {
    if (_killed || _nested) return;
    rewindToStart();
    _playing = true;
}

void Tween::rewind() {
    if (_killed || _nested) return;
    rewindToStart();
    _playing = false;
}

// A finite tween simply jumps to its end through goTo, which fires the callbacks due on the way.
// An endless one has no end to jump to, so its current run is finished by hand below.
void Tween::complete() {
    if (_killed) return;
    if (_nested) { engine::Log::error("Tween: a tween inside a sequence is completed with its sequence"); return; }
    if (_completed) return;
    if (timingLoops() != INT_MAX) {
        goTo(fullDuration());
        return;
    }
    // Looping for ever: end the current run and finish there.
    if (!_startFired) goTo(_delay);
    // The jump to the delay's end may have run the start callback or met a dead link, and either
    // can kill the tween.
    if (_killed) return;
    int loop = 0;
    double local = 0;
    locate(_position - _delay, loop, local);
    renderLoop(loop, _duration);
    _completed = true;
    fire(_onStepComplete);
    fire(_onComplete);
    if (_autoKill && !_killed) kill();
}

// The flag is set before any callback runs, so a callback that calls kill again returns at once.
// The second check is needed because complete() may already have killed the tween, and onKill must
// fire only once. The registry entry is erased later.
void Tween::kill(bool andComplete) {
    if (_killed) return;
    if (_nested) { engine::Log::error("Tween: a tween inside a sequence is killed with its sequence"); return; }
    if (andComplete) complete();
    if (_killed) return;
    _killed = true;
    killChildren();
    fire(_onKill);
}

void Tween::gotoTime(float position_sec) {
    if (_killed) return;
    if (_nested) { engine::Log::error("Tween: a tween inside a sequence moves with its sequence"); return; }
    goTo(position_sec);
}

// An endless tween of zero length counts as length 0, not infinity, in line with timingLoops
// treating it as one run.
float Tween::totalDuration() const {
    if (_loops < 0 && _duration > 0) return kInfinity;
    return _duration * static_cast<float>(std::max(1, _loops));
}

// The delay is counted once, ahead of the first run, and is not repeated for each loop.
float Tween::fullDuration() const { return _delay + totalDuration(); }

int Tween::completedLoops() const {
    if (_position < _delay || _duration <= 0) return _completed ? std::max(1, _loops) : 0;
    const double t = _position - _delay;
    // The small addition absorbs rounding: 2.9999999999 runs count as 3.
    const int n = static_cast<int>(std::floor(t / _duration + 1e-9));
    return _loops > 0 ? std::min(n, _loops) : n;
}

void Tween::rewindToStart() {
    // The start state is drawn only if the tween has started; before that it has changed nothing.
    // _startFired stays set, so a replay does not fire onStart again.
    if (_startFired) renderLoop(0, 0);
    _position = 0;
    _completed = false;
}

// ---- the timeline ----------------------------------------------------------------------------

int Tween::timingLoops() const {
    // INT_MAX stands for endless here, and complete() tests for it.
    if (_loops < 0) return _duration > 0 ? INT_MAX : 1;
    return std::max(1, _loops);
}

// Splits time after the delay into a run index and the time within that run. With three runs of 2
// s, t = 5 gives run 2 at 1 s. t = 6 gives run 2 at 2 s, the end of the last run and not the start
// of a fourth, while the inner boundary t = 4 already belongs to run 2 at 0 s. Zero length always
// lands on the last run.
void Tween::locate(double t, int& loop, double& local) const {
    const int loops = timingLoops();
    if (_duration <= 0) {
        loop = loops - 1;
        local = 0;
        return;
    }
    const double n = std::floor(t / _duration);
    if (n >= static_cast<double>(loops)) {
        loop = loops - 1;
        local = _duration;
        return;
    }
    loop = static_cast<int>(n);
    local = t - n * _duration;
}

// Eases the fraction of the run and scales it back to seconds: halfway through 2 s, InQuad gives
// 0.25 * 2 = 0.5 s. Eases that overshoot give times outside the run.
double Tween::easedLocal(double local) const {
    if (_duration <= 0) return 0;
    const float f = static_cast<float>(local / _duration);
    const float e = _useCurve ? _curve.evaluate(f) : evaluate(_ease, f);
    return static_cast<double>(e) * _duration;
}

void Tween::renderLoop(int loop, double local) {
    // Odd runs of a yoyo are mirrored before easing, so they retrace the same eased path
    // backwards. With runs of 2 s, 0.5 s into run 1 is drawn as 1.5 s.
    const bool back = _loopType == LoopType::Yoyo && (loop % 2) == 1;
    double t = back ? _duration - local : local;
    if (_duration <= 0) t = 0;
    renderAt(easedLocal(t), loop);
}

// The one path by which a tween's position moves: update, gotoTime, complete and a parent sequence
// all come through here. Callbacks may kill the tween, so _killed is checked again after them
// before going on.
void Tween::goTo(double position) {
    if (_killed) return;
    if (!linkAlive()) {
        // A nested tween whose object is gone is just skipped, leaving the rest of its sequence to
        // play on.
        if (!_nested) kill();
        return;
    }
    const double full = fullDuration();
    position = std::clamp(position, 0.0, full);
    if (full - position < kEndEpsilon_sec) position = full;
    const double old = _position;
    _position = position;

    if (position < _delay) {  // waiting out the delay
        // Seeking back into the delay has to restore the start state, since nothing is drawn while
        // waiting.
        if (position < old && _startFired) renderLoop(0, 0);
        _completed = false;
        return;
    }
    if (!_startFired) {
        _startFired = true;
        onFirstStart();
        fire(_onStart);
        if (_killed) return;
    }
    int loop = 0, oldLoop = 0;
    double local = 0, oldLocal = 0;
    locate(position - _delay, loop, local);
    if (old > _delay) locate(old - _delay, oldLoop, oldLocal);
    // A large step may pass several runs. With runs of 1 s, going from 0.5 to 2.5 draws the ends
    // of runs 0 and 1, firing onStepComplete for each, and then draws run 2 at 0.5. Moving
    // backwards skips this loop, so it fires no step callbacks.
    for (int k = oldLoop; k < loop && _duration > 0; ++k) {  // each run ended on the way
        renderLoop(k, _duration);
        fire(_onStepComplete);
        if (_killed) return;
    }
    renderLoop(loop, local);
    fire(_onUpdate);
    if (_killed) return;
    if (position >= full && !_completed) {
        _completed = true;
        // The loop above stops short of the final run, so that run's step callback fires here.
        fire(_onStepComplete);
        if (_killed) return;
        fire(_onComplete);
        // A nested tween is kept after it ends, because its sequence may rewind and replay it.
        if (!_nested && _autoKill && !_killed) kill();
    } else if (position < full) {
        // Seeking back from the end lets the tween complete again later.
        _completed = false;
    }
}

// ---- sequences -------------------------------------------------------------------------------

bool Sequence::canAdd(const TweenPtr& tween, const char* what) {
    // Starts and length must not change once time has run, and a position above 0 already counts,
    // even within the delay.
    if (_startFired || _position > 0 || _killed) {
        engine::Log::warning(std::string("Sequence: can't ") + what + " once the sequence has started");
        return false;
    }
    // Intervals and callbacks pass null, as they have no tween to check.
    if (!tween) return true;
    if (tween.get() == this || tween->_nested || tween->_killed || tween->_startFired) {
        engine::Log::error(std::string("Sequence: can't ") + what +
                           " a tween that is killed, started or already in a sequence");
        return false;
    }
    return true;
}

void Sequence::add(double start, TweenPtr tween) {
    if (tween->_loops < 0) {
        engine::Log::warning("Sequence: a tween looping for ever plays once inside a sequence");
        tween->_loops = 1;
    }
    // From here the sequence alone moves the tween. The registry skips nested tweens and drops
    // them at the end of its next pass.
    tween->_nested = true;
    tween->_playing = true;
    // Remembered for join, which starts its tween together with the one added last.
    _lastStart = start;
    _items.push_back({start, std::move(tween), {}});
    recomputeDuration();
}

void Sequence::recomputeDuration() {
    // Starts from the current end, so a trailing interval with no item behind it still counts.
    double end = _end;
    for (const Item& it : _items)
        if (it.tween) end = std::max(end, it.start + static_cast<double>(it.tween->fullDuration()));
        else end = std::max(end, it.start);
    _duration = static_cast<float>(end);
    _end = _duration;  // one length for the timeline and its callbacks
}

// Makes room at the front. Moving _lastStart too keeps a later join lined up with the same tween.
void Sequence::shiftAll(double by) {
    for (Item& it : _items) it.start += by;
    _end += by;
    _lastStart += by;
}

Sequence& Sequence::append(TweenPtr tween) {
    if (!tween || !canAdd(tween, "append")) return *this;
    add(_end, std::move(tween));
    return *this;
}

Sequence& Sequence::join(TweenPtr tween) {
    if (!tween || !canAdd(tween, "join")) return *this;
    add(_lastStart, std::move(tween));
    return *this;
}

Sequence& Sequence::insert(float at_sec, TweenPtr tween) {
    if (!tween || !canAdd(tween, "insert")) return *this;
    add(std::max(0.0f, at_sec), std::move(tween));
    return *this;
}

Sequence& Sequence::prepend(TweenPtr tween) {
    if (!tween || !canAdd(tween, "prepend")) return *this;
    // Shift first, or the new tween would be moved along with the others.
    shiftAll(tween->fullDuration());
    add(0, std::move(tween));
    return *this;
}

Sequence& Sequence::appendInterval(float interval_sec) {
    if (!canAdd(nullptr, "append an interval")) return *this;
    _end += std::max(0.0f, interval_sec);
    recomputeDuration();
    return *this;
}

Sequence& Sequence::prependInterval(float interval_sec) {
    if (!canAdd(nullptr, "prepend an interval")) return *this;
    shiftAll(std::max(0.0f, interval_sec));
    recomputeDuration();
    return *this;
}

Sequence& Sequence::appendCallback(Callback callback) {
    if (!callback || !canAdd(nullptr, "append a callback")) return *this;
    // Takes no time, so the length is unchanged, and a tween appended next starts at the same
    // moment.
    _items.push_back({_end, nullptr, std::move(callback)});
    return *this;
}

Sequence& Sequence::insertCallback(float at_sec, Callback callback) {
    if (!callback || !canAdd(nullptr, "insert a callback")) return *this;
    _items.push_back({std::max(0.0f, at_sec), nullptr, std::move(callback)});
    // The callback may lie past the current end, in which case it lengthens the sequence.
    recomputeDuration();
    return *this;
}

void Sequence::rewindChildren() {
    // Runs from last to first, so where several tweens drive the same value, the earliest one
    // writes its start value last.
    for (auto it = _items.rbegin(); it != _items.rend(); ++it)
        if (it->tween && it->tween->_startFired) it->tween->rewindToStart();
    // Below 0, so that a callback placed at time 0 counts as not yet reached.
    _renderedTime = -1;
}

// Rewinds the children directly instead of rendering time 0, so none of the sequence's own
// callbacks run.
void Sequence::rewindToStart() {
    if (_startFired) rewindChildren();
    _renderedLoop = -1;
    _position = 0;
    _completed = false;
}

// Marks children directly because kill() refuses nested tweens. Inner sequences are handled before
// their own onKill fires.
void Sequence::killChildren() {
    for (Item& it : _items) {
        if (!it.tween || it.tween->_killed) continue;
        it.tween->_killed = true;
        it.tween->killChildren();
        if (it.tween->_onKill) it.tween->_onKill();
    }
}

// Brings the children to time t. Moving forward visits items in start order and fires callbacks;
// moving backward visits them in reverse and fires none.
void Sequence::renderAt(double t, int loop) {
    if (_items.size() > 1 && _renderedLoop < 0)  // order by start once, before the first pass
        std::stable_sort(_items.begin(), _items.end(), [](const Item& a, const Item& b) { return a.start < b.start; });
    if (loop != _renderedLoop) {
        if (_renderedLoop >= 0 && loop > _renderedLoop) {
            // Each new run begins with the children back at their start and the callbacks armed
            // again.
            if (_loopType == LoopType::Restart) rewindChildren();
            else if (loop % 2 == 0) _renderedTime = -1;  // a yoyo turning forward runs its callbacks again
        }
        _renderedLoop = loop;
    }
    const std::shared_ptr<Tween> keep = weak_from_this().lock();  // a callback may drop the last owner
    if (t >= _renderedTime) {
        const double from = _renderedTime;
        // Checked on each step, because a callback or a child may kill this sequence.
        for (size_t i = 0; i < _items.size() && !_killed; ++i) {
            Item& it = _items[i];
            if (!it.tween) {
                // Fires for starts after the last drawn time, up to and including t. A callback at
                // 1.0 fires on the step from 0.5 to 1.0 and not on the one that begins at 1.0.
                if (it.start > from + kEndEpsilon_sec && it.start <= t + kEndEpsilon_sec) it.callback();
            } else if (it.start <= t) {
                // The child clamps the time to its own length, so a step past its end completes
                // it.
                it.tween->goTo(t - it.start);
            } else if (it.tween->_startFired && (it.tween->_position > 0 || it.tween->_completed)) {
                // Only children that have moved are reset; resetting on every pass would keep
                // overwriting values with their start state.
                it.tween->rewindToStart();
            }
        }
    } else {
        // Reverse order gives the earlier tweens the last word on values they share with later
        // ones.
        for (size_t i = _items.size(); i-- > 0 && !_killed;) {
            Item& it = _items[i];
            if (!it.tween) continue;
            if (it.start <= t) it.tween->goTo(t - it.start);
            else if (it.tween->_startFired) it.tween->rewindToStart();
        }
    }
    _renderedTime = t;
}

// ---- registry --------------------------------------------------------------------------------

void Tweens::add(const TweenPtr& tween) {
    ensureHook();
    Registry& r = registry();
    // Lets update give a tween made between passes a first step of zero, so it shows its start
    // before time runs. One made inside a pass gets full time on the next, as the counter has
    // moved on by then.
    tween->_bornUpdate = r.updates;
    tween->_bornInUpdate = r.inUpdate;
    r.active.push_back(tween);
}

void registerTween(const TweenPtr& tween) { Tweens::add(tween); }

void Tweens::update(float scaled_dt, float unscaled_dt) {
    Registry& r = registry();
    r.inUpdate = true;
    const size_t count = r.active.size();  // tweens made during this pass wait for the next
    for (size_t i = 0; i < count; ++i) {
        // Looked up by index each time, since a callback may add tweens and make the vector
        // reallocate.
        Tween* t = r.active[i].get();
        if (t->_killed || t->_nested) continue;
        // Tested before the playing check, so a paused tween is also cleared once its object is
        // gone.
        if (!t->linkAlive()) { t->kill(); continue; }
        if (!t->_playing || t->_completed) continue;
        double dt = t->_unscaled ? unscaled_dt : scaled_dt;
        if (t->_bornUpdate == r.updates && !t->_bornInUpdate) dt = 0;  // made this frame
        // Holds the tween for the length of the call, whatever its callbacks let go of.
        const TweenPtr keep = r.active[i];
        keep->goTo(keep->_position + dt);
    }
    r.inUpdate = false;
    ++r.updates;
    // Erasing waits until the walk is over. A completed tween without auto-kill stays, ready to be
    // restarted.
    std::erase_if(r.active, [](const TweenPtr& t) { return t->_killed || t->_nested; });
}

int Tweens::killAll(bool complete) {
    Registry& r = registry();
    // Works on a copy because callbacks may add tweens. Those newcomers are not killed.
    std::vector<TweenPtr> all = r.active;
    int n = 0;
    for (const TweenPtr& t : all)
        if (!t->_killed && !t->_nested) { t->kill(complete); ++n; }
    // Inside a pass the erasing is left to update, whose indexes would otherwise shift.
    if (!r.inUpdate) std::erase_if(r.active, [](const TweenPtr& t) { return t->_killed || t->_nested; });
    return n;
}

int Tweens::killLinked(const engine::GameObject* object, bool complete) {
    if (!object) return 0;
    Registry& r = registry();
    std::vector<TweenPtr> all = r.active;
    int n = 0;
    // Only marks the matches as killed; the next pass removes them from the list.
    for (const TweenPtr& t : all)
        if (!t->_killed && !t->_nested && t->_hasLink && t->_link.get() == object) { t->kill(complete); ++n; }
    return n;
}

size_t Tweens::activeCount() {
    size_t n = 0;
    // Leaves out entries awaiting removal but counts paused tweens and completed ones that were
    // kept.
    for (const TweenPtr& t : registry().active) n += (!t->_killed && !t->_nested) ? 1 : 0;
    return n;
}

// Drops everything silently, with no completion and no onKill. The flag makes handles still held
// elsewhere refuse to run.
void Tweens::clear() {
    Registry& r = registry();
    for (const TweenPtr& t : r.active) t->_killed = true;
    r.active.clear();
}

// ---- factories -------------------------------------------------------------------------------

std::shared_ptr<ValueTween<float>> value(float from, float to, float duration_sec, std::function<void(float)> onValue) {
    auto t = makeTween<ValueTween<float>>(
        nullptr, [cb = std::move(onValue)](const float& v) { if (cb) cb(v); }, to, duration_sec);
    // Supplies the start explicitly, as there is no getter to read it from.
    t->from(from);
    return t;
}

SequencePtr sequence() { return makeTween<Sequence>(); }

SequencePtr delayedCall(float delay_sec, Tween::Callback callback, bool unscaledTime) {
    SequencePtr s = sequence();
    // The wait is the sequence's own length, and the callback sits at its very end. A negative
    // delay counts as 0, and an empty callback is left out.
    s->appendInterval(delay_sec).appendCallback(std::move(callback));
    s->setUnscaledTime(unscaledTime);
    return s;
}

std::shared_ptr<ValueTween<engine::Vec3>> localMove(engine::Transform& tr, engine::Vec3 to, float duration_sec) {
    engine::Transform* p = &tr;
    auto t = makeTween<ValueTween<engine::Vec3>>([p] { return p->localPosition(); },
                                                 [p](const engine::Vec3& v) { p->setLocalPosition(v); }, to, duration_sec);
    // The lambdas hold a raw pointer to the transform. The link makes goTo stop before using them
    // once the object is gone.
    t->setLink(&tr.gameObject());
    return t;
}

std::shared_ptr<ValueTween<engine::Vec3>> move(engine::Transform& tr, engine::Vec3 to, float duration_sec) {
    engine::Transform* p = &tr;
    auto t = makeTween<ValueTween<engine::Vec3>>([p] { return p->position(); },
                                                 [p](const engine::Vec3& v) { p->setPosition(v); }, to, duration_sec);
    t->setLink(&tr.gameObject());
    return t;
}

std::shared_ptr<ValueTween<engine::Vec3>> scale(engine::Transform& tr, engine::Vec3 to, float duration_sec) {
    engine::Transform* p = &tr;
    auto t = makeTween<ValueTween<engine::Vec3>>([p] { return p->localScale(); },
                                                 [p](const engine::Vec3& v) { p->setLocalScale(v); }, to, duration_sec);
    t->setLink(&tr.gameObject());
    return t;
}

std::shared_ptr<ValueTween<float>> localRotateZ(engine::Transform& tr, float toDegrees, float duration_sec) {
    engine::Transform* p = &tr;
    auto t = makeTween<ValueTween<float>>(
        [p] { return p->localEulerAngles().z; },
        [p](const float& z) { engine::Vec3 e = p->localEulerAngles(); e.z = z; p->setLocalEulerAngles(e); }, toDegrees,
        duration_sec);
    t->setLink(&tr.gameObject());
    return t;
}

}  // namespace tween
