// The item roulette and its slots; see RandomItemSystem.h.
#include "progress/RandomItemSystem.h"

#include "audio/AppAudioController.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "ui/Sprite.h"
#include "uikit/UITweenerAnimation.h"
#include "utils/MathUtils.h"

namespace {

// Runs an item roulette: a shuffled sequence of slots lights up step by step, and the slot whose
// step ends last plays the new-item animation. setRandom plans the sequence and starts one delayed
// routine per step, each of which starts its slot's animation. The slot reports the end of that
// animation back through its system handle, and the roulette counts these reports down to zero
// before it raises OnFinishedRandomItem. Sounds are skipped when there is no audio controller.
void playSound(const char* name) {
    if (AppAudioController* audio = AppAudioController::Instance()) audio->playSFX(name);
}

}  // namespace

// ---- slot ----------------------------------------------------------------------------------

void RandomItem::init() { system.reset(RandomItemSystem::GetInstance()); }

void RandomItem::setItem(engine::Texture* t) {
    if (!uit_item) return;
    uit_item->setTexture(t);
    uit_item->makePixelPerfect();
}

void RandomItem::ownedChar(bool b) {
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->Play("enableOwned", b, true);
}

void RandomItem::selectingChar(bool b) {
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->Play("enableSelected", b, false);
}

void RandomItem::resetSelected() {
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->Reset("enableSelected");
}

void RandomItem::randomAnimation() {
    // A step that starts again before the last one ended: the interrupted one has ended now.
    if (_animatingRandom) onFinishedAnimatingRandom();
    // Set after the interrupted step was reported, since one flag serves all steps of a slot. A
    // slot drawn at steps 2 and 6 thus reports twice, even if step 6 cuts step 2 short.
    _animatingRandom = true;
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->Play("randomAnimation");
}

void RandomItem::getNewAnimation() {
    _animatingGet = true;
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->Play("getNew");
}

void RandomItem::onFinishedAnimatingRandom() {
    // An end without a running step is ignored, so a repeated callback cannot lower the roulette's
    // count twice.
    if (!_animatingRandom) return;
    _animatingRandom = false;
    if (RandomItemSystem* s = system.get()) s->finishedAnimatingRandom(this);
}

void RandomItem::onFinishedAnimatingGet() {
    if (!_animatingGet) return;
    // Cleared before the report, so a listener that starts the animation again keeps its new flag.
    _animatingGet = false;
    if (RandomItemSystem* s = system.get()) s->finishedAnimatingGet(this);
}

// ---- roulette ------------------------------------------------------------------------------

RandomItemSystem* RandomItemSystem::GetInstance() { return _Instance.get(); }

void RandomItemSystem::awake() {
    int live = 0;
    for (RandomItemSystem* s : engine::findObjectsOfType<RandomItemSystem>(true))
        if (!s->gameObject().isDestroyed()) ++live;
    const RandomItemSystem* other = _Instance.get();
    // The count takes in this object itself, so only a number above 1 means a rival.
    if (live > 1 || (other && other != this && !other->gameObject().isDestroyed())) {
        engine::Log::warning("More than 1 RandomItemSystem. Destroy");
        engine::GameObject::destroy(&gameObject());
        return;
    }
    _Instance.reset(this);
}

void RandomItemSystem::onDestroy() {
    // A duplicate that is destroyed must not unregister the roulette that stays.
    if (_Instance.get() == this) _Instance.reset();
}

// Shuffles the caller's list in place, then repeats that same order until there are t steps. With
// 4 slots and t = 10 that is 10 / 4 = 2 full rounds plus the first 10 % 4 = 2 slots; a target
// reward is added as step 11. A single slot gets one step whatever t is.
std::vector<RandomItem*> RandomItemSystem::getRandomListOrder(std::vector<RandomItem*>& l_ri, RandomItem* targetReward) {
    std::vector<RandomItem*> sequence;
    if (l_ri.empty()) return sequence;
    GenericUtils::Shuffle(l_ri);
    const int t = engine::Random::range(randomTimesMin, randomTimesMax);
    const int n = static_cast<int>(l_ri.size());
    if (n == 1) {
        sequence.push_back(l_ri.front());
    } else {
        for (int round = 0; round < t / n; ++round) sequence.insert(sequence.end(), l_ri.begin(), l_ri.end());
        sequence.insert(sequence.end(), l_ri.begin(), l_ri.begin() + t % n);
    }
    if (targetReward) sequence.push_back(targetReward);
    return sequence;
}

// The slot returned is the last of the sequence, known before any animation has run; it is the
// target reward when one is given.
RandomItem* RandomItemSystem::setRandom(std::vector<RandomItem*>& l_ri, RandomItem* targetReward) {
    if (l_ri.empty()) {
        engine::Log::error("RandomItemSystem: a roulette needs at least one slot");
        return nullptr;
    }
    OnStartedRandomItem.raise();
    _sequence = getRandomListOrder(l_ri, targetReward);
    const double spread = engine::Random::range(randomDurationMin, randomDurationMax);
    const int m = static_cast<int>(_sequence.size());
    // Set before the first routine starts, so each reported end counts against this run's total.
    _animatingRandom = m;
    _delays.clear();
    for (int i = 0; i < m; ++i) {
        // i / m stays below 1: with 10 steps the last one reads the curve at 0.9. If the spread is
        // 4 and the curve gives 0.5, that step waits 2 seconds.
        const double delay = spread * randomAnimationCurve.evaluate(static_cast<float>(i) / static_cast<float>(m));
        _delays.push_back(delay);
        startRoutine(step(_sequence[static_cast<size_t>(i)], delay));
    }
    return _sequence.empty() ? nullptr : _sequence.back();
}

engine::Routine RandomItemSystem::step(RandomItem* slot, double delay_sec) {
    // The slot may be destroyed during the wait, so it is held by a handle and tested afterwards.
    engine::Handle<RandomItem> target(slot);
    co_await engine::waitSeconds(delay_sec);
    if (!target) co_return;
    // Must come before randomAnimation, which may at once report an interrupted step through this
    // handle.
    target->system.reset(this);
    target->randomAnimation();
    playSound("random");
}

void RandomItemSystem::finishedAnimatingRandom(RandomItem* ri) {
    --_animatingRandom;
    // Ends before the last one only lower the count; with 11 steps, the eleventh report goes on to
    // the reward.
    if (_animatingRandom > 0 || !ri) return;
    _animatingRandom = 0;
    ri->getNewAnimation();
    playSound("gotNewItem");
    OnFinishedRandomItem.raise(ri);
}

void RandomItemSystem::finishedAnimatingGet(RandomItem* ri) { OnFinishedGetNewItem.raise(ri); }
