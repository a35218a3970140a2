// Enemy: appearance (ring shrink and fade-in), trail set-up, the hit fade-out and removal.
#include "gameplay/Enemy.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "gameplay/GameController.h"
#include "progress/PlayerSettings.h"

using engine::Color;
using engine::Vec3;

namespace {

Color withAlpha(Color c, float a) {
    c.a = a;
    return c;
}

}  // namespace

// Puts the target into its waiting state: rings, border and number transparent, path object
// inactive. The outer ring's scale is stored here because show() later shrinks from it, so it must
// be read before any animation changes it.
void Enemy::awake() {
    // An infinite check time makes the early return in show() hold every frame, so nothing
    // animates until setShowCheckTime() supplies a finite time.
    _showCheckTime = std::numeric_limits<float>::infinity();
    if (target_out) _targetOutScale = target_out->localScale();
    targetPos = transform().position();
    hideTargets(true, true);
    enablePath(false);
}

void Enemy::update() {
    const GameController* gc = GameController::Instance();
    if (gc && gc->state == GameState::Playing) show();
}

// Without a GameController the stage start counts as 0, so a time still comes back.
float Enemy::getHitTime() const {
    const GameController* gc = GameController::Instance();
    rules::StageClock clock;
    clock.startStageTime = gc ? gc->startStageTime : 0.0f;
    clock.initialMusicTime = GameController::InitialMusicTime;
    return clock.hitTime(noteData.timeAppear);
}

// An override wins over the computed time; show() of a slide's head sets it on the slide's end.
// Without a controller there is no best fire time to count back from, so the note's own time is
// used and any override is ignored.
float Enemy::getAppearTime() const {
    const GameController* gc = GameController::Instance();
    if (!gc) return noteData.timeAppear - targetDuration;
    if (overrideAppearTime != -1) return overrideAppearTime;
    return rules::StageClock::appearTime(gc->getBestFireTime(this), targetDuration);
}

// Takes only the offset of pt_hit from the object's current position and adds it to targetPos, so
// the result is anchored to targetPos even if the object stands elsewhere. With no pt_hit the
// offset is zero.
Vec3 Enemy::getHitPos() const {
    const Vec3 hit = pt_hit ? pt_hit->position() : transform().position();
    return (hit - transform().position()) + targetPos;
}

void Enemy::setColor(Color color) {
    if (text) text->setColor(color);
    if (sr_target_out) sr_target_out->setColor(color);
    // The border keeps its own hue and takes only the alpha. The inner ring is left alone.
    if (sr_target_border) sr_target_border->setColor(withAlpha(sr_target_border->color(), color.a));
    syncVisibility();
}

// Must follow every change of alpha, otherwise a renderer switched off at alpha 0 would stay off
// when its colour becomes visible again.
void Enemy::syncVisibility() {
    for (engine::SpriteRenderer* sr : {sr_target_out, sr_target_in, sr_target_border})
        if (sr) {
            const bool visible = sr->color().a > 0;
            if (sr->enabled() != visible) sr->setEnabled(visible);
        }
}

void Enemy::hideTargets(bool hideIn, bool hideOut) {
    // A running fade would write its own colour again on its next step and undo the hiding.
    if (_tweener_color) _tweener_color->kill();
    const Color hidden(1, 1, 1, 0);
    if (hideOut && sr_target_out) sr_target_out->setColor(hidden);
    if (hideIn && sr_target_in) sr_target_in->setColor(hidden);
    if (text) text->setColor(hidden);
    if (sr_target_border) sr_target_border->setColor(hidden);
    syncVisibility();
}

void Enemy::hideText() {
    if (text) text->setEnabled(false);
}

// The shift is relative, so repeated calls add up.
void Enemy::increaseSortingLayer(int by) {
    for (engine::Drawable* d : spriteRenderers)
        if (d) d->setSortingOrder(d->sortingOrder() + by);
}

void Enemy::setupPath(engine::Transform* ptEnd) {
    if (!path) return;
    path->init(noteData.duration, ptEnd);
    enablePath(true);
}

