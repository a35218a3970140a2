// The kitchen's helpers: ingredient flight scale, plates, belt scrolling.
#include "gameplay/Kitchen.h"

#include <algorithm>

#include "engine/core/Time.h"

using engine::Vec3;

void Ingredient::awake() { _initialScale = transform().localScale(); }

// endTime is a moment on the engine clock, not a length, so the flight lasts whatever is left
// until then.
void Ingredient::start(Vec3 pos, float endTime) {
    transform().setPosition(pos);
    _pos = pos;
    _duration = endTime - engine::Time::time();
    _endTime = endTime;
}

void Ingredient::scale() {
    // Progress is read off the clock, not added up per call: with 0.5 s left of a 2 s flight, f is
    // 0.75. Past endTime it stays at 1, and a flight of no length gets endScale at once.
    const float left = std::max(0.0f, _endTime - engine::Time::time());
    const float f = _duration > 0 ? 1 - left / _duration : 1.0f;
    transform().setLocalScale(_initialScale + (endScale - _initialScale) * f);
}

void Ingredient::change(const engine::Sprite& sprite) {
    if (spriteRenderer) spriteRenderer->setSprite(sprite);
}

void Sushi::change(const engine::Sprite& sprite) {
    if (spriteRenderer) spriteRenderer->setSprite(sprite);
}

void Runway::awake() {
    if (material) _scrollOffset = material->mainTextureOffset.x;
}

void Runway::move() {
    // The previous step jumps to its end first, so every step is exactly xOffsetPerMove long.
    if (_tweener_to) {
        _tweener_to->complete();
        _tweener_to->kill();
    }
    // The end is computed from _scrollOffset, so the old step must be completed first: stopped at
    // 0.34 on its way to 0.4, it would make this step end at 0.44, not 0.5.
    _tweener_to = tween::to<float>([this] { return _scrollOffset; },
                                   [this](const float& v) {
                                       _scrollOffset = v;
                                       setOffset();
                                   },
                                   _scrollOffset + xOffsetPerMove, moveDuration);
    _tweener_to->setLink(&gameObject());
}

void Runway::setOffset() {
    if (material) material->mainTextureOffset.x = _scrollOffset;
}

void Runway::onDestroy() {
    // The tween's callbacks capture this, so they must not run once the object is gone.
    if (_tweener_to) _tweener_to->kill();
}
