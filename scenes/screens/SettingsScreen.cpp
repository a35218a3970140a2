// The layouts of the settings page (the two level sliders, the audio output, switches, the
// two offsets with their calibrations and the output's latency, the play keys, back)
// and of the calibration screen (a disc that flashes on the beat, the taps counted, the
// result, again and done).
#include "audio/AudioAssets.h"
#include "engine/audio/AudioSource.h"
#include "scenes/screens/ScreenBuilders.h"
#include "scenes/screens/UiBuild.h"
#include "screens/CalibrationController.h"
#include "screens/SettingsPageController.h"
#include "ui/Controls.h"
#include "ui/Focus.h"
#include "ui/Input.h"
#include "uikit/UITweenerAnimation.h"

namespace scenes::screens {
using namespace build;

namespace {

// Captions begin 100 units inside the card, whose left edge is at -480 (it is 960 wide).
constexpr float kLabelX = -380;   // row captions start here (left-aligned)
// This is a centre, not an edge: a 180-wide switch here spans 210 to 390.
constexpr float kControlX = 300;  // switches sit here

// Ties an object to the page by the type it carries, so one component class serves the whole page.
// It adds no collider: the object must get its tappable area elsewhere, as from clickable().
void bindSettings(engine::GameObject* object, SettingsPageController* page, SettingsPageButtonType type) {
    auto* b = object->addComponent<SettingsPageButton>();
    b->controller.reset(page);
    b->type = type;
}

// The caption of a row, with its hint under it (given back through `hintLabel`).
ui::Label* rowCaption(engine::GameObject* card, const std::string& text, float y, const std::string& hint = {},
                      ui::Label** hintLabel = nullptr) {
    TextStyle style{.size = 50, .color = colors::brown, .alignment = ui::Label::Alignment::Left};
    // With a hint the pair straddles y: for y = 160 the caption stands at 176 and the hint at 130.
    // Without one the caption stays on y itself.
    ui::Label* l = label(card, text, text, style, {kLabelX, hint.empty() ? y : y + 16});
    // No size was given, so the label is as wide as its text; the left pivot keeps captions of
    // different lengths starting at the same x.
    l->setPivot(ui::Pivot::Left);
    if (!hint.empty()) {
        TextStyle hintStyle{.size = 30, .color = colors::brownSoft, .bold = false, .alignment = ui::Label::Alignment::Left};
        ui::Label* h = label(card, text + "Hint", hint, hintStyle, {kLabelX, y - 30});
        h->setPivot(ui::Pivot::Left);
        // Written only when there is a hint. A caller that wants the label back must pass a
        // non-empty text, even if just a placeholder.
        if (hintLabel) *hintLabel = h;
    }
    return l;
}

// Returns the sprite so that the caller can hand it to the page. The row is built showing
// "switch_off" whatever the setting is; nothing here reads the setting.
ui::Sprite* switchRow(engine::GameObject* card, SettingsPageController* page, const std::string& caption, float y,
                      SettingsPageButtonType type, const std::string& hint = {}) {
    rowCaption(card, caption, y, hint);
    ui::Sprite* s = sprite(card, caption + "Switch", "switch_off", {180, 100}, {kControlX, y}, 3);
    clickable(&s->gameObject());
    bindSettings(&s->gameObject(), page, type);
    return s;
}

// Gives a button that is clickable but not yet bound; the callers pass it to bindSettings. The
// caption has no fixed box and does not shrink to fit, so longer texts need a smaller captionSize:
// "-10" uses 40 where "-" uses the default 64.
engine::GameObject* smallRound(engine::GameObject* parent, const std::string& name, const std::string& caption,
                               engine::Vec2 at, int captionSize = 64) {
    engine::GameObject* o = node(name, parent, at);
    spriteOn(o, "button_round", {110, 116}, 3);
    label(o, "Caption", caption, TextStyle{.size = captionSize, .color = colors::brown}, {0, 8}, {}, 4);
    clickable(o);
    return o;
}

// "MUSIC   (-) [=======      ] (+)" with the level under the caption; the bar takes presses
// and drags along it.
void levelRow(engine::GameObject* card, SettingsPageController* page, const std::string& caption, float y,
              SettingsLevel which, SettingsPageButtonType down, SettingsPageButtonType up) {
    ui::Label* value = nullptr;
    // The hint slot doubles as the level's readout; "100 %" is a placeholder that makes rowCaption
    // create the label.
    rowCaption(card, caption, y, "100 %", &value);
    bindSettings(smallRound(card, caption + "Down", "-", {-100, y}), page, down);
    engine::GameObject* slider = node(caption + "Slider", card, {140, y});
    ui::Sprite* back = spriteOn(slider, "progress_back", {300, 44}, 3, ui::Sprite::Type::Sliced);
    // Same size as the track and one depth above it, so the filled part covers the track exactly
    // from one end.
    ui::Sprite* fill = sprite(slider, "Fill", "progress_fill", {300, 44}, {}, 4, ui::Sprite::Type::Filled);
    fill->fillDirection = ui::Sprite::FillDirection::Horizontal;
    auto* collider = slider->addComponent<ui::Collider>();
    // Without this the collider would follow the 300 x 44 track and the size set next would not
    // hold.
    collider->matchWidget = false;
    // The width is bounded by the neighbours: centred on 140 it spans -25 to 305, and the + button
    // starts at 305 (360 - 55). The height leaves 10 units between the two level rows, which are
    // 120 apart.
    collider->size = {330, 110};  // a finger's height, beyond the thin bar
    auto* drag = slider->addComponent<SettingsLevelSlider>();
    drag->controller.reset(page);
    // The slider is given the 300-unit bar as its track, not the wider collider, so a press can
    // land up to 15 units beyond either end of it.
    drag->track.reset(back);
    drag->which = which;
    bindSettings(smallRound(card, caption + "Up", "+", {360, y}), page, up);
    // Every level but Music lands in the else branch, so a third SettingsLevel would need a branch
    // of its own or it would replace the sound row's handles.
    if (which == SettingsLevel::Music) {
        page->uis_musicLevel.reset(fill);
        page->uiLabel_musicLevel.reset(value);
    } else {
        page->uis_soundLevel.reset(fill);
        page->uiLabel_soundLevel.reset(value);
    }
}

// "AUDIO OFFSET                        [CALIBRATE]"
// "(-10) (-1)  +0 ms  (+1) (+10)        [RESET]"  (RESET: back to 0)
struct OffsetButtons {
    // Filled by position in buildSettingsPage. All six share one type, so two swapped entries
    // still compile and the buttons just trade actions; keep this order and the initialisers in
    // step.
    SettingsPageButtonType down10, down, up, up10, reset, calibrate;
};

// Takes two lines of the card, at y and y - 130: the audio row at -100 has its buttons at -230.
// The returned label is the readout between the minus and plus buttons.
ui::Label* offsetRow(engine::GameObject* card, SettingsPageController* page, const std::string& caption, float y,
                     const OffsetButtons& b, const std::string& hint) {
    rowCaption(card, caption, y, hint);
    engine::GameObject* cal = pillButton(card, caption + "Calibrate", "button_amber", "CALIBRATE", {300, 110},
                                         {300, y}, 3, 42);
    bindSettings(cal, page, b.calibrate);
    const float row2 = y - 130;
    bindSettings(smallRound(card, caption + "Down10", "-10", {-385, row2}, 40), page, b.down10);
    bindSettings(smallRound(card, caption + "Down", "-1", {-270, row2}, 44), page, b.down);
    // The fixed box makes long values shrink: it spans -210 to -40, with 5 units left to the -1
    // button on one side and the +1 button on the other.
    ui::Label* value = label(card, caption + "Value", "+0 ms", TextStyle{.size = 46, .color = colors::coral}, {-125, row2},
                             {170, 70}, 3);
    bindSettings(smallRound(card, caption + "Up", "+1", {20, row2}, 44), page, b.up);
    bindSettings(smallRound(card, caption + "Up10", "+10", {135, row2}, 40), page, b.up10);
    engine::GameObject* reset = pillButton(card, caption + "Reset", "button_cream", "RESET", {240, 110}, {330, row2}, 3, 40);
    // The cream button needs a dark caption. This relies on pillButton making the caption its
    // first child, with the label on that child.
    reset->children().front()->getComponent<ui::Label>()->setColor(colors::brown);
    bindSettings(reset, page, b.reset);
    return value;
}

// "PLAY KEYS   [Space] [Z] [X]": each key a chip that asks for a new key when tapped.
void playKeysRow(engine::GameObject* card, SettingsPageController* page, float y) {
    rowCaption(card, "PLAY KEYS", y, "tap one, then a key");
    for (int i = 0; i < 3; ++i) {
        // Chips stand at x = 40, 210 and 380. Being 160 wide they leave 10 units between them, and
        // the last ends at 460, inside the card's edge at 480.
        engine::GameObject* chip = node("PlayKey" + std::to_string(i + 1), card, {40.0f + 170.0f * i, y});
        spriteOn(chip, "button_cream", {160, 96}, 3, ui::Sprite::Type::Sliced);
        // Built empty, to be filled through the page's handle; the 130 x 60 box shrinks a long key
        // name to fit the chip.
        page->uiLabel_playKeys[i].reset(
            label(chip, "Key", "", TextStyle{.size = 36, .color = colors::brown}, {0, 4}, {130, 60}, 4));
        clickable(chip);
        // Counts on from PlayKey1, so the enumerators for the three keys must stay consecutive and
        // in the order of uiLabel_playKeys.
        bindSettings(chip, page, static_cast<SettingsPageButtonType>(static_cast<int>(SettingsPageButtonType::PlayKey1) + i));
    }
}

}  // namespace

// The controller sits on the outer object and everything visible under Root, so switching Root off
// hides the page without deactivating the controller's own object. The handles are filled here
// while the rows are built.
SettingsPageController* buildSettingsPage(engine::GameObject* uiRoot) {
    engine::GameObject* screen = node("SettingsPage", uiRoot);
    auto* page = screen->addComponent<SettingsPageController>();
    engine::GameObject* root = node("Root", screen);
    // Depth 50 draws over the pause screen (40) and under the calibration (60), which can
    // therefore appear on top of this page.
    panelOn(root, depth::settings);
    auto* anim = root->addComponent<UITweenerAnimation>();
    page->uiTweenerAnimation_root.reset(anim);

    ui::Quad* dim = quad(root, "Dim", engine::Color{0.10f, 0.05f, 0.11f, 0.8f}, {1080, 1920}, {}, 0);
    // Catches taps beside the card so that they do not reach the screens underneath.
    dim->gameObject().addComponent<ui::Collider>();
    engine::GameObject* card = node("Card", root, {0, -20});
    spriteOn(card, "panel", {960, 1640}, 1, ui::Sprite::Type::Sliced);
    engine::GameObject* ribbon = node("Ribbon", card, {0, 810});
    spriteOn(ribbon, "ribbon", {760, 170}, 2);
    TextStyle ribbonStyle{.size = 64, .color = colors::cream, .effect = ui::Label::Effect::Outline, .effectDistance = 4};
    label(ribbon, "Title", "SETTINGS", ribbonStyle, {0, 14}, {540, 90}, 3);

    using T = SettingsPageButtonType;
    // The six rows from here to FULLSCREEN step down by 120, from 640 to 40; the offset rows below
    // need more room because each has two lines.
    levelRow(card, page, "MUSIC", 640, SettingsLevel::Music, T::MusicDown, T::MusicUp);
    levelRow(card, page, "SOUND", 520, SettingsLevel::Sound, T::SoundDown, T::SoundUp);
    ui::Label* device = nullptr;
    // As in levelRow, the hint slot serves as a live text, here the name of the output.
    rowCaption(card, "OUTPUT", 400, "System default", &device);
    page->uiLabel_outputDevice.reset(device);
    bindSettings(pillButton(card, "OutputNext", "button_amber", "CHANGE", {290, 110}, {kControlX, 400}, 3, 44), page,
                 T::OutputDevice);
    page->uis_hitSounds.reset(switchRow(card, page, "HIT SOUNDS", 280, T::HitSounds));
    page->uis_pressTimestamps.reset(
        switchRow(card, page, "PRECISE TAPS", 160, T::PressTimestamps, "judge each tap at its own moment"));
    page->uis_fullscreen.reset(switchRow(card, page, "FULLSCREEN", 40, T::Fullscreen, "also F11"));
    page->uiLabel_audioOffset.reset(offsetRow(card, page, "AUDIO OFFSET", -100,
                                              {T::AudioOffsetDown10, T::AudioOffsetDown, T::AudioOffsetUp,
                                               T::AudioOffsetUp10, T::AudioOffsetReset, T::CalibrateAudio},
                                              "when you hear the beat"));
    TextStyle latencyStyle{.size = 30, .color = colors::brownSoft, .bold = false};
    page->uiLabel_outputLatency.reset(
        label(card, "OutputLatency", "no audio output", latencyStyle, {-160, -285}, {420, 44}, 3));
    page->uiLabel_visualOffset.reset(offsetRow(card, page, "VISUAL OFFSET", -380,
                                               {T::VisualOffsetDown10, T::VisualOffsetDown, T::VisualOffsetUp,
                                                T::VisualOffsetUp10, T::VisualOffsetReset, T::CalibrateVisual},
                                               "when you see the targets"));

    playKeysRow(card, page, -615);

    engine::GameObject* back = pillButton(card, "Back", "button_coral", "BACK", {420, 150}, {0, -745}, 3, 58);
    bindSettings(back, page, T::Back);

    // The open ends at {0, -20}, where the card was built, and the close starts there. Moving the
    // card means changing all three places.
    addSet(*anim, "open", {fade(root, 0, 1, 0.15f), slide(card, {0, -1700}, {0, -20}, 0.4f, 0, tween::Ease::OutCubic)});
    addSet(*anim, "close", {fade(root, 1, 0, 0.15f), slide(card, {0, -20}, {0, -1700}, 0.25f, 0, tween::Ease::InCubic)});
    // Done last: the page is built whole and stays hidden until it is opened.
    root->setActive(false);
    return page;
}

CalibrationController* buildCalibration(engine::GameObject* uiRoot) {
    engine::GameObject* screen = node("Calibration", uiRoot);
    auto* cal = screen->addComponent<CalibrationController>();
    // The source is on the outer object, not under Root, so hiding Root does not deactivate it.
    cal->metronome.reset(screen->addComponent<engine::AudioSource>());
    // The beat to tap along to is heard at the music level: an audio calibration with the
    // effects turned down still has its beat.
    cal->metronome->setBus(engine::AudioBus::Music);
    // Looks the clip up by name; if no effect is called "tick", cal->tick is left as it was.
    for (const AudioClass& c : AudioAssets::soundEffects())
        if (c.name == "tick") cal->tick = c.audioClip;
    engine::GameObject* root = node("Root", screen);
    panelOn(root, depth::calibration);
    root->addComponent<ui::PlayKeysPlay>();  // the play keys tap the beat, never AGAIN or DONE
    auto* anim = root->addComponent<UITweenerAnimation>();
    cal->uiTweenerAnimation_root.reset(anim);

    quad(root, "Backdrop", colors::plum, {1080, 1920}, {}, 0);
    engine::GameObject* header = node("Header", root, {0, 780});
    spriteOn(header, "ribbon", {760, 170}, 1);
    TextStyle headerStyle{.size = 58, .color = colors::cream, .effect = ui::Label::Effect::Outline, .effectDistance = 4};
    cal->uiLabel_title.reset(label(header, "Title", "TIMING", headerStyle, {0, 14}, {560, 90}, 2));
    cal->uiLabel_hint.reset(label(root, "Hint", "", TextStyle{.size = 54, .color = colors::cream}, {0, 560}, {960, 80}, 2));
    // Fixed text: if the controller's beat counts change, this line must change with them.
    label(root, "Steps", "4 beats to find the pulse, then 16 that count",
          TextStyle{.size = 34, .color = colors::amber, .bold = false}, {0, 480}, {960, 60}, 2);

    // The disc: its ring always shows, its bright face flashes on the beat (visual timing).
    engine::GameObject* disc = node("Disc", root, {0, 60});
    spriteOn(disc, "ring_back", {480, 480}, 2);
    // The face has an object of its own so that the beat's fade touches it alone; the ring and the
    // count, both outside it, stay visible.
    engine::GameObject* flash = node("Flash", disc);
    ui::Sprite* face = spriteOn(flash, "ring_fill", {480, 480}, 3);
    // Dark until the first beat plays; the "beat" set also ends at alpha 0.
    face->setAlpha(0);
    cal->uiLabel_count.reset(label(disc, "Count", "", TextStyle{.size = 140, .color = colors::brown}, {0, 4}, {}, 4));

    cal->uiLabel_result.reset(
        label(root, "Result", "", TextStyle{.size = 46, .color = colors::cream}, {0, -330}, {960, 170}, 2));
    // The whole screen takes the taps; the two choices sit on top of it.
    engine::GameObject* again = pillButton(root, "Again", "button_amber", "AGAIN", {360, 150}, {-200, -700}, 3, 56);
    auto* againButton = again->addComponent<CalibrationButton>();
    againButton->controller.reset(cal);
    againButton->type = CalibrationButtonType::Again;
    engine::GameObject* done = pillButton(root, "Done", "button_green", "DONE", {360, 150}, {200, -700}, 3, 56);
    auto* doneButton = done->addComponent<CalibrationButton>();
    doneButton->controller.reset(cal);
    doneButton->type = CalibrationButtonType::Done;

    engine::GameObject* result = &cal->uiLabel_result->gameObject();
    addSet(*anim, "open", {fade(root, 0, 1, 0.2f)});
    addSet(*anim, "close", {fade(root, 1, 0, 0.2f)});
    // The fade starts at full brightness with no delay, so the flash peaks at the moment the set
    // is played. It takes 0.25 s in all, so beats closer together than that would cut the previous
    // flash short. The pop scales the whole disc, count included.
    addSet(*anim, "beat", {fade(flash, 1, 0, 0.25f), pop(disc, 1.12f, 1, 0.2f)});
    addSet(*anim, "showResult", {fade(result, 0, 1, 0.3f), pop(result, 0.6f, 1, 0.3f)});
    root->setActive(false);
    return cal;
}

}  // namespace scenes::screens
