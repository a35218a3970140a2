// Tween, scroll and sequence operations of Tessaly::Utils.
#include "utils/TweenUtils.h"

#include <cmath>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Texture.h"
#include "ui/Controls.h"
#include "ui/Panel.h"
#include "ui/Sprite.h"
#include "ui/Tweener.h"

namespace Tessaly::Utils {
namespace {

// The sequence is taken by value so that the suspended routine holds its own reference while it
// waits.
engine::Routine playAfterTwoFrames(tween::SequencePtr sequence) {
    co_await engine::nextFrame();
    co_await engine::nextFrame();
    // The sequence may have stopped being active during the two frames; it is then left alone.
    if (sequence->isActive()) sequence->play();
}

}  // namespace

void ResetTween(ui::Tweener* tweener, float factor) {
    if (!tweener) return;
    tweener->resetToBeginning();
    tweener->setTweenFactor(factor);
    tweener->sample(factor, true);
}

void ResetTween(ui::PlayTween* trigger, float factor) {
    if (!trigger) return;
    std::vector<ui::Tweener*> tweeners;
    trigger->getTweeners(tweeners);
    for (ui::Tweener* t : tweeners) {
        t->resetToBeginning();
        t->sample(factor, true);
        t->setTweenFactor(factor);
    }
}

void ResetAndPlay(ui::Tweener* tweener, bool forward) {
    if (!tweener) return;
    // Forward starts from factor 0 and backward from 1, so the play that follows has the whole
    // range to cover.
    ResetTween(tweener, forward ? 0.0f : 1.0f);
    tweener->play(forward);
}

void ResetScroll(ui::Panel* panel) {
    if (!panel) return;
    const engine::Vec2 o = panel->clipOffset();
    // Local position plus clip offset stays the same: with position (0, 120) and offset (0, -120),
    // both end at (0, 0).
    panel->setClipOffset(o - o);
    engine::Transform& t = panel->transform();
    t.setLocalPosition(t.localPosition() + engine::Vec3{o.x, o.y, 0});
    // A spring left on the object could still pull the panel towards its old target.
    if (ui::SpringPanel* s = panel->gameObject().getComponent<ui::SpringPanel>()) engine::GameObject::destroy(s);
}

engine::Routine ResetScrollNextFrame(ui::Panel* panel) {
    // The panel may be destroyed during the wait; the handle then gives null, which ResetScroll
    // ignores.
    engine::Handle<ui::Panel> p(panel);
    co_await engine::nextFrame();
    ResetScroll(p.get());
}

void ScrollTo(ui::Panel* panel, engine::Vec2 position, bool immediate, float strength, ui::SpringPanel* spring) {
    if (!panel) return;
    engine::Transform& t = panel->transform();
    const engine::Vec3 from = t.localPosition();
    const engine::Vec3 to{position.x, position.y, from.z};
    if (immediate) {
        t.setLocalPosition(to);
        // Moving from y 0 to y 50 lowers the clip offset by 50, which keeps the sum that
        // ResetScroll relies on.
        panel->setClipOffset(panel->clipOffset() - (to - from).xy());
    } else if (!spring) {
        ui::SpringPanel::begin(panel->gameObject(), to, strength);
    } else {
        // Only x and y are redirected; the spring keeps its own target depth, whereas the other
        // two branches keep the panel's.
        spring->target = {position.x, position.y, spring->target.z};
        spring->strength = strength;
        spring->setEnabled(true);
    }
}

void StartSequenceSafely(const tween::SequencePtr& sequence) {
    if (!sequence) return;
    // Pausing comes first so that the sequence does not advance while the caller is still filling
    // it.
    sequence->pause();
    ui::Camera* camera = ui::Camera::eventHandler();
    if (!camera) {
        engine::Log::warning("StartSequenceSafely: no UI camera to wait with; the sequence plays now");
        // On this path the sequence is already playing when ImmediateSequence hands it to its
        // caller.
        sequence->play();
        return;
    }
    camera->startRoutine(playAfterTwoFrames(sequence));
}

tween::SequencePtr ImmediateSequence() {
    tween::SequencePtr s = tween::sequence();
    StartSequenceSafely(s);
    return s;
}

tween::TweenPtr WaitForUITween(const tween::SequencePtr&, ui::Tweener* tweener) {
    const float duration = tweener ? tweener->duration : 0.0f;
    // Both lambdas outlive this call, so they share the number on the heap. Nothing else reads it:
    // the tween serves as a timer with a start hook. A null tweener gives a zero-length tween
    // without the hook.
    auto progress = std::make_shared<float>(0.0f);
    auto t = tween::to<float>([progress] { return *progress; }, [progress](float v) { *progress = v; }, 1.0f, duration);
    if (!tweener) return t;
    engine::Handle<ui::Tweener> handle(tweener);
    tweener->setEnabled(false);
    // The tween may start long after this call, so it holds a handle and does nothing if the
    // tweener is gone by then.
    t->onStart([handle] {
        if (ui::Tweener* tw = handle.get()) tw->setEnabled(true);
    });
    return t;
}

tween::TweenPtr ActionTween(std::function<void()> action, float time) {
    auto progress = std::make_shared<float>(0.0f);
    auto t = tween::to<float>([progress] { return *progress; }, [progress](float v) { *progress = v; }, 1.0f, time);
    // An empty action is allowed and leaves a plain delay of the given time.
    t->onStart([a = std::move(action)] { if (a) a(); });
    return t;
}

void SetSpriteWidthByAspect(ui::Sprite* sprite) {
    if (!sprite) return;
    const ui::AtlasSprite* s = sprite->spriteData();
    if (!s) return;
    // The padding counts towards the aspect: a 90 × 40 sprite with 5 on the left and right
    // measures 100 × 40, so a height of 60 gives a width of 150.
    const float w = s->width + s->paddingLeft + s->paddingRight, h = s->height + s->paddingTop + s->paddingBottom;
    if (h <= 0) return;
    sprite->setWidth(std::round(sprite->height() * w / h));
}

void SetTextureWidthByAspect(ui::Texture* texture) {
    if (!texture) return;
    engine::Texture* t = texture->mainTexture();
    if (!t || t->height() <= 0) return;
    // The casts keep the division in floating point: a height of 100 with a 256 × 128 texture
    // gives 200.
    texture->setWidth(std::round(texture->height() / static_cast<float>(t->height()) * static_cast<float>(t->width())));
}

}  // namespace Tessaly::Utils

namespace Tessaly {

// At a target of 60 frames per second this is about 0.0167 seconds.
float TweenSequenceExtensions::FixedTimeStep() { return 1.0f / static_cast<float>(engine::Time::targetFrameRate()); }

tween::Sequence& TweenSequenceExtensions::Append(tween::Sequence& sequence, tween::TweenPtr other) {
    if (!other) return sequence;
    // The duration is read before the move below, after which the pointer can no longer be relied
    // on.
    const bool empty = other->totalDuration() == 0;
    sequence.append(std::move(other));
    if (empty) sequence.appendInterval(FixedTimeStep());
    return sequence;
}

tween::Sequence& TweenSequenceExtensions::AppendCallback2(tween::Sequence& sequence, std::function<void()> callback) {
    // The interval must precede the callback, so that in a sequence with no length yet the
    // callback falls one step in rather than at time zero.
    if (sequence.totalDuration() == 0) sequence.appendInterval(FixedTimeStep());
    sequence.appendCallback(std::move(callback));
    return sequence;
}

}  // namespace Tessaly
