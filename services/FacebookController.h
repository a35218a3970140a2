// Starts the social SDK when the engine creates it and reports the app launch to it; the
// object is kept across scene loads. Nothing else in the game calls the social SDK.
#pragma once

#include "engine/core/Object.h"

namespace Quillon::Utils {

class FacebookController : public engine::Behaviour {
protected:
    void awake() override;
};

}  // namespace Quillon::Utils
