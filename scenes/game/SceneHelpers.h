// Small behaviours of the play field's scene data: effects that end themselves, and the
// background colour picked when the play field starts.
#pragma once

#include "engine/core/Object.h"

namespace scenes::game {

// Removes its object a fixed time after it starts (the miss mark, hit effects).
class DestroyAfter : public engine::Behaviour {
public:
    float seconds = 1;

protected:
    void start() override;
};

// Gives the play field a fresh background colour when it starts (GameController::setEnv).
class EnvOnStart : public engine::Behaviour {
protected:
    void start() override;
};

}  // namespace scenes::game
