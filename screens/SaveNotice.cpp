// SaveNotice: shows and hides the strip as the saved progress's status changes.
#include "screens/SaveNotice.h"

#include "progress/GameSave.h"
#include "ui/Label.h"
#include "uikit/UITweenerAnimation.h"

void SaveNotice::awake() {
    if (!_Instance) _Instance.reset(this);
}

void SaveNotice::onDestroy() {
    if (_Instance.get() == this) _Instance.reset();
}

std::string SaveNotice::reasonLine(const std::string& problem) { return problem + " \xC2\xB7 the game keeps trying"; }

void SaveNotice::update() {
    // _seenVersion starts at -1, so any other version is followed on the first update, which
    // catches a failure that came before this object.
    if (GameSave::StatusVersion() != _seenVersion) follow();
}

void SaveNotice::follow() {
    _seenVersion = GameSave::StatusVersion();
    const GameSave::SaveStatus& status = GameSave::Status();
    if (!status.ok) {
        if (uiLabel_reason) uiLabel_reason->setText(reasonLine(status.problem));
        // Only the step from hidden to shown plays the animation; a new problem while the strip is
        // up just replaces the reason text.
        if (!_shown && uitweenerAnimation_root) uitweenerAnimation_root->EnableAndPlay("open", true, true);
        _shown = true;
        return;
    }
    if (_shown && uitweenerAnimation_root) uitweenerAnimation_root->PlayAndDisable("close", true, true);
    _shown = false;
}
