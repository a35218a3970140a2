/*
 * Activates the social SDK at once if it is already initialized, otherwise from the completion
 * callback of its initialization.
 */
#include "services/FacebookController.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "sdk/social/Social.h"

namespace Quillon::Utils {

void FacebookController::awake() {
    using sdk::social::Social;
    if (Social::IsInitialized()) {
        Social::ActivateApp();
    } else {
        Social::Init(
            [] {
                // The callback alone does not prove success, so the state is asked again before
                // activating; a failure is only logged.
                if (Social::IsInitialized()) {
                    Social::ActivateApp();
                    engine::Log::info("Facebook SDK inited");
                } else {
                    engine::Log::error("Failed to Initialize the Facebook SDK");
                }
            },
            [](bool) {});
    }
    engine::SceneManager::dontDestroyOnLoad(&gameObject());
}

}  // namespace Quillon::Utils