void Enemy::enablePath(bool on) {
    if (path) path->gameObject().setActive(on);
}

void Enemy::showPath() {
    if (havePath && path) path->showPath();
}

void Enemy::showPathNow() {
    if (havePath && path) path->showPathNow();
}

void Enemy::followPath() {
    if (path) path->followPath();
}

void Enemy::show() {
    // Drawn ahead of the frame clock by the visual offset (the judgment's times stay put).
    const float offset = PlayerSettings::visualOffset_sec();
    const float now = rules::StageClock::drawTime(engine::Time::time(), offset);
    // Stops the animation once fadeOut() has begun, so the two never write the same colours.
    if (_toBeRemoved || now <= _showCheckTime) return;
    const float appear = getAppearTime();
    if (now <= appear) return;
    if (havePath && !_showedPath) {
        // From now on the slide's end counts as appeared: it can be released at any time.
        _showedPath = true;
        showPath();
        // With no offset the end appears at this very frame's time. With one, now is a drawing
        // time rather than the engine clock, so the head's own appear time is passed on.
        if (linkedEnemy) linkedEnemy->overrideAppearTime = offset == 0 ? now : appear;
    }
    initNextTargetTrail();

    const GameController* gc = GameController::Instance();
    if (!gc) return;
    const float best = gc->getBestFireTime(this);
    // Past the late tolerance the rings keep their last scale and colour.
    if (now >= best + gc->fireTimeTolerance_late) return;
    // Fixed once, so later frames divide by the same length: best 10 and appear 9 give 1 second. A
    // template value other than -1 is kept.
    if (appearDuration == -1) appearDuration = best - appear;

    // A zero or negative length counts as fully closed, which also avoids dividing by zero.
    const float t = appearDuration > 0 ? std::clamp((now - appear) / appearDuration, 0.0f, 1.0f) : 1.0f;
    const float s = _targetOutScale.x + (target_out_end - _targetOutScale.x) * t;
    if (target_out) target_out->setLocalScale({s, s, s});
    const float i = target_in ? target_in->localScale().x : 0.0f;
    // The gap the outer ring has to close. Starting at scale 1 with an inner scale of 0.4, the gap
    // is 0.6: at s = 0.7 half is closed and the alpha is 0.75, at s = 0.6 two thirds are closed
    // and it reaches 1.
    const float span = _targetOutScale.x - i;
    // Grows from 0 with the closing ring and may pass 1.
    const float a = span != 0 ? (1 - (s - i) / span) * 1.5f : 1.5f;

    if (sr_target_border) sr_target_border->setColor(withAlpha(sr_target_border->color(), a));
    if (sr_target_in) {
        sr_target_in->setColor(withAlpha(sr_target_in->color(), a));
        if (text) text->setColor(sr_target_in->color());
    }
    if (havePath && path && sr_target_out) {
        // Reads the outer ring's alpha before this frame's value is written to it below, and caps
        // it so the path stays translucent.
        const float pathAlpha = std::clamp(sr_target_out->color().a, 0.0f, 0.58f);
        const Enemy* end = linkedEnemy.get();
        // Without a linked end the path has the same colour at both ends.
        const Color endColor = end && end->sr_target_out ? end->sr_target_out->color() : sr_target_out->color();
        path->setPathColor(withAlpha(sr_target_out->color(), pathAlpha), withAlpha(endColor, pathAlpha));
    }
    if (convergeTargets && sr_target_out) sr_target_out->setColor(withAlpha(sr_target_out->color(), a));
    syncVisibility();
}

void Enemy::initNextTargetTrail() {
    if (_initedTrail) return;
    // Set before the checks, so there is one attempt per target even when no trail results; show()
    // calls this on every animated frame.
    _initedTrail = true;
    const Enemy* next = nextEnemy.get();
    if (next && !next->waveHead && !next->waveEnd) startRoutine(nextTargetTrail());
}

