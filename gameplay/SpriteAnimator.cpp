// SpriteAnimator: name lookup, restarts and the looping frame tween.
#include "gameplay/SpriteAnimator.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "gameplay/Rounding.h"

void SpriteAnimator::awake() {
    _name_sa_map.clear();
    // The map points into animations, so that vector must not be resized or reassigned after this.
    // Of two entries with one name the first is kept and the later one cannot be played.
    for (const SpriteAnimation& a : animations) {
        if (!_name_sa_map.emplace(a.name, &a).second)
            engine::Log::error("SpriteAnimator '" + gameObject().name() + "': two animations are named \"" + a.name + "\"");
    }
    if (!defaultAni.empty()) play(defaultAni);
}

const std::string& SpriteAnimator::currentName() const {
    static const std::string none;
    return _ani ? _ani->name : none;
}

void SpriteAnimator::play(const std::string& aniName, bool playSame) {
    const auto it = _name_sa_map.find(aniName);
    if (it == _name_sa_map.end()) {
        engine::Log::error("SpriteAnimator '" + gameObject().name() + "': no animation named \"" + aniName + "\"");
        return;
    }
    // The test is on the entry, not on whether a tween runs, so a still animation is not restarted
    // either.
    if (!playSame && _ani == it->second) return;
    _ani = it->second;
    playAnimation();
}

void SpriteAnimator::playAnimation() {
    // The old tween goes first, or two tweens would set the sprite in turn. An animation without
    // frames then leaves the last sprite showing.
    if (_tweener_ani) _tweener_ani->kill();
    _tweener_ani.reset();
    if (!_ani || _ani->ani.empty()) return;
    const int frames = static_cast<int>(_ani->ani.size());
    if (frames == 1 || _ani->fps <= 0) {
        showFrame(0);
        return;
    }
    // Four frames at 12 fps run the index from 0 to 3 in a third of a second; 0.5 rounds to frame
    // 0, while 1.5 and 2.5 both round to frame 2.
    _tweener_ani = tween::value(0, static_cast<float>(frames - 1),
                                static_cast<float>(frames) / static_cast<float>(_ani->fps),
                                [this](float index) { showFrame(gameplay::roundHalfEven(index)); });
    _tweener_ani->setLoops(-1, tween::LoopType::Restart);
    _tweener_ani->setLink(&gameObject());
}

void SpriteAnimator::showFrame(int index) {
    if (!spriteRenderer || !_ani || _ani->ani.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(_ani->ani.size()) - 1);
    spriteRenderer->setSprite(_ani->ani[index]);
}

void SpriteAnimator::onDestroy() {
    // The frame callback captures this and must not outlive it.
    if (_tweener_ani) _tweener_ani->kill();
}
