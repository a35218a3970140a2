// The first-run hint; see FirstRunHintController.h.
#include "screens/FirstRunHintController.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/input/Keys.h"
#include "progress/PlayerSettings.h"
#include "screens/BackStack.h"
#include "ui/Label.h"
#include "uikit/UITweenerAnimation.h"

namespace {

// "Space, Z or X", from the player's own play keys.
std::string playKeysText() {
    const engine::Keys::PlayKeys keys = PlayerSettings::playKeys();
    return engine::Keys::name(keys[0]) + ", " + engine::Keys::name(keys[1]) + " or " + engine::Keys::name(keys[2]);
}

}  // namespace

void FirstRunHintController::awake() { _Instance.claim(this); }

void FirstRunHintController::onDestroy() { _Instance.release(this); }

bool FirstRunHintController::due() { return Shows && !PlayerSettings::firstRunHintSeen(); }

void FirstRunHintController::openHint(std::function<void()> onDismissed) {
    // Stored even when the card is already open: a second call replaces the waiting callback, and
    // the earlier one does not run.
    _onDismissed = std::move(onDismissed);
    if (_open) return;
    _open = true;
    if (uiLabel_keys) uiLabel_keys->setText("Play with the mouse, a touch, " + playKeysText() + ".");
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->EnableAndPlay("open", true, true);
    _backStep = BackStack::push([this] { dismiss(); });
    engine::Log::info("First-run hint shown");
}

void FirstRunHintController::dismiss() {
    // A second dismissal ends here, so the callback runs once for each opening.
    if (!_open) return;
    _open = false;
    _backStep.reset();
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->PlayAndDisable("close", true, true);
    PlayerSettings::setFirstRunHintSeen(true);
    engine::Log::info("First-run hint dismissed");
    // Comes last, when the hint is closed and marked as seen, so due() is already false inside the
    // callback. Moving it to a local first lets the callback call openHint and store a new one
    // without replacing the function that is running. An empty callback is skipped.
    if (auto done = std::move(_onDismissed)) done();
}
