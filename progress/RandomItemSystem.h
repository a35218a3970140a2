// The item roulette: a highlight runs through a row of item slots (RandomItem) and lands on a
// reward, with events at its start and end and the sounds "random" (each step) and
// "gotNewItem" (the landing). Each slot shows itself by its named animations: "enableOwned"
// (owned or not), "enableSelected" (selected or not), "randomAnimation" (one highlight step)
// and "getNew" (the reveal of the reward).
//
//   RandomItem* landed = RandomItemSystem::GetInstance()->setRandom(slots, nullptr);
//
// setRandom shuffles the slots, draws t steps in [randomTimesMin, randomTimesMax) and runs
// through the shuffled slots round after round for t steps (one step for a single slot), then
// the reward when one is given; step i of m starts after s × curve(i / m) seconds, s drawn in
// [randomDurationMin, randomDurationMax]. It returns the slot it will land on at once, so the
// caller can hand out the reward before the show. Every draw comes from the shared seeded
// generator (engine::Random): the same seed gives the same spin.
//
// The scene tells a slot when its "randomAnimation" or "getNew" set has ended
// (onFinishedAnimatingRandom, onFinishedAnimatingGet); the roulette lands when every step has
// ended. A slot whose highlight starts again before the last one ended counts the interrupted
// step as ended, so quick steps never leave the roulette waiting.
#pragma once

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "tween/Curve.h"

namespace ui {
class Texture;
}
namespace engine {
class Texture;
}
class UITweenerAnimation;
class RandomItemSystem;

class RandomItem : public engine::Behaviour {
public:
    engine::Handle<UITweenerAnimation> uiTweenerAnimation_root;
    engine::Handle<ui::Texture> uit_item;
    engine::Handle<RandomItemSystem> system;

    void init();
    // Shows the picture at its own pixel size.
    void setItem(engine::Texture* t);
    void ownedChar(bool b);
    void selectingChar(bool b);
    void resetSelected();
    void randomAnimation();
    void getNewAnimation();
    void onFinishedAnimatingRandom();
    void onFinishedAnimatingGet();

    bool animatingRandom() const { return _animatingRandom; }
    bool animatingGet() const { return _animatingGet; }

private:
    bool _animatingRandom = false;
    bool _animatingGet = false;
};

class RandomItemSystem : public engine::Behaviour {
public:
    static inline engine::Event<> OnStartedRandomItem;
    static inline engine::Event<RandomItem*> OnFinishedRandomItem;
    static inline engine::Event<RandomItem*> OnFinishedGetNewItem;

    float randomDurationMin = 2, randomDurationMax = 4;
    int randomTimesMin = 10, randomTimesMax = 20;
    tween::Curve randomAnimationCurve = tween::Curve::linear();
    std::vector<engine::Handle<RandomItem>> l_testRandom;

    static RandomItemSystem* GetInstance();

    // Starts a roulette over the slots (at least one; none logs an error and starts nothing)
    // and returns the slot it lands on: targetReward when given.
    RandomItem* setRandom(std::vector<RandomItem*>& l_ri, RandomItem* targetReward);
    // The sequence of highlight steps (shuffles l_ri in place).
    std::vector<RandomItem*> getRandomListOrder(std::vector<RandomItem*>& l_ri, RandomItem* targetReward);
    void finishedAnimatingRandom(RandomItem* ri);
    void finishedAnimatingGet(RandomItem* ri);

    // Highlight steps not yet ended; a roulette runs while this is above 0.
    int animatingRandom() const { return _animatingRandom; }
    // The start delay of each step of the last roulette (seconds), for tests and tools.
    const std::vector<double>& stepDelays() const { return _delays; }
    const std::vector<RandomItem*>& lastSequence() const { return _sequence; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    engine::Routine step(RandomItem* slot, double delay_sec);

    int _animatingRandom = 0;
    std::vector<double> _delays;
    std::vector<RandomItem*> _sequence;
    static inline engine::Handle<RandomItemSystem> _Instance;
};