engine::Routine Enemy::nextTargetTrail() {
    Enemy* next = nextEnemy.get();
    if (!next) co_return;
    if (Vec3::distance(getHitPos(), next->getHitPos()) < showTrailMinDist) {
        co_await engine::nextFrame();
        co_return;
    }
    // The trail starts to grow AppearDuration before the next target's appear time.
    const float wait = std::max(next->getAppearTime() - engine::Time::time() - TargetTrail::AppearDuration -
                                    PlayerSettings::visualOffset_sec(),
                                0.0f);
    co_await engine::waitSeconds(wait);
    // This routine ends with the target, so a destroyed target makes no trail.
    next = nextEnemy.get();
    // The next target may have gone during the wait, hence the second look through the handle.
    if (!next || !p_nextTargetTrail) co_return;
    engine::GameObject* object = engine::instantiate(p_nextTargetTrail);
    TargetTrail* trail = object ? object->getComponent<TargetTrail>() : nullptr;
    if (!trail) co_return;
    _trail.reset(trail);
    // Both colours keep their target's hue but start at alpha 0.
    const Color from = sr_target_out ? withAlpha(sr_target_out->color(), 0) : Color::clear();
    const Color to = next->sr_target_out ? withAlpha(next->sr_target_out->color(), 0) : Color::clear();
    trail->init(getHitPos(), next->getHitPos(), from, to);
    // A wait of 0 means the trail's start was already due, or past, when the wait was computed.
    trail->show(wait == 0);
}

// Starts two tweens of 0.15 seconds, a swell and a fade, and each ends in destroy(), whose flag
// makes the second call harmless. Without an inner ring only the swell runs, and it alone removes
// the target.
void Enemy::fadeOut() {
    _toBeRemoved = true;
    if (TargetPath* p = path.get()) {
        // The path stays where it is in the world while its rings shrink; it goes with the target.
        p->stopFollowPath();
        p->diminishTargets();
        p->transform().setParent(nullptr, true);
    }
    if (_tweener_scale) _tweener_scale->kill();
    _tweener_scale = tween::scale(transform(), {1.5f, 1.5f, 1.5f}, 0.15f);
    _tweener_scale->onComplete([this] { destroy(); });
    if (target_out) target_out->gameObject().setActive(false);

    if (!sr_target_in) return;
    if (_tweener_color) _tweener_color->kill();
    engine::SpriteRenderer* in = sr_target_in;
    _tweener_color = tween::to<Color>([in] { return in->color(); },
                                      [this, in](const Color& c) {
                                          in->setColor(c);
                                          if (text) text->setColor(c);
                                          if (TargetPath* p = path.get()) {
                                              // The path fades at a third of the ring's alpha: 1
                                              // gives about 0.33, and the 1.5 that show() can
                                              // reach gives 0.5.
                                              const Color line = withAlpha(c, std::clamp(c.a / 3, 0.0f, 0.58f));
                                              p->setPathColor(line, line);
                                          }
                                          if (sr_target_border)
                                              sr_target_border->setColor(withAlpha(sr_target_border->color(), c.a));
                                          syncVisibility();
                                      },
                                      withAlpha(in->color(), 0), 0.15f);
    _tweener_color->setEase(tween::Ease::InSine).setLink(&gameObject());
    _tweener_color->onComplete([this] { destroy(); });
}

void Enemy::killFadeTweens() {
    if (_tweener_scale) _tweener_scale->kill();
    if (_tweener_color) _tweener_color->kill();
    _tweener_scale.reset();
    _tweener_color.reset();
}

// Can be reached from either tween or from outside, so only the first call acts. Tweens are killed
// before the object goes, since their callbacks use this target.
void Enemy::destroy() {
    if (_destroyed) return;
    _destroyed = true;
    killFadeTweens();
    if (_trail) _trail->show(false, true);
    engine::GameObject::destroy(&gameObject());
    // Destroyed separately because fadeOut() may have detached the path from this object, and it
    // would then outlive it.
    if (path) path->destroy();
}

void Enemy::onDestroy() {
    // Removed with its scene (or by a new generation): no tween may touch it afterwards.
    killFadeTweens();
}
