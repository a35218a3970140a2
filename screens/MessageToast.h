// A short message over every screen for a few seconds ("Greensleeves stays locked: no video
// could be shown"), fading in and out, low on the screen (under the screens' headers and their
// "now playing" card). It takes no taps, but for its CANCEL button, shown with a message that
// waits for something the player may give up ("Getting the video ready..."). The game shows one
// at a time: a new message replaces the one that shows (and its cancel).
#pragma once

#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "ui/Input.h"

namespace ui {
class Label;
class Panel;
}

class MessageToast : public engine::Behaviour {
public:
    engine::Handle<ui::Panel> uiPanel_root;
    engine::Handle<ui::Label> uiLabel_text;
    engine::Handle<engine::GameObject> go_cancel;  // the CANCEL button, shown with an onCancel
    // The text's width alone, and its width and centre beside the CANCEL button.
    float textWidth = 920, textWidthBesideCancel = 640, textXBesideCancel = -120;
    float fade_sec = 0.25f;

    static MessageToast* GetInstance() { return _Instance.get(); }

    // onCancel: the CANCEL button shows, and a tap on it hides the message and calls it.
    void show(const std::string& text, float seconds = 3.5f, std::function<void()> onCancel = nullptr);
    void hide();
    void cancel();
    bool canCancel() const { return static_cast<bool>(_onCancel); }
    bool isShown() const { return _until > 0; }
    const std::string& text() const { return _text; }

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void setCancel(std::function<void()> onCancel);

    std::string _text;
    std::function<void()> _onCancel;
    float _shownAt = 0;
    float _until = 0;  // unscaled time the message goes; 0: none
    static inline engine::Handle<MessageToast> _Instance;
};

class MessageToastCancelButton : public engine::Behaviour, public ui::PointerHandler {
public:
    engine::Handle<MessageToast> toast;
    void onClick() override {
        if (toast) toast->cancel();
    }
};
