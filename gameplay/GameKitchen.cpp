// GameController: the kitchen (ingredients fly to the chef, plates fill and ride the belt)
// and the environment look (background colours, the pulse of the environment effect).
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "gameplay/Enemy.h"
#include "gameplay/Environment.h"
#include "gameplay/GameController.h"
#include "gameplay/Kitchen.h"
#include "gameplay/SpriteAnimator.h"

using engine::Vec3;

// ---- kitchen -------------------------------------------------------------------------------

void GameController::kitchenHears(const Judgment& j) {
    // A hit sends the target's ingredient (a marginal release sends none); a hold tick one from
    // the slide's travelling ring.
    const bool hit = j.grade == rules::Grade::Perfect || j.grade == rules::Grade::Good;
    // Judgments are announced before the stage advances, so the current enemy is still the target
    // that was just hit.
    if (hit && !j.marginal) transferIngredient(currentEnemy());
    // While a slide is held the current enemy is already its end, so the tick brings its own
    // position and the type saved when the head was hit.
    if (j.grade == rules::Grade::Tick) transferIngredient(j.where, j.targetType);
}

void GameController::transferIngredient(const Enemy* e) {
    if (e) transferIngredient(e->transform().position(), e->type);
}

void GameController::transferIngredient(Vec3 pos, int type) {
    if (chef) chef->play("makeSushi");
    // Flights can overlap, so they are counted. With two in the air, the first landing takes the
    // count from 2 to 1 and the chef keeps working; the second takes it to 0 and plays "idle". A
    // flight that cannot start gives its count back below.
    _numTransferringIngredients += 1;
    engine::GameObject* object = p_ingredient ? engine::instantiate(p_ingredient) : nullptr;
    Ingredient* ingredient = object ? object->getComponent<Ingredient>() : nullptr;
    if (!ingredient) {
        engine::Log::error("GameController: the ingredient template has no Ingredient");
        _numTransferringIngredients -= 1;
        return;
    }
    // The same 0.5 s as the vertical tween below, whose completion ends the flight; change both
    // together.
    ingredient->start(pos, engine::Time::time() + 0.5f);
    if (type >= 0 && type < static_cast<int>(ingredients.size())) ingredient->change(ingredients[type]);
    // Without a goal point the ingredient stays where it started, yet the tween still completes
    // and a plate is still served.
    const Vec3 goal = pt_makeSushi ? pt_makeSushi->position() : pos;
    engine::Transform* t = &object->transform();
    // The two easings bend the flight: quick rise or fall, slow sideways drift at first.
    auto x = tween::to<float>([t] { return t->position().x; },
                              [t](const float& v) { Vec3 p = t->position(); p.x = v; t->setPosition(p); }, goal.x,
                              0.499f);
    // The sideways tween is a millisecond shorter than the vertical one, whose completion destroys
    // the object both of them move.
    x->setEase(tween::Ease::InSine).setLink(object);
    engine::Handle<Ingredient> handle(ingredient);
    engine::Handle<GameController> self(this);
    auto y = tween::to<float>([t] { return t->position().y; },
                              [t](const float& v) { Vec3 p = t->position(); p.y = v; t->setPosition(p); }, goal.y,
                              0.5f);
    y->setEase(tween::Ease::OutSine).setLink(object);
    y->onUpdate([handle] { if (handle) handle->scale(); });
    // The type is captured by value because the current target has usually changed by the time the
    // ingredient lands.
    y->onComplete([self, handle, type] {
        if (!self) return;
        self->outputSushi(type);
        if (handle) engine::GameObject::destroy(&handle->gameObject());
        self->_numTransferringIngredients -= 1;
        if (self->_numTransferringIngredients == 0 && self->chef) self->chef->play("idle");
    });
}

// The belt moves first: finishing a running step can add a plate, which may then be the one served
// here. An out-of-range type leaves the plate's look unchanged, but the plate still leaves the
// queue.
void GameController::outputSushi(int type) {
    moveSushis(1);
    if (_sushi.empty()) return;
    // The oldest waiting plate gets the sushi and rides on with the belt.
    if (Sushi* plate = _sushi.front().get())
        if (type >= 0 && type < static_cast<int>(sushi.size())) plate->change(sushi[type]);
    _sushi.erase(_sushi.begin());
}

// Runs the steps one after another: each completion adds a plate if there is room and calls this
// again with one less, until zero.
void GameController::moveSushis(int times) {
    if (times <= 0) return;
    if (runway) runway->move();
    // The running step jumps to its end (its completion runs now), then stops.
    if (_tweener_sushi) {
        _tweener_sushi->complete();
        // With steps left, the completion just run may have stored a new tween here. Killing it
        // drops the rest of the older call.
        if (_tweener_sushi) _tweener_sushi->kill();
    }
    if (!container_sushi) return;
    engine::Transform* c = container_sushi;
    engine::Handle<GameController> self(this);
    // The start is read after the old step has finished, so no distance is lost: with an offset of
    // 2, a step cut short from 0 still ends at -2 and the next aims for -4.
    _tweener_sushi = tween::to<float>([c] { return c->position().x; },
                                      [c](const float& v) { Vec3 p = c->position(); p.x = v; c->setPosition(p); },
                                      c->position().x - sushiMoveOffset, sushiMoveTime);
    _tweener_sushi->setLink(&c->gameObject());
    _tweener_sushi->onComplete([self, times] {
        if (!self) return;
        self->createSushi();
        self->moveSushis(times - 1);
    });
}

// At most three plates wait at once; serving one makes room for the next step to add another.
void GameController::createSushi() {
    if (_sushi.size() > 2 || !p_sushi) return;
    engine::GameObject* object = engine::instantiate(p_sushi, container_sushi ? &container_sushi->gameObject() : nullptr);
    if (!object) return;
    if (pt_sushi) object->transform().setPosition(pt_sushi->position());
    if (Sushi* s = object->getComponent<Sushi>()) _sushi.emplace_back(s);
}

// Oldest first, skipping plates that no longer exist, so the result can be shorter than the queue.
const std::vector<Sushi*> GameController::waitingSushi() const {
    std::vector<Sushi*> out;
    for (const auto& h : _sushi)
        if (Sushi* s = h.get()) out.push_back(s);
    return out;
}

// ---- environment look ----------------------------------------------------------------------

void GameController::setEnv() {
    // The low channel moves on to the next colour channel at every call.
    const int minIndex = _previousMinCamIndex == -1 ? engine::Random::range(0, 3) : (_previousMinCamIndex + 1) % 3;
    int maxIndex = engine::Random::range(0, 3);
    while (maxIndex == minIndex) maxIndex = engine::Random::range(0, 3);
    _previousMinCamIndex = minIndex;
    // For example, if the last low channel was 2, the low one is now (2 + 1) % 3 = 0, red; with 1
    // drawn as the high one, green is full and blue is random.
    const float r = getCamSubColor(0, minIndex, maxIndex);
    const float g = getCamSubColor(1, minIndex, maxIndex);
    const float b = getCamSubColor(2, minIndex, maxIndex);
    if (mainCam) mainCam->setBackgroundColor({r, g, b, 1});
}

float GameController::getCamSubColor(int index, int minIndex, int maxIndex) const {
    if (index == minIndex) return _envColorStart_Min / 255.0f;
    if (index == maxIndex) return 1;
    return engine::Random::range(_envColorStart_Min / 255.0f, _envColorStart_max / 255.0f);
}

void GameController::playHitEnvVFX() {
    if (envEffectController) envEffectController->setEnvVFXSize(4);
}
