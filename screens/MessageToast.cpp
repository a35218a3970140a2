/*
 * Shows one timed text by fading a panel. show() stores start and end times, hide() pulls the end
 * closer, and update() derives the alpha from both.
 */
#include "screens/MessageToast.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "ui/Label.h"
#include "ui/Panel.h"

void MessageToast::awake() {
    if (!_Instance) _Instance.reset(this);
}

void MessageToast::onDestroy() {
    if (_Instance.get() == this) _Instance.reset();
}

void MessageToast::show(const std::string& text, float seconds) {
    _text = text;
    if (uiLabel_text) uiLabel_text->setText(text);
    _shownAt = engine::Time::unscaledTime();
    // Leaves room for both fades: 0.1 seconds asked with fades of 0.25 lasts 0.5.
    _until = _shownAt + std::max(seconds, 2 * fade_sec);
}

void MessageToast::hide() {
    if (_until <= 0) return;
    const float now = engine::Time::unscaledTime();
    // The minimum keeps hide() from prolonging a message already fading out.
    _until = std::min(_until, now + fade_sec);
}

void MessageToast::update() {
    if (!uiPanel_root) return;
    if (_until <= 0) {
        if (uiPanel_root->alpha() != 0) uiPanel_root->setAlpha(0);
        return;
    }
    const float now = engine::Time::unscaledTime();
    if (now >= _until) {
        _until = 0;
        uiPanel_root->setAlpha(0);
        return;
    }
    const float in = fade_sec > 0 ? (now - _shownAt) / fade_sec : 1;
    const float out = fade_sec > 0 ? (_until - now) / fade_sec : 1;
    // The smaller ramp wins, so a hide() during the fade-in never jumps to full alpha.
    uiPanel_root->setAlpha(std::clamp(std::min(in, out), 0.0f, 1.0f));
}
