// The tween, scroll and sequence operations of Tessaly::Utils (the rest of the namespace is in
// utils/Utils.h), on top of the tween engine and the UI toolkit, and the sequence helpers of
// TweenSequenceExtensions.
#pragma once

#include <functional>

#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "tween/Tween.h"

namespace ui {
class Tweener;
class PlayTween;
class Panel;
class SpringPanel;
class Sprite;
class Texture;
}  // namespace ui

namespace Tessaly::Utils {

// Resets the tweener to its beginning (raising its reset event), sets its factor and samples
// it there as finished.
void ResetTween(ui::Tweener* tweener, float factor);
// The same for every tweener of the trigger's tween group on the trigger's target (and its
// descendants when the trigger includes children), sampling before setting the factor.
void ResetTween(ui::PlayTween* trigger, float factor);
// ResetTween at 0 (forward) or 1 (backward), then plays that way.
void ResetAndPlay(ui::Tweener* tweener, bool forward);

// Takes the panel's clip offset back to zero, moving the panel by the same amount so nothing
// jumps on screen, and removes its spring mover.
void ResetScroll(ui::Panel* panel);
// A routine (for the caller's behaviour to run) that waits one frame, then ResetScroll.
engine::Routine ResetScrollNextFrame(ui::Panel* panel);
// Scrolls the panel to a local position: at once (shifting the clip offset the other way), or
// with the spring mover (the one given, else the panel's own) at the strength.
void ScrollTo(ui::Panel* panel, engine::Vec2 position, bool immediate, float strength = 3,
              ui::SpringPanel* spring = nullptr);

// Pauses the sequence and plays it two frames later (a routine of the UI camera), so that
// whatever the caller sets up this frame is in place first.
void StartSequenceSafely(const tween::SequencePtr& sequence);
// A new sequence for the caller to fill this frame, started safely.
tween::SequencePtr ImmediateSequence();
// A tween lasting the tweener's duration that enables the tweener when it starts; the tweener
// is disabled now. The caller places the tween in its sequence (the sequence argument is kept
// for callers that pass one and is not used).
tween::TweenPtr WaitForUITween(const tween::SequencePtr& sequence, ui::Tweener* tweener);
// A tween lasting time seconds that runs the action when it starts.
tween::TweenPtr ActionTween(std::function<void()> action, float time = 0);

// Width = round(height × the atlas sprite's padded width / padded height).
void SetSpriteWidthByAspect(ui::Sprite* sprite);
// Width = round(height / texture height × texture width).
void SetTextureWidthByAspect(ui::Texture* texture);

}  // namespace Tessaly::Utils

namespace Tessaly {

struct TweenSequenceExtensions {
    // One fixed step of the frame clock: what a zero-length item is padded with.
    static float FixedTimeStep();
    // Appends other; when other lasts nothing (loops included), also one fixed step after it.
    static tween::Sequence& Append(tween::Sequence& sequence, tween::TweenPtr other);
    // One fixed step first when the sequence lasts nothing so far, then the callback.
    static tween::Sequence& AppendCallback2(tween::Sequence& sequence, std::function<void()> callback);
};

}  // namespace Tessaly
