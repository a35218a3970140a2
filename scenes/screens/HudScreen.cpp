// The in-game HUD's layout: score at the top centre, coins top right, the home button top
// left with the settings button under it and QUIT across from it (the title's), the pause button in the home button's
// place during play, the progress bar under them, the count-down and the grade in the middle,
// and the tap-to-start prompt (naming its song, with the title's difficulty buttons) in the
// lower half.
#include "scenes/screens/ScreenBuilders.h"
#include "scenes/screens/UiBuild.h"
#include "screens/DifficultyButton.h"
#include "screens/InGameViewController.h"
#include "ui/Controls.h"
#include "ui/Focus.h"
#include "uikit/TweenComponents.h"
#include "uikit/UITweenerAnimation.h"

namespace scenes::screens {
using namespace build;

namespace {

constexpr float kTopY = 820;

TweenLabel* counter(ui::Label* label, float duration_sec) {
    auto* t = label->gameObject().addComponent<TweenLabel>();
    t->duration = duration_sec;
    t->setEnabled(false);
    return t;
}

engine::GameObject* roundButton(engine::GameObject* parent, const std::string& name, const std::string& icon,
                                engine::Vec2 at, InGameViewController* hud, InGameViewButtonType type) {
    engine::GameObject* o = node(name, parent, at);
    spriteOn(o, "button_round", {150, 158}, 4);
    sprite(o, "Icon", icon, {84, 84}, {0, 8}, 5);
    clickable(o);
    auto* b = o->addComponent<InGameViewButton>();
    b->controller.reset(hud);
    b->type = type;
    return o;
}

DifficultyButton* difficultyButton(engine::GameObject* parent, const std::string& name, const std::string& caption,
                                   const std::string& spriteName, Quillon::Data::Difficulty difficulty, float x) {
    engine::GameObject* o = pillButton(parent, name, spriteName, caption, {300, 120}, {x, -170}, 6, 44);
    auto* d = o->addComponent<DifficultyButton>();
    d->button.reset(o->getComponent<ui::Button>());
    d->difficulty = difficulty;
    return d;
}

}  // namespace

InGameViewController* buildHud(engine::GameObject* uiRoot, MainScreens* difficultyOut) {
    engine::GameObject* view = node("InGameView", uiRoot);
    auto* hud = view->addComponent<InGameViewController>();
    engine::GameObject* root = node("Root", view);
    panelOn(root, depth::hud);
    auto* anim = root->addComponent<UITweenerAnimation>();
    hud->uitweenerAnimation_root.reset(anim);

    // Top bar: score, coins, home.
    engine::GameObject* top = node("Top", root, {0, kTopY});
    // Every HUD text is outlined: the play field behind it runs from deep plum to pale yellow.
    TextStyle caption{.size = 34, .color = colors::amber, .effect = ui::Label::Effect::Outline, .effectDistance = 2};
    label(top, "ScoreCaption", "SCORE", caption, {0, 78});
    TextStyle big{.size = 104, .color = colors::cream, .effect = ui::Label::Effect::Outline, .effectDistance = 5};
    ui::Label* score = label(top, "Score", "0", big, {0, -6});
    hud->uiLabel_score.reset(score);
    hud->tl_score.reset(counter(score, 0.4f));

    sprite(top, "CoinIcon", "icon_coin", {84, 84}, {300, 0}, 4);
    TextStyle coinStyle{.size = 64, .color = colors::cream, .alignment = ui::Label::Alignment::Left,
                        .effect = ui::Label::Effect::Outline, .effectDistance = 4};
    ui::Label* coin = label(top, "Coin", "0", coinStyle, {350, 0});
    coin->setPivot(ui::Pivot::Left);
    hud->uiLabel_coin.reset(coin);
    hud->tl_coin.reset(counter(coin, 0.3f));
    TextStyle difficultyStyle{.size = 34, .color = colors::amber, .effect = ui::Label::Effect::Outline,
                              .effectDistance = 2};
    hud->uiLabel_difficulty.reset(label(top, "Difficulty", "", difficultyStyle, {370, -78}, {300, 50}));

    const engine::Vec2 homeAt{-430, 0};
    engine::GameObject* home = node("Home", top, homeAt);
    spriteOn(home, "button_round", {150, 158}, 4);
    sprite(home, "Icon", "icon_home", {84, 84}, {0, 8}, 5);
    clickable(home);
    auto* homeButton = home->addComponent<InGameViewButton>();
    homeButton->controller.reset(hud);
    homeButton->type = InGameViewButtonType::Home;
    startAway(home, homeAt);  // shown by "openHome"

    const engine::Vec2 settingsAt{-430, -180};
    engine::GameObject* settings = roundButton(top, "Settings", "icon_settings", settingsAt, hud,
                                               InGameViewButtonType::Settings);
    startAway(settings, settingsAt);  // shown with home

    // QUIT, on the title only: across from the settings button.
    const engine::Vec2 quitAt{400, -180};
    engine::GameObject* quit = pillButton(top, "Quit", "button_cream", "QUIT", {220, 110}, quitAt, 4, 40);
    auto* quitButton = quit->addComponent<InGameViewButton>();
    quitButton->controller.reset(hud);
    quitButton->type = InGameViewButtonType::Quit;
    startAway(quit, quitAt);  // shown with home

    const engine::Vec2 pauseAt = homeAt;
    engine::GameObject* pause = roundButton(top, "Pause", "icon_pause", pauseAt, hud, InGameViewButtonType::Pause);
    pause->addComponent<ui::FocusMark>()->role = ui::FocusMark::Role::Skip;  // Escape and Start pause
    startAway(pause, pauseAt);  // shown by "openPause" while a stage runs

    // Progress bar (nothing in the game opens it yet; hidden until "openProgress").
    engine::GameObject* progress = node("Progress", root, {0, 690});
    auto* progressPanel = panelOn(progress, depth::hud);
    progressPanel->setAlpha(0);
    sprite(progress, "Back", "progress_back", {720, 40}, {}, 2, ui::Sprite::Type::Sliced);
    ui::Sprite* fill = sprite(progress, "Fill", "progress_fill", {720, 40}, {}, 3, ui::Sprite::Type::Filled);
    fill->fillDirection = ui::Sprite::FillDirection::Horizontal;
    fill->setFillAmount(0);
    hud->uis_progressBar.reset(fill);
    hud->uiLabel_progressBar.reset(label(progress, "Text", "0% COMPLETED",
                                         TextStyle{.size = 30, .effect = ui::Label::Effect::Outline, .effectDistance = 2},
                                         {0, -46}));

    // The middle: count-down digit, grade word, combo run.
    TextStyle countStyle{.size = 300, .color = colors::coral, .effect = ui::Label::Effect::Outline,
                         .effectDistance = 8};
    // Placed in the half away from the next target when a count-down begins.
    ui::Label* countDown = label(root, "CountDown", "", countStyle, {0, InGameViewController::kCountDownY});
    hud->uiLabel_countDown.reset(countDown);
    // The grade and the combo sit under the score, above where the targets play; their area
    // fades while targets stand under it.
    engine::GameObject* gradeArea = node("GradeArea", root, {0, 550});
    panelOn(gradeArea, depth::hud + 1);
    hud->go_gradeArea.reset(gradeArea);
    TextStyle gradeStyle{.size = 96, .color = colors::amber, .effect = ui::Label::Effect::Outline,
                         .effectDistance = 6};
    ui::Label* grade = label(gradeArea, "Grade", "", gradeStyle, {0, 40});
    hud->uiLabel_grade.reset(grade);
    hud->gradeColor = colors::amber;
    TextStyle comboStyle{.size = 64, .color = colors::coral, .effect = ui::Label::Effect::Outline,
                         .effectDistance = 5};
    ui::Label* combo = label(gradeArea, "Combo", "", comboStyle, {0, -45});
    hud->uiLabel_combo.reset(combo);

    // While a replay plays.
    TextStyle replayStyle{.size = 40, .color = colors::cream, .effect = ui::Label::Effect::Outline,
                          .effectDistance = 3};
    ui::Label* replay = label(top, "Replay", "REPLAY  \xC2\xB7  ESC TO PAUSE", replayStyle, {0, -150});
    replay->gameObject().setActive(false);
    hud->uiLabel_replay.reset(replay);

    // Tap to start, with the title's difficulty choice under it.
    engine::GameObject* tap = node("TapToStart", root, {0, -300});
    hud->go_tapToStart.reset(tap);
    engine::GameObject* start = pillButton(tap, "Start", "button_coral", "TAP TO START", {680, 180}, {0, 0}, 6, 72);
    TextStyle songStyle{.size = 44, .color = colors::cream, .effect = ui::Label::Effect::Outline, .effectDistance = 3};
    hud->uiLabel_tapToStartSong.reset(label(tap, "Song", "", songStyle, {0, 150}, {900, 70}, 6));
    auto* startButton = start->addComponent<InGameViewButton>();
    startButton->controller.reset(hud);
    startButton->type = InGameViewButtonType::StartGame;
    start->addComponent<ui::FocusMark>();  // what Enter or Space presses on the title
    engine::GameObject* hand = node("Hand", tap, {330, -50});
    spriteOn(hand, "icon_tap", {140, 160}, 8);
    ui::TweenPosition* bob = slide(hand, {330, -50}, {350, -20}, 0.6f, 0, tween::Ease::InOutSine);
    bob->style = ui::Tweener::Style::PingPong;
    bob->setEnabled(true);  // always bobbing while the prompt shows
    // The caption breathes (not the sliced pill: its slices part at fractional scales).
    ui::TweenScale* breathe = pop(start->children().front(), 1.0f, 1.06f, 0.8f, 0, tween::Ease::InOutSine);
    breathe->style = ui::Tweener::Style::PingPong;
    breathe->setEnabled(true);
    DifficultyButton* easy = difficultyButton(tap, "Easy", difficultyCaption(Quillon::Data::Difficulty::Easy),
                                              "button_green", Quillon::Data::Difficulty::Easy, -175);
    DifficultyButton* hard = difficultyButton(tap, "Hard", difficultyCaption(Quillon::Data::Difficulty::Advanced),
                                              "button_amber", Quillon::Data::Difficulty::Advanced, 175);
    if (difficultyOut) {
        difficultyOut->easyButton = easy;
        difficultyOut->hardButton = hard;
    }
    // Under them, all five: ‹ SUPER EASY … SUPER HARD ›.
    engine::GameObject* stepper = node("Difficulty", tap, {0, -310});
    spriteOn(stepper, "panel_dark", {600, 104}, 5, ui::Sprite::Type::Sliced);
    auto* steps = stepper->addComponent<DifficultyStepper>();
    engine::GameObject* easier = pillButton(stepper, "Easier", "button_amber", "\xE2\x80\xB9", {120, 104}, {-240, 0}, 6, 72);
    engine::GameObject* harder = pillButton(stepper, "Harder", "button_amber", "\xE2\x80\xBA", {120, 104}, {240, 0}, 6, 72);
    steps->easier.reset(easier->getComponent<ui::Button>());
    steps->harder.reset(harder->getComponent<ui::Button>());
    steps->uiLabel_name.reset(label(stepper, "Name", "", TextStyle{.size = 42, .color = colors::cream}, {0, 2}, {340, 70}, 7));

    // Named animations.
    addSet(*anim, "open", {fade(root, 0, 1, 0.3f), slide(top, {0, kTopY + 260}, {0, kTopY}, 0.45f, 0.05f)});
    addSet(*anim, "close", {fade(root, 1, 0, 0.25f), slide(top, {0, kTopY}, {0, kTopY + 260}, 0.3f, 0, tween::Ease::InCubic)});
    addSet(*anim, "openHome",
           popIn(home, homeAt, 0.35f, 0.15f) + popIn(settings, settingsAt, 0.35f, 0.2f) + popIn(quit, quitAt, 0.35f, 0.2f));
    addSet(*anim, "closeHome", popOut(home, homeAt, 0.2f) + popOut(settings, settingsAt, 0.2f) + popOut(quit, quitAt, 0.2f));
    addSet(*anim, "openPause", popIn(pause, pauseAt, 0.3f, 0.1f));
    addSet(*anim, "closePause", popOut(pause, pauseAt, 0.15f));
    addSet(*anim, "openProgress", {fade(progress, 0, 1, 0.3f)});
    addSet(*anim, "closeProgress", {fade(progress, 1, 0, 0.3f)});
    // A digit pops in big, settles, and fades before the next one.
    addSet(*anim, "countDown",
           {pop(&countDown->gameObject(), 2.2f, 1, 0.35f),
            fade(&countDown->gameObject(), 0, 1, 0.15f), fade(&countDown->gameObject(), 1, 0, 0.25f, 0.7f)});
    addSet(*anim, "getGrade",
           {pop(&grade->gameObject(), 0.4f, 1, 0.25f), fade(&grade->gameObject(), 0, 1, 0.1f),
            fade(&grade->gameObject(), 1, 0, 0.3f, 0.55f)});
    addSet(*anim, "playCombo",
           {pop(&combo->gameObject(), 1.6f, 1, 0.25f, 0.05f), fade(&combo->gameObject(), 0, 1, 0.1f),
            fade(&combo->gameObject(), 1, 0, 0.3f, 0.6f)});

    root->setActive(false);  // "open" shows it
    return hud;
}

}  // namespace scenes::screens
