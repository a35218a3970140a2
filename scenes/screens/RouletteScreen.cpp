// The song roulette's layout: a card over the song list with a row of slots (one per locked
// song, each with its dish from the covers sheet and its name), the player's coins, the spin
// button with the price, and the play button once a song has been won. Its slots' named
// animations, and the wiring that tells a slot its highlight or reveal has ended.
#include "progress/RandomItemSystem.h"
#include "scenes/screens/ScreenBuilders.h"
#include "scenes/screens/UiBuild.h"
#include "screens/SelectSongController.h"
#include "screens/SongRouletteController.h"
#include "ui/Controls.h"
#include "ui/Input.h"
#include "ui/Layout.h"
#include "uikit/RendererBridge.h"
#include "uikit/SceneBehaviours.h"
#include "uikit/UIButtonColors.h"
#include "uikit/UITweenerAnimation.h"

namespace scenes::screens {
using namespace build;

namespace {

constexpr float kSlotWidth = 164, kSlotHeight = 236, kSlotSpacing = 176;
constexpr float kCardY = 30;
constexpr int kSpinPrice = 150;

// A tweener of a slot's set whose end tells the slot: `done` runs when it finishes.
template <class T>
T* endsStep(T* tweener, engine::Handle<RandomItem> item, void (RandomItem::*done)(), engine::Subscriptions& keep) {
    keep += tweener->onFinished.subscribe([item, done] {
        if (RandomItem* i = item.get()) (i->*done)();
    });
    return tweener;
}

engine::GameObject* buildSlot(int depth) {
    engine::GameObject* slot = engine::GameObject::create("Slot");
    auto* anim = slot->addComponent<UITweenerAnimation>();
    auto* item = slot->addComponent<RandomItem>();
    auto* song = slot->addComponent<SongRouletteSlot>();
    item->uiTweenerAnimation_root.reset(anim);

    ui::Sprite* glow = sprite(slot, "Glow", "button_amber", {kSlotWidth + 20, kSlotHeight + 20}, {}, depth,
                              ui::Sprite::Type::Sliced);
    glow->setAlpha(0);
    sprite(slot, "Back", "song_entry", {kSlotWidth, kSlotHeight}, {}, depth + 1, ui::Sprite::Type::Sliced);
    engine::GameObject* cover = node("Cover", slot, {0, 46});
    auto* sheet = cover->addComponent<UITextureGrid>();
    sheet->setTexture("art/ui/covers.svg", 512, 512);
    sheet->setSize(120, 120);
    sheet->setDepth(depth + 2);
    sheet->tintColor = engine::Color::white();
    item->uit_item.reset(sheet);
    song->go_cover.reset(cover);
    TextStyle nameStyle{.size = 30, .color = colors::brown};
    // Above the slot's bottom edge band, in up to two lines.
    song->uiLabel_name.reset(label(slot, "Name", "", nameStyle, {0, -58}, {kSlotWidth - 16, 72}, depth + 3));
    ui::Sprite* lock = sprite(slot, "Lock", "mark_video", {58, 62}, {kSlotWidth / 2 - 22, kSlotHeight / 2 - 24},
                              depth + 4);

    engine::Handle<RandomItem> self(item);
    // One highlight step: the glow flashes up and fades.
    ui::TweenAlpha* flashUp = fade(&glow->gameObject(), 0, 1, 0.05f);
    ui::TweenAlpha* flashDown = endsStep(fade(&glow->gameObject(), 1, 0, 0.12f, 0.05f), self,
                                         &RandomItem::onFinishedAnimatingRandom, song->wiring);
    addSet(*anim, "randomAnimation", {flashUp, flashDown});
    // The reveal: the dish pops up and the slot keeps its glow.
    ui::TweenScale* reveal = endsStep(pop(cover, 1, 1.3f, 0.35f, 0, tween::Ease::OutBack), self,
                                      &RandomItem::onFinishedAnimatingGet, song->wiring);
    addSet(*anim, "getNew", {reveal, fade(&glow->gameObject(), 0, 1, 0.2f)});
    // Owned: the lock goes.
    addSet(*anim, "enableOwned", {fade(&lock->gameObject(), 1, 0, 0.25f)});
    addSet(*anim, "enableSelected", {fade(&glow->gameObject(), 0, 0.6f, 0.15f)});
    return slot;
}

// A pill button whose UIButtonColors runs `action` on a click.
UIButtonColors* actionButton(engine::GameObject* parent, const std::string& name, const std::string& spriteName,
                             const std::string& caption, engine::Vec2 size, engine::Vec2 at, int depth,
                             std::function<void()> action) {
    engine::GameObject* o = pillButton(parent, name, spriteName, caption, size, at, depth, 58);
    auto* colors = o->getComponent<UIButtonColors>();
    colors->SetCallback(std::move(action));
    return colors;
}

}  // namespace

SongRouletteController* buildSongRoulette(engine::GameObject* uiRoot, ui::Panel* above, engine::GameObject* opener) {
    engine::GameObject* screen = node("SongRoulette", uiRoot);
    auto* roulette = screen->addComponent<SongRouletteController>();
    roulette->spinPrice = kSpinPrice;
    engine::Handle<SongRouletteController> owner(roulette);
    auto* system = screen->addComponent<RandomItemSystem>();
    // Quick steps first, slowing down toward the landing.
    system->randomAnimationCurve = tween::Curve{{0, 0, 0, 0.4f}, {1, 1, 1.9f, 0}};
    roulette->system.reset(system);

    engine::GameObject* root = node("Root", screen);
    ui::Panel* panel = panelOn(root, depth::songListTop + 3);
    auto* depthFollow = root->addComponent<PanelOffset>();
    depthFollow->targetPanel.reset(above);
    depthFollow->i_offset = 3;
    auto* anim = root->addComponent<UITweenerAnimation>();
    roulette->uiTweenerAnimation_root.reset(anim);
    (void)panel;

    ui::Quad* dim = quad(root, "Dim", engine::Color{0.10f, 0.05f, 0.11f, 0.8f}, {1080, 1920}, {}, 0);
    dim->gameObject().addComponent<ui::Collider>();  // the roulette takes every tap while open
    engine::GameObject* card = node("Card", root, {0, kCardY});
    spriteOn(card, "panel", {960, 1080}, 1, ui::Sprite::Type::Sliced);
    engine::GameObject* ribbon = node("Ribbon", card, {0, 530});
    spriteOn(ribbon, "ribbon", {760, 170}, 2);
    TextStyle ribbonStyle{.size = 64, .color = colors::cream, .effect = ui::Label::Effect::Outline, .effectDistance = 4};
    label(ribbon, "Title", "LUCKY SPIN", ribbonStyle, {0, 14}, {540, 90}, 3);

    roulette->uiLabel_status.reset(
        label(card, "Status", "", TextStyle{.size = 44, .color = colors::brown}, {0, 360}, {860, 70}, 3));

    engine::GameObject* slots = node("Slots", card, {0, 130});
    auto* grid = slots->addComponent<ui::Grid>();
    grid->arrangement = ui::Grid::Arrangement::Horizontal;
    grid->cellWidth = kSlotSpacing;
    grid->cellHeight = kSlotHeight + 24;
    grid->maxPerLine = 5;
    grid->pivot = ui::Pivot::Center;
    roulette->grid_slots.reset(grid);
    roulette->slotTemplate = [] { return buildSlot(4); };

    // The player's coins, with a ring that turns while the roulette runs.
    engine::GameObject* purse = node("Coins", card, {-40, -150});
    ui::Sprite* ring = sprite(purse, "Spinner", "ring_fill", {124, 124}, {0, 0}, 2);
    ring->setAlpha(0.6f);
    auto* turn = ring->gameObject().addComponent<AutoRotate>();
    turn->rotateSpeed = -540;
    roulette->spinner.reset(turn);
    sprite(purse, "Icon", "icon_coin", {84, 84}, {0, 0}, 3);
    TextStyle coinStyle{.size = 64, .color = colors::brown, .alignment = ui::Label::Alignment::Left};
    ui::Label* coins = label(purse, "Count", "0", coinStyle, {76, 0});
    coins->setPivot(ui::Pivot::Left);
    roulette->uiLabel_coins.reset(coins);

    roulette->button_spin.reset(actionButton(card, "Spin", "button_green", "SPIN", {600, 170}, {0, -330}, 4, [owner] {
        if (owner) owner->spin();
    }));
    roulette->uiLabel_price.reset(roulette->button_spin->gameObject().getComponentInChildren<ui::Label>());
    UIButtonColors* play = actionButton(card, "Play", "button_coral", "PLAY IT!", {600, 170}, {0, -330}, 4, [owner] {
        if (owner) owner->playLanded();
    });
    play->gameObject().setActive(false);
    roulette->button_play.reset(play);

    engine::GameObject* closer = node("Close", card, {400, 470});
    spriteOn(closer, "button_round", {120, 126}, 4);
    label(closer, "X", "\xC3\x97", TextStyle{.size = 84, .color = colors::brown}, {0, 8}, {}, 5);
    clickable(closer);
    auto* closeColors = closer->getComponent<UIButtonColors>();
    closeColors->SetCallback([owner] {
        if (owner) owner->close();
    });
    roulette->button_close.reset(closeColors);

    addSet(*anim, "open", {fade(root, 0, 1, 0.2f), slide(card, {0, -1500}, {0, kCardY}, 0.45f, 0.05f, tween::Ease::OutBack)});
    addSet(*anim, "close", {fade(root, 1, 0, 0.25f), slide(card, {0, kCardY}, {0, -1500}, 0.25f, 0, tween::Ease::InCubic)});
    root->setActive(false);

    // The list's spin button opens it.
    if (opener) {
        roulette->go_opener.reset(opener);
        if (auto* c = opener->getComponent<UIButtonColors>()) c->SetCallback([owner] {
            if (owner) owner->open();
        });
    }
    return roulette;
}

}  // namespace scenes::screens
