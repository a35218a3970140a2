// Scene helpers of the play field.
#include "scenes/game/SceneHelpers.h"

#include "gameplay/GameController.h"

namespace scenes::game {

void DestroyAfter::start() { engine::GameObject::destroy(&gameObject(), seconds); }

void EnvOnStart::start() {
    if (GameController* gc = GameController::Instance()) gc->setEnv();
}

}  // namespace scenes::game
