// The pause overlay; see PauseOverlayController.h.
#include "screens/PauseOverlayController.h"

#include "screens/BackStack.h"
#include "screens/SettingsPageController.h"
#include "uikit/UITweenerAnimation.h"

void PauseOverlayController::awake() { _Instance.claim(this); }

void PauseOverlayController::onDestroy() { _Instance.release(this); }

void PauseOverlayController::openPause() {
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->EnableAndPlay("open", true, true);
    _isClosing = false;
    // The back key takes the same path as a Resume tap, so it closes the overlay and raises the
    // same event.
    _backStep = BackStack::push([this] { clicked(PauseOverlayButtonType::Resume); });
}

void PauseOverlayController::closePause() {
    // _isClosing starts true, so this also ignores a close before the first open.
    if (_isClosing) return;
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->PlayAndDisable("close", true, true);
    _isClosing = true;
    _backStep.reset();
}

void PauseOverlayController::clicked(PauseOverlayButtonType type) {
    if (_isClosing) return;
    switch (type) {
        case PauseOverlayButtonType::Resume:
            // Closing comes before the event, so listeners already find isOpen() false and a
            // second tap is dropped. Settings skips this and leaves the overlay open beneath the
            // page.
            closePause();
            OnClickedResume.raise();
            break;
        case PauseOverlayButtonType::Retry:
            closePause();
            OnClickedRetry.raise();
            break;
        case PauseOverlayButtonType::Home:
            closePause();
            OnClickedHome.raise();
            break;
        case PauseOverlayButtonType::Settings:
            if (auto* settings = SettingsPageController::GetInstance()) settings->openSettings();
            break;
    }
}
