// The save notice: a strip at the foot of the screen that tells the player their progress
// is not reaching the disk, and why:
//     PROGRESS CANNOT BE SAVED
//     The disk is full · the game keeps trying
// It follows GameSave::Status(): it slides in when a save fails (or when the save folder
// cannot be written from the start) and slides away once a save reaches the disk again.
// Each frame it compares one counter; its texts change only when the status does.
// Parts show and hide through the named animations of uitweenerAnimation_root:
//   "open" / "close"   the strip
#pragma once

#include <string>

#include "engine/core/Object.h"

namespace ui {
class Label;
}
class UITweenerAnimation;

class SaveNotice : public engine::Behaviour {
public:
    engine::Handle<UITweenerAnimation> uitweenerAnimation_root;
    engine::Handle<ui::Label> uiLabel_title;
    engine::Handle<ui::Label> uiLabel_reason;

    static SaveNotice* GetInstance() { return _Instance.get(); }

    // True while the strip is shown (or on its way in).
    bool isShown() const { return _shown; }
    // The reason line as the player reads it, for a status that is not ok.
    static std::string reasonLine(const std::string& problem);

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void follow();

    static inline engine::Handle<SaveNotice> _Instance;
    int _seenVersion = -1;
    bool _shown = false;
};
