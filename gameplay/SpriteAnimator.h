// SpriteAnimator: a small player of named frame animations (the chef, the music box). An
// animation of several frames loops for ever at its frame rate; the frame shown is the tweened
// index rounded halves-to-even, so the first and last frames show for half as long.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/SpriteRenderer.h"
#include "tween/Tween.h"

// One named animation (scene data): its frames in order and its rate.
struct SpriteAnimation {
    std::string name;
    std::vector<engine::Sprite> ani;
    int fps = 12;
};

class SpriteAnimator : public engine::Behaviour {
public:
    engine::SpriteRenderer* spriteRenderer = nullptr;
    std::vector<SpriteAnimation> animations;  // names must be unique
    std::string defaultAni;                   // played when created; may be empty

    // Plays the named animation; unless playSame, the one already playing keeps running.
    void play(const std::string& aniName, bool playSame = false);
    void playAnimation();

    // The playing animation's name ("" before the first play).
    const std::string& currentName() const;
    bool isAnimating() const { return _tweener_ani && _tweener_ani->isActive(); }

protected:
    void awake() override;
    void onDestroy() override;

private:
    void showFrame(int index);

    std::map<std::string, const SpriteAnimation*> _name_sa_map;
    const SpriteAnimation* _ani = nullptr;
    tween::TweenPtr _tweener_ani;
};
