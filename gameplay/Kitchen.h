// The kitchen's helpers: a flying ingredient, a plate on the belt, the belt's scrolling look.
// GameController drives them (transferIngredient, outputSushi, moveSushis, createSushi).
#pragma once

#include <memory>

#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "tween/Tween.h"

// An ingredient on its way from a target to the chef; its scale runs linearly from the
// template's to endScale over the flight.
class Ingredient : public engine::Behaviour {
public:
    engine::SpriteRenderer* spriteRenderer = nullptr;
    engine::Vec3 endScale{1, 1, 1};

    void start(engine::Vec3 pos, float endTime);
    void scale();
    void change(const engine::Sprite& sprite);

    float duration() const { return _duration; }
    float endTime() const { return _endTime; }

protected:
    void awake() override;

private:
    engine::Vec3 _pos{};
    engine::Vec3 _initialScale{1, 1, 1};
    float _duration = 0, _endTime = 0;
};

// A plate: empty while it waits, then the sushi of the ingredient that filled it.
class Sushi : public engine::Behaviour {
public:
    engine::SpriteRenderer* spriteRenderer = nullptr;
    void change(const engine::Sprite& sprite);
};

// The conveyor belt's look: every step scrolls the belt texture by xOffsetPerMove.
class Runway : public engine::Behaviour {
public:
    std::shared_ptr<engine::Material> material;  // its offset (x) is the belt's "_Offset"
    float xOffsetPerMove = 0.1f;
    float moveDuration = 0.1f;

    void move();
    void setOffset();
    float scrollOffset() const { return _scrollOffset; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    float _scrollOffset = 0;
    tween::TweenPtr _tweener_to;
};

// Marks a coin object; it has no fields and does no work.
class Coin : public engine::Behaviour {};
