// A short message over every screen for a few seconds ("Greensleeves stays locked: no video
// could be shown"), fading in and out. It takes no taps. The game shows one at a time: a new
// message replaces the one that shows.
#pragma once

#include <string>

#include "engine/core/Object.h"

namespace ui {
class Label;
class Panel;
}

class MessageToast : public engine::Behaviour {
public:
    engine::Handle<ui::Panel> uiPanel_root;
    engine::Handle<ui::Label> uiLabel_text;
    float fade_sec = 0.25f;

    static MessageToast* GetInstance() { return _Instance.get(); }

    void show(const std::string& text, float seconds = 3.5f);
    void hide();
    bool isShown() const { return _until > 0; }
    const std::string& text() const { return _text; }

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    std::string _text;
    float _shownAt = 0;
    float _until = 0;  // unscaled time the message goes; 0: none
    static inline engine::Handle<MessageToast> _Instance;
};
