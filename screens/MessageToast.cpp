/*
 * Shows one timed message by keeping two moments, _shownAt and _until, from which update() works
 * out the panel's alpha each frame. show(), hide() and cancel() change only those moments, the
 * text and the CANCEL button; the fading itself is left to update().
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

void MessageToast::show(const std::string& text, float seconds, std::function<void()> onCancel) {
    _text = text;
    setCancel(std::move(onCancel));
    if (uiLabel_text) uiLabel_text->setText(text);
    _shownAt = engine::Time::unscaledTime();
    // Room for both fades: with 0.25 s each, a message asked for 0.1 s stays 0.5 s.
    _until = _shownAt + std::max(seconds, 2 * fade_sec);
}

void MessageToast::hide() {
    setCancel(nullptr);
    if (_until <= 0) return;
    const float now = engine::Time::unscaledTime();
    // The minimum keeps a message that is already fading out from gaining time.
    _until = std::min(_until, now + fade_sec);
}

void MessageToast::cancel() {
    // Taken out first, because hide() clears _onCancel.
    std::function<void()> onCancel = std::move(_onCancel);
    hide();
    if (onCancel) onCancel();
}

void MessageToast::setCancel(std::function<void()> onCancel) {
    _onCancel = std::move(onCancel);
    const bool shown = static_cast<bool>(_onCancel);
    if (go_cancel && go_cancel->activeSelf() != shown) go_cancel->setActive(shown);
    if (!uiLabel_text) return;
    uiLabel_text->setWidth(shown ? textWidthBesideCancel : textWidth);
    uiLabel_text->transform().setLocalPosition({shown ? textXBesideCancel : 0, 0, 0});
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
        setCancel(nullptr);
        uiPanel_root->setAlpha(0);
        return;
    }
    const float in = fade_sec > 0 ? (now - _shownAt) / fade_sec : 1;
    const float out = fade_sec > 0 ? (_until - now) / fade_sec : 1;
    uiPanel_root->setAlpha(std::clamp(std::min(in, out), 0.0f, 1.0f));
}
