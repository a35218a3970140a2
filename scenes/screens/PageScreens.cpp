// The layouts of the two pages that end a stage: the game-over page (continue offer with the
// counter ring, then home and retry) and the success page (song, score, suggestions, home and
// retry). Both dim the play field and bring a cream card in from below.
#include "scenes/screens/ScreenBuilders.h"
#include "scenes/screens/UiBuild.h"
#include "screens/GameOverPageController.h"
#include "screens/SuccessPageController.h"
#include "ui/Controls.h"
#include "ui/Layout.h"
#include "engine/render/ParticleSystem.h"
#include "uikit/LayoutTweens.h"
#include "uikit/RendererBridge.h"
#include "uikit/TweenComponents.h"
#include "uikit/TweenParticles.h"
#include "uikit/UITweenerAnimation.h"

namespace scenes::screens {
using namespace build;

namespace {

// Resting height of the card on both pages. pageFrame places the card here, "open" slides it to
// this point and "close" starts from it, so all three must share the value or the card would jump
// between sets.
constexpr float kCardY = 40;
// Serves both as the alpha of the dim's own colour and as the end of its fade in each "open" set,
// so the built state and the animated state agree.
constexpr float kDimAlpha = 0.78f;

// A page's frame: controller object, root with its panel and animation, the dim and the card.
struct Page {
    // Plain pointers to what pageFrame has made, used while a builder runs. Anything the page
    // needs afterwards is stored in one of the controller's own handles instead.
    engine::GameObject* root;
    engine::GameObject* dim;
    engine::GameObject* card;
    UITweenerAnimation* anim;
};

// The controller sits on `screen` while everything visible hangs under "Root", so a builder can
// switch the root off and leave the controller's object active. The ribbon is centred 10 units
// below the card's top edge: a card 1320 high puts it at y 650, and its 170 units of height then
// straddle the edge at 660. The card's sprite is also what buildConfetti later looks up for its
// depth.
Page pageFrame(engine::GameObject* screen, engine::Vec2 cardSize, const std::string& ribbonText) {
    Page p{};
    p.root = node("Root", screen);
    panelOn(p.root, depth::pages);
    p.anim = p.root->addComponent<UITweenerAnimation>();
    ui::Quad* dim = quad(p.root, "Dim", engine::Color{0.10f, 0.05f, 0.11f, kDimAlpha}, {1080, 1920}, {}, 0);
    dim->gameObject().addComponent<ui::Collider>();  // the page takes every tap while open
    p.dim = &dim->gameObject();
    p.card = node("Card", p.root, {0, kCardY});
    spriteOn(p.card, "panel", cardSize, 1, ui::Sprite::Type::Sliced);
    engine::GameObject* ribbon = node("Ribbon", p.card, {0, cardSize.y / 2 - 10});
    spriteOn(ribbon, "ribbon", {760, 170}, 2);
    TextStyle style{.size = 64, .color = colors::cream, .effect = ui::Label::Effect::Outline, .effectDistance = 4};
    label(ribbon, "Title", ribbonText, style, {0, 14}, {540, 90}, 3);
    return p;
}

// A burst of confetti behind the score, inside the card: a particle system drawn in the UI's
// order (over the card, under the score's own panel) and clipped by a panel over the card's
// upper part.
TweenParticles* buildConfetti(engine::GameObject* card) {
    engine::GameObject* area = node("Confetti", card, {0, 300});
    auto* clip = panelOn(area, depth::pages);
    clip->setClipping(ui::Panel::Clipping::Clip);
    clip->setBaseClipRegion({0, 0, 860, 330});
    engine::GameObject* burst = node("Burst", area, {0, 0});
    auto* ps = burst->addComponent<engine::ParticleSystem>();
    // One cycle emits a burst of 70 plus 40 per second over 1.6 s, 134 in all, so this cap is not
    // reached even if no particle has died yet. Raise it together with the burst, the rate or the
    // duration.
    ps->maxParticles = 160;
    ps->burstCount = 70;
    ps->rateOverTime = 40;
    ps->duration_sec = 1.6f;
    ps->startLifetime = {1.0f, 1.8f};
    ps->startSpeed = {380, 820};
    ps->startSize = {16, 30};
    ps->direction_deg = 90;
    ps->spread_deg = 150;
    ps->shapeRadius = 60;
    ps->gravity = {0, -900};
    ps->startColor = engine::Color::white();
    ps->colorOverLifeStart = colors::amber;
    // Coral with alpha 0, so a particle fades out while its colour shifts instead of vanishing
    // abruptly at the end of its life.
    ps->colorOverLifeEnd = engine::Color{colors::coral.r, colors::coral.g, colors::coral.b, 0};
    ps->sizeOverLifeEnd = 0.5f;
    auto material = std::make_shared<engine::Material>();
    material->name = "Confetti";
    ps->setSharedMaterials({material});
    // Its slot among the card's widgets, which also gives it its own materials and so the
    // clipping of its panel.
    auto* offset = burst->addComponent<WidgetDepthOffset>();
    // Needs a widget on the card already, which pageFrame supplies with the panel sprite. The
    // offset of 1 is counted from that sprite, so the confetti keeps its place if the card's depth
    // is changed.
    offset->widget.reset(card->getComponent<ui::Widget>());
    offset->depthOffset = 1;
    burst->addComponent<UIEngineRenderer>();
    auto* play = burst->addComponent<TweenParticles>();
    // The card's slide in "open" has a 0.05 s delay and lasts 0.5 s, so the burst goes off about
    // 0.1 s before the card settles at 0.55 s. Adjust this delay if that slide changes.
    play->delay = 0.45f;
    play->duration = 0.1f;
    // Disabled here so that it does not fire on its own when the scene is built; the caller puts
    // the returned tween into the "open" set, which plays it.
    play->setEnabled(false);
    return play;
}

// Makes `object` a button of one page: the button component gets a handle to the controller and
// the type that tells it which choice was tapped. Only Button is named at the call; the other two
// types are deduced, so a controller or enum that doesn't fit the button fails to compile.
template <class Button, class Controller, class Type>
void bind(engine::GameObject* object, Controller* controller, Type type) {
    auto* b = object->addComponent<Button>();
    b->controller.reset(controller);
    b->type = type;
}

}  // namespace

// Lays the continue offer, the "No thanks" text and the plain choices over the same card. Each of
// the three starts away and has its own part in the named sets, so the controller moves from offer
// to choices by playing sets rather than by building anything. The intended path is "open",
// "openCounter", "openNo", then "closeCounter" and "openGameOver", and "close" at the end. The set
// names are looked up as strings, so rename them here and in the controller together.
GameOverPageController* buildGameOverPage(engine::GameObject* uiRoot) {
    engine::GameObject* screen = node("GameOverPage", uiRoot);
    auto* page = screen->addComponent<GameOverPageController>();
    Page p = pageFrame(screen, {900, 1320}, "OOPS!");
    page->uiTweenerAnimation_root.reset(p.anim);
    // The run, at the foot of the card under the offer and the choices alike.
    page->uiLabel_song.reset(label(p.card, "Song", "", TextStyle{.size = 42, .color = colors::brown}, {0, -540}, {800, 60}, 3));
    page->uiLabel_result.reset(label(p.card, "Result", "", TextStyle{.size = 32, .color = colors::brownSoft}, {0, -600},
                                     {820, 50}, 3));

    // The continue offer: the ring empties as the seconds run out.
    const engine::Vec2 offerAt{0, 40}, noAt{0, -430}, choicesAt{0, 0};
    // The three resting points are named once because the node, startAway and the pop sets all use
    // them; a group whose sets used another point would come to rest out of place.
    engine::GameObject* offer = node("Offer", p.card, offerAt);
    startAway(offer, offerAt);
    label(offer, "Question", "Keep cooking?", TextStyle{.size = 64, .color = colors::brown}, {0, 370}, {760, 90}, 3);
    engine::GameObject* ring = node("Ring", offer, {0, 90});
    spriteOn(ring, "ring_back", {400, 400}, 2);
    // Same size as ring_back and one depth above it, so the back shows through wherever the fill
    // has been emptied.
    ui::Sprite* fill = sprite(ring, "Fill", "ring_fill", {400, 400}, {}, 3, ui::Sprite::Type::Filled);
    fill->fillDirection = ui::Sprite::FillDirection::Radial360;
    page->uis_counter.reset(fill);
    TextStyle counterStyle{.size = 150, .color = colors::brown};
    ui::Label* counter = label(ring, "Seconds", "10", counterStyle, {0, 4}, {}, 4);
    page->uiLabel_counter.reset(counter);
    // Shrinks the number from 1.35 times its size back to 1 in 0.3 s. It belongs to no named set;
    // the page holds it through this handle to play it by itself.
    page->ts_counter.reset(pop(&counter->gameObject(), 1.35f, 1, 0.3f));

    engine::GameObject* cont = pillButton(offer, "Continue", "button_green", "CONTINUE", {620, 170}, {0, -250}, 4, 64);
    sprite(cont, "Mark", "mark_video", {100, 106}, {-222, 8}, 6);
    // Relies on the caption being the first child pillButton makes; the mark was added after it.
    // Moved to x 50 and narrowed to 440, the caption spans -170 to 270, while the mark, 100 wide
    // at -222, ends at -172, so the two just miss each other.
    engine::GameObject* contCaption = cont->children().front();  // make room for the mark
    contCaption->transform().setLocalPosition({50, 6, 0});
    contCaption->getComponent<ui::Label>()->setWidth(440);
    bind<GameOverPageButton>(cont, page, GameOverPageButtonType::Continue);

    TextStyle noStyle{.size = 46, .color = colors::brownSoft};
    // A child of the card, not of the offer, so "openNo" can bring it in later than the offer
    // itself. Being a bare label rather than a pill button, it is given its collider by hand.
    ui::Label* noLabel = label(p.card, "NoThanks", "No thanks", noStyle, noAt, {420, 90}, 4);
    engine::GameObject* no = &noLabel->gameObject();
    no->addComponent<ui::Collider>();
    bind<GameOverPageButton>(no, page, GameOverPageButtonType::No);
    startAway(no, noAt);

    // The plain choices once the offer is over.
    engine::GameObject* choices = node("Choices", p.card, choicesAt);
    label(choices, "Text", "Game over", TextStyle{.size = 88, .color = colors::brown}, {0, 230}, {760, 110}, 3);
    label(choices, "Sub", "The kitchen will wait for you.", TextStyle{.size = 40, .color = colors::brownSoft, .bold = false},
          {0, 130}, {760, 60}, 3);
    // Home and Retry are 360 wide and sit 200 to either side of the middle, which leaves a gap of
    // 40 between them.
    engine::GameObject* home = pillButton(choices, "Home", "button_amber", "HOME", {360, 160}, {-200, -200}, 4, 58);
    bind<GameOverPageButton>(home, page, GameOverPageButtonType::Home);
    engine::GameObject* retry = pillButton(choices, "Retry", "button_coral", "RETRY", {360, 160}, {200, -200}, 4, 58);
    bind<GameOverPageButton>(retry, page, GameOverPageButtonType::Retry);
    engine::GameObject* watch = pillButton(choices, "Watch", "button_cream", "WATCH THE RUN", {560, 130}, {0, -380}, 4, 46);
    watch->children().front()->getComponent<ui::Label>()->setColor(colors::brown);
    bind<GameOverPageButton>(watch, page, GameOverPageButtonType::Watch);
    page->go_watch.reset(watch);
    startAway(choices, choicesAt);

    // The count-down: reports the seconds left to the page and ends the offer at 0.
    auto* countDown = screen->addComponent<TweenValue>();
    // Left disabled so the count doesn't start with the scene. Its range and length are not set
    // here, only what each step does.
    countDown->setEnabled(false);
    engine::Handle<GameOverPageController> owner(page);
    // The handle, not a raw pointer, is captured so that a step arriving after the page is
    // destroyed does nothing. The display is updated before the offer ends, so the last step shows
    // 0 first. A tween that finishes above 0, say at 4, updates the counter but does not end the
    // offer.
    countDown->update = [owner](float seconds, bool finished) {
        if (!owner) return;
        owner->updateCounter(seconds);
        if (finished && seconds <= 0) owner->countDownFinish();
    };
    page->tweenValue.reset(countDown);

    // keepAway puts the choices and "No thanks" back out of sight on every opening. startAway
    // covers just the first one: no set here takes the choices away again, since "close" moves the
    // card as a whole, so without this they would still be showing the next time.
    addSet(*p.anim, "open",
           Tweens{fade(p.root, 0, 1, 0.2f), fade(p.dim, 0, kDimAlpha, 0.25f),
                  slide(p.card, {0, -1500}, {0, kCardY}, 0.5f, 0.05f, tween::Ease::OutBack)} +
               keepAway(choices, choicesAt) + keepAway(no, noAt));
    addSet(*p.anim, "openCounter", popIn(offer, offerAt, 0.4f, 0.25f));
    addSet(*p.anim, "openNo", popIn(no, noAt, 0.3f));
    // Takes the offer and "No thanks" away together. If "openGameOver" starts at the same moment,
    // its 0.2 s delay lets the 0.25 s pop-out nearly finish before the choices appear.
    addSet(*p.anim, "closeCounter", popOut(offer, offerAt, 0.25f) + popOut(no, noAt, 0.2f));
    addSet(*p.anim, "openGameOver", popIn(choices, choicesAt, 0.4f, 0.2f));
    addSet(*p.anim, "close", {fade(p.root, 1, 0, 0.3f), slide(p.card, {0, kCardY}, {0, -1500}, 0.3f, 0, tween::Ease::InCubic)});

    // Done last, once everything under the root is built and wired. The controller and the
    // count-down are on `screen`, so they stay active while the page is hidden.
    p.root->setActive(false);
    return page;
}

// Builds the page in three stages that the controller plays in turn: "open" brings the card with
// the score and confetti, "openSuggestion" the songs to try next, and "openBotButton" the buttons.
// Suggestions and buttons start away, so neither shows until its own set runs. The score's
// count-up and the badge's pop are separate tweens that the controller holds directly.
SuccessPageController* buildSuccessPage(engine::GameObject* uiRoot) {
    engine::GameObject* screen = node("SuccessPage", uiRoot);
    auto* page = screen->addComponent<SuccessPageController>();
    Page p = pageFrame(screen, {920, 1460}, "WELL DONE!");
    page->uiTweenerAnimation_root.reset(p.anim);

    page->uiLabel_currentSong.reset(
        label(p.card, "Song", "", TextStyle{.size = 56, .color = colors::brown}, {0, 520}, {800, 80}, 3));
    label(p.card, "ScoreCaption", "SCORE", TextStyle{.size = 36, .color = colors::brownSoft}, {0, 440}, {}, 3);
    TextStyle scoreStyle{.size = 132, .color = colors::coral, .effect = ui::Label::Effect::Outline, .effectDistance = 5};
    ui::Label* score = label(p.card, "Score", "0", scoreStyle, {0, 352}, {}, 3);
    page->uiLabel_score.reset(score);
    // Under the score: the best (or the badge of a new one), the coins earned, the grades.
    page->uiLabel_best.reset(label(p.card, "Best", "", TextStyle{.size = 38, .color = colors::brownSoft}, {-150, 238}, {}, 3));
    engine::GameObject* badge = node("NewBest", p.card, {-150, 240});
    spriteOn(badge, "button_green", {330, 84}, 3, ui::Sprite::Type::Sliced);
    label(badge, "Text", "NEW BEST!", TextStyle{.size = 42, .color = colors::cream, .effect = ui::Label::Effect::Outline,
                                                .effectDistance = 3},
          {0, 4}, {290, 60}, 4);
    // The badge lies almost exactly over the "Best" label, so just one of them should show at a
    // time; the badge starts hidden.
    badge->setActive(false);
    page->go_newBest.reset(badge);
    page->ts_newBest.reset(pop(badge, 1.6f, 1, 0.35f));
    sprite(p.card, "CoinIcon", "icon_coin", {64, 64}, {120, 238}, 3);
    TextStyle coinStyle{.size = 44, .color = colors::amber, .alignment = ui::Label::Alignment::Left,
                        .effect = ui::Label::Effect::Outline, .effectDistance = 3};
    ui::Label* coins = label(p.card, "Coins", "+0", coinStyle, {165, 238}, {}, 3);
    // With the pivot at the left, x 165 is where the text begins, so a longer amount grows to the
    // right, away from the coin, whose right edge is at 152.
    coins->setPivot(ui::Pivot::Left);
    page->uiLabel_coins.reset(coins);
    page->uiLabel_run.reset(label(p.card, "Run", "", TextStyle{.size = 32, .color = colors::brownSoft, .bold = false},
                                  {0, 180}, {800, 50}, 3));
    // Sits on the score's own label object and stays disabled until the page starts the count.
    auto* count = score->gameObject().addComponent<TweenLabel>();
    count->duration = 1.2f;
    count->setEnabled(false);
    page->tl_score.reset(count);

    const engine::Vec2 suggestionsAt{0, 0}, bottomAt{0, -540};
    engine::GameObject* suggestions = node("Suggestions", p.card, suggestionsAt);
    label(suggestions, "Caption", "COOK ANOTHER", TextStyle{.size = 40, .color = colors::brownSoft}, {0, 120}, {}, 3);
    engine::GameObject* gridObject = node("Grid", suggestions, {0, 10});
    auto* grid = gridObject->addComponent<ui::Grid>();
    grid->arrangement = ui::Grid::Arrangement::Vertical;
    grid->cellWidth = 820;
    grid->cellHeight = 206;
    page->uiGrid_suggestion.reset(grid);
    // Stores a template; no entry is made here. Its width of 820 matches the grid's cellWidth, so
    // change both together.
    page->songSelect = songEntryTemplate(820, depth::pageEntryName);
    TweenGrid* flyIn = flyInTween(gridObject, 600, 0.12f, 0.4f);
    flyIn->delay = 0.1f;
    startAway(suggestions, suggestionsAt);
    TweenParticles* confetti = buildConfetti(p.card);
    panelOn(&score->gameObject(), depth::pages + 1);  // the score stays in front of the confetti

    engine::GameObject* bottom = node("Bottom", p.card, bottomAt);
    engine::GameObject* home = pillButton(bottom, "Home", "button_amber", "HOME", {360, 160}, {-200, 0}, 4, 58);
    bind<SuccessPageButton>(home, page, SuccessPageButtonType::Home);
    engine::GameObject* retry = pillButton(bottom, "Retry", "button_coral", "RETRY", {360, 160}, {200, 0}, 4, 58);
    bind<SuccessPageButton>(retry, page, SuccessPageButtonType::Retry);
    // Its 110 units of height, centred 165 above the row, span 110 to 220, clear of Home and
    // Retry, which reach up to 80.
    engine::GameObject* watch = pillButton(bottom, "Watch", "button_cream", "WATCH THE RUN", {560, 110}, {0, 165}, 4, 44);
    watch->children().front()->getComponent<ui::Label>()->setColor(colors::brown);
    bind<SuccessPageButton>(watch, page, SuccessPageButtonType::Watch);
    page->go_watch.reset(watch);
    startAway(bottom, bottomAt);

    addSet(*p.anim, "open", {fade(p.root, 0, 1, 0.2f), fade(p.dim, 0, kDimAlpha, 0.25f),
                             slide(p.card, {0, -1600}, {0, kCardY}, 0.5f, 0.05f, tween::Ease::OutBack), confetti});
    // The grid's fly-in runs in the same set as the group's pop, so the entries move into place
    // while their parent appears.
    addSet(*p.anim, "openSuggestion", popIn(suggestions, suggestionsAt, 0.4f) + Tweens{flyIn});
    addSet(*p.anim, "openBotButton", popIn(bottom, bottomAt, 0.4f));
    addSet(*p.anim, "close", {fade(p.root, 1, 0, 0.3f), slide(p.card, {0, kCardY}, {0, -1600}, 0.3f, 0, tween::Ease::InCubic)});

    p.root->setActive(false);
    return page;
}

}  // namespace scenes::screens
