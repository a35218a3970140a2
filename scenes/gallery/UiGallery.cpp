// The UI gallery's objects and the small behaviour that drives its demonstrations.
#include "scenes/gallery/UiGallery.h"

#include <string>

#include "engine/core/Object.h"
#include "tween/Tween.h"
#include "ui/Controls.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Panel.h"
#include "ui/Sprite.h"
#include "ui/Tweeners.h"
#include "uikit/TweenComponents.h"
#include "uikit/TweenTransforms.h"
#include "uikit/UITweenerAnimation.h"
#include "utils/TweenUtils.h"

namespace scenes::gallery {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

// Builds the gallery as separate sections under one UI root and animates them from a single
// GalleryDriver. Each section's builder makes its widgets and, where the driver has work to do
// there, stores a pointer in it, so the driver is created first and the builders must have run
// before it starts. From start() the driver then runs the counter, the ring, the card's first
// opening and the list's scroll. The progress bar needs no driver, as its tweener loops by itself.
constexpr const char* kAtlas = "art/ui/gallery/gallery_atlas.json";
constexpr const char* kBold = "fonts/DejaVuSans-Bold.ttf";

const Color kPlum = Color::rgb(0x2B1B2E), kPlumLight = Color::rgb(0x4A2C4F), kCream = Color::rgb(0xFFF4E0);
const Color kCoral = Color::rgb(0xFF6F61), kAmber = Color::rgb(0xFFB347), kWasabi = Color::rgb(0x8CC63F);
const Color kBrown = Color::rgb(0x5B2A1E);

// Where the list's panel sits and how far the driver scrolls it to show the clipping.
constexpr Vec2 kListAt{0, -520};
constexpr float kListShowScroll = 130;

GameObject* node(const std::string& name, GameObject* parent, Vec2 at = {}) {
    GameObject* o = GameObject::create(name, parent);
    o->transform().setLocalPosition({at.x, at.y, 0});
    return o;
}

ui::Sprite* sprite(GameObject* parent, const std::string& name, const std::string& spriteName, Vec2 size, Vec2 at,
                   Color color, int depth, ui::Sprite::Type type = ui::Sprite::Type::Simple) {
    GameObject* o = node(name, parent, at);
    auto* s = o->addComponent<ui::Sprite>();
    s->setAtlas(ui::Atlas::load(kAtlas));
    s->setSpriteName(spriteName);
    s->type = type;
    s->setSize(size.x, size.y);
    s->setColor(color);
    s->setDepth(depth);
    return s;
}

// The label grows with its text, so callers give a font size and a centre but no box. Without bold
// no font is set and the label keeps its default one.
ui::Label* label(GameObject* parent, const std::string& name, const std::string& text, int size, Color color,
                 Vec2 at, int depth, bool bold = true) {
    GameObject* o = node(name, parent, at);
    auto* l = o->addComponent<ui::Label>();
    if (bold) l->setFont(kBold);
    l->setFontSize(size);
    l->setColor(color);
    l->setAlignment(ui::Label::Alignment::Center);
    l->setOverflow(ui::Label::Overflow::ResizeFreely);
    l->setDepth(depth);
    l->setText(text);
    return l;
}

// Drives the demonstrations: the counter, the ring and the card.
class GalleryDriver : public engine::Behaviour {
public:
    // The builders fill in these pointers and the driver does not own what they point to. Apart
    // from card, they are used without a test, so a section that is left out must also lose its
    // part in start() and the timers.
    TweenLabel* counter = nullptr;
    UITweenerAnimation* card = nullptr;
    ui::Label* buttonCaption = nullptr;
    ui::Sprite* ring = nullptr;
    ui::Label* percent = nullptr;
    ui::Panel* list = nullptr;

    // The button: the card opens or closes through its named sets.
    void toggleCard() {
        // The state flips at the press and not when the animation ends, so a press halfway through
        // plays the opposite set. The set names must match those made in buildButtonAndCard, and
        // the caption names what the next press will do.
        if (!card) return;
        _cardOpen = !_cardOpen;
        if (_cardOpen) card->EnableAndPlay("open", true, true);
        else card->PlayAndDisable("close", true, true);
        buttonCaption->setText(_cardOpen ? "CLOSE CARD" : "OPEN CARD");
    }

protected:
    void start() override {
        // The first count starts at 0.3 s and a new one follows every 2.6 s. A count lasts 1.6 s,
        // so the number rests for 1 s before it moves again.
        invoke(&GalleryDriver::nextCount, 0.3f, 2.6f);
        invoke(&GalleryDriver::openAtStart, 0.4f);
        invoke(&GalleryDriver::showScroll, 0.5f);
        // The ring fills and empties for ever on the tween engine, linked to the ring.
        ui::Sprite* r = ring;
        ui::Label* p = percent;
        // The callback holds copies of the two pointers rather than the driver. One pass takes 2
        // s, so filling and emptying again takes 4 s.
        auto t = tween::value(0, 1, 2.0f, [r, p](float v) {
            r->setFillAmount(v);
            // Adding 0.5 before the cast rounds to the nearest whole percent: 0.376 gives 38.1 and
            // shows 38%, while 0.374 gives 37.9 and shows 37%.
            p->setText(std::to_string(static_cast<int>(v * 100 + 0.5f)) + "%");
        });
        // A tween with endless loops does not finish by itself, so the link is what ends it along
        // with the ring's object. The percentage label is not linked and must live at least as
        // long as the ring.
        t->setLoops(-1, tween::LoopType::Yoyo).setEase(tween::Ease::InOutSine).setLink(&ring->gameObject());
    }

private:
    // Counts up by 345, then down by 305, and again: every digit position takes its turn.
    void nextCount() {
        // Starting from the number now shown keeps the count free of jumps. From 0 the targets run
        // 345, 40, 385, 80 and so on, climbing by 40 with each up and down pair.
        const float shown = counter->currentValue();
        counter->from = shown;
        counter->to = _up ? shown + 345 : shown - 305;
        _up = !_up;
        // The tweener still stands at the end of its last run, so it is rewound before it plays
        // forward. from and to are set first, so that the rewind lands on the new start.
        counter->resetToBeginning();
        counter->play(true);
    }
    void openAtStart() {
        // A press in the first 0.4 s may have opened the card already, and toggling it then would
        // close it.
        if (!_cardOpen) toggleCard();
    }
    void showScroll() {
        // The target is reckoned from where the list stands at this moment: from y -520 it is
        // -390, which brings lower rows into view.
        const engine::Vec3 at = list->transform().localPosition();
        Tessaly::Utils::ScrollTo(list, {at.x, at.y + kListShowScroll}, false, 6);
    }

    bool _up = true;
    bool _cardOpen = false;
};

void buildBackground(GameObject* root) {
    GameObject* bg = node("background", root);
    auto* q = bg->addComponent<ui::Quad>();
    q->setSize(ui::kScreenWidth, ui::kScreenHeight);
    q->setColor(kPlum);
    // Below the depths used by the other widgets, which start at 0, so the backdrop stays behind
    // them.
    q->setDepth(-10);
    label(root, "title", "UI GALLERY", 92, kCream, {0, 820}, 2)->effect = ui::Label::Effect::Shadow;
    label(root, "subtitle", "tweens  \xC2\xB7  widgets  \xC2\xB7  named animations", 36, kAmber, {0, 735}, 2, false);
    label(root, "hint", "drag the tiles  \xC2\xB7  tap the button", 34, Color(1, 1, 1, 0.45f), {0, -905}, 2, false);
}

void buildCounterCard(GameObject* root, GalleryDriver* driver) {
    GameObject* card = node("counterCard", root, {0, 500});
    sprite(card, "back", "panel", {960, 320}, {}, kPlumLight, 0, ui::Sprite::Type::Sliced);
    label(card, "caption", "SCORE", 40, kAmber, {-230, 90}, 2);
    ui::Label* score = label(card, "score", "0", 120, kCream, {-230, -20}, 2);
    score->effect = ui::Label::Effect::Outline;
    score->effectColor = kBrown;
    score->effectDistance = {3, 3};
    auto* count = score->gameObject().addComponent<TweenLabel>();
    // Kept off until the driver's nextCount() sets its range and plays it; left on, it could run
    // with its default range first.
    count->setEnabled(false);
    count->duration = 1.6f;
    count->animationCurve = tween::Curve::easeInOut();
    driver->counter = count;

    // A radial ring filling around its percentage.
    sprite(card, "ringBack", "ring", {240, 240}, {250, 0}, Color(1, 1, 1, 0.15f), 1);
    // Same sprite, size and place as the faint ring behind it, so the part not yet filled still
    // shows as a track. It has to be of the Filled type for the driver's setFillAmount() to show.
    ui::Sprite* ring = sprite(card, "ring", "ring", {240, 240}, {250, 0}, kCoral, 2, ui::Sprite::Type::Filled);
    ring->fillDirection = ui::Sprite::FillDirection::Radial360;
    driver->ring = ring;
    driver->percent = label(card, "percent", "0%", 48, kCream, {250, 0}, 3);
}

void buildProgressBar(GameObject* root) {
    GameObject* bar = node("progress", root, {0, 250});
    label(bar, "caption", "TWEEN SLIDER", 32, Color(1, 1, 1, 0.6f), {0, 55}, 2);
    sprite(bar, "track", "bar", {860, 48}, {}, Color(0, 0, 0, 0.35f), 0, ui::Sprite::Type::Sliced);
    ui::Sprite* fill = sprite(bar, "fill", "bar", {860, 48}, {}, kAmber, 1, ui::Sprite::Type::Filled);
    fill->fillDirection = ui::Sprite::FillDirection::Horizontal;
    auto* slider = bar->addComponent<ui::Slider>();
    slider->foreground.reset(fill);
    // Sits on the same object as the slider it drives, and the slider in turn fills its foreground
    // sprite. The Loop style starts again from 0 after reaching 1, unlike the counter card's ring,
    // which runs back down.
    auto* t = bar->addComponent<TweenSlider>();
    t->from = 0;
    t->to = 1;
    t->duration = 2.5f;
    t->style = ui::Tweener::Style::Loop;
    t->method = tween::Ease::InOutQuad;
}

// The button and the card it opens and closes with named animations.
void buildButtonAndCard(GameObject* root, GalleryDriver* driver) {
    ui::Sprite* button = sprite(root, "button", "button", {400, 130}, {-255, -10}, kCoral, 3, ui::Sprite::Type::Sliced);
    GameObject* b = &button->gameObject();
    b->addComponent<ui::Collider>();
    auto* click = b->addComponent<ui::Button>();
    click->tint = true;
    // A handle rather than the plain pointer, so a click that comes after the driver is gone does
    // nothing.
    engine::Handle<GalleryDriver> d(driver);
    click->clickCallbacks.push_back([d] {
        if (GalleryDriver* g = d.get()) g->toggleCard();
    });
    driver->buttonCaption = label(b, "caption", "OPEN CARD", 46, kCream, {0, 6}, 4);
    driver->buttonCaption->effect = ui::Label::Effect::Shadow;
    driver->buttonCaption->effectColor = Color(0.36f, 0.16f, 0.12f, 0.6f);

    GameObject* card = node("card", root, {235, -10});
    sprite(card, "back", "panel", {440, 200}, {}, kCream, 5, ui::Sprite::Type::Sliced);
    GameObject* star = &sprite(card, "star", "star", {110, 110}, {-140, 0}, kAmber, 6)->gameObject();
    label(card, "hello", "Hello!", 60, kBrown, {60, 0}, 6);
    // The closed state: this scale equals popIn's start and popOut's end, so the first opening
    // looks like the later ones. The card stays inactive until the driver opens it.
    card->transform().setLocalScale({0.6f, 0.6f, 1});
    card->setActive(false);

    auto* anim = card->addComponent<UITweenerAnimation>();
    UITweenerCollection* open = anim->d_New("open");
    UITweenerCollection* close = anim->d_New("close");
    auto* backAlpha = card->addComponent<ui::Panel>();  // the card's widgets fade together
    backAlpha->setDepth(1);
    // Each tweener is switched off before it joins its set. Left enabled, the opening and closing
    // tweens would both start as soon as the card became active and fight over its scale and
    // alpha.
    auto add = [&](UITweenerCollection* set, ui::Tweener* t) {
        t->setEnabled(false);
        anim->d_AddTweenByComponent(set, t);
    };
    auto* popIn = card->addComponent<TweenScale>();
    popIn->from = {0.6f, 0.6f, 1};
    popIn->to = {1, 1, 1};
    popIn->duration = 0.35f;
    popIn->method = tween::Ease::OutBack;
    add(open, popIn);
    auto* fadeIn = card->addComponent<ui::TweenAlpha>();
    fadeIn->from = 0;
    fadeIn->to = 1;
    fadeIn->duration = 0.25f;
    add(open, fadeIn);
    // Turns the star alone, not the card. With its delay it ends at 0.6 s, after the pop (0.35 s)
    // and the fade (0.25 s), so it decides how long the opening lasts.
    auto* spin = star->addComponent<ui::TweenRotation>();
    spin->from = {0, 0, -90};
    spin->to = {0, 0, 0};
    spin->duration = 0.5f;
    spin->delay = 0.1f;
    spin->method = tween::Ease::OutCubic;
    add(open, spin);
    // The card now carries two TweenScale components, and below two TweenAlpha, one for each
    // direction. They are told apart by the set they were added to, so looking one up by type
    // would be ambiguous.
    auto* popOut = card->addComponent<TweenScale>();
    popOut->from = {1, 1, 1};
    popOut->to = {0.6f, 0.6f, 1};
    popOut->duration = 0.25f;
    popOut->method = tween::Ease::InBack;
    add(close, popOut);
    auto* fadeOut = card->addComponent<ui::TweenAlpha>();
    fadeOut->from = 1;
    fadeOut->to = 0;
    fadeOut->duration = 0.25f;
    add(close, fadeOut);
    driver->card = anim;
}

// A grid of tiles in a clipping panel, scrolled by dragging any tile.
void buildScrollingGrid(GameObject* root, GalleryDriver* driver) {
    label(root, "gridCaption", "DRAG TO SCROLL", 32, Color(1, 1, 1, 0.6f), {0, -150}, 2);
    // A child of the root and not of the list, so it neither scrolls nor gets clipped. It is 40
    // larger than the clip region both ways, which leaves a border of 20 on each side.
    sprite(root, "listBack", "panel", {1000, 680}, kListAt, Color(0, 0, 0, 0.3f), 0, ui::Sprite::Type::Sliced);
    GameObject* listObject = node("list", root, kListAt);
    auto* panel = listObject->addComponent<ui::Panel>();
    panel->setDepth(2);
    panel->setClipping(ui::Panel::Clipping::Clip);
    // Centred on the panel, the region runs from 320 down to -320. The positions of the backing
    // and the grid below are reckoned from that top edge, so they must change with this height.
    panel->setBaseClipRegion({0, 0, 960, 640});
    auto* scroll = listObject->addComponent<ui::ScrollView>();
    scroll->movement = ui::ScrollView::Movement::Vertical;
    driver->list = panel;

    // A faint backing the height of the content: drags between tiles scroll too, and the
    // content's bounds keep a margin at both ends.
    constexpr int kColumns = 4, kRows = 6;
    constexpr float kCellW = 240, kCellH = 160;
    // The content is 6 * 160 + 20 = 980 high, so its centre lies at 320 - 490 = -170 and its top
    // meets the top of the clip region. With 640 visible, 340 is left to scroll.
    GameObject* backing = node("backing", listObject, {0, 320 - (kRows * kCellH + 20) / 2});
    auto* bq = backing->addComponent<ui::Quad>();
    bq->setSize(960, kRows * kCellH + 20);
    bq->setColor(Color(1, 1, 1, 0.03f));
    backing->addComponent<ui::Collider>();
    backing->addComponent<ui::DragScrollView>();

    // The centre of the first tile: half a cell in from the left edge gives x -360, and a margin
    // of 10 plus half the tile's height of 140 gives y 240. The last row is then centred at 240 -
    // 5 * 160 = -560.
    GameObject* g = node("grid", listObject, {-480 + kCellW / 2, 320 - 10 - 70});
    auto* grid = g->addComponent<ui::Grid>();
    grid->arrangement = ui::Grid::Arrangement::Horizontal;
    grid->maxPerLine = kColumns;
    grid->cellWidth = kCellW;
    grid->cellHeight = kCellH;
    for (int i = 0; i < kColumns * kRows; ++i) {
        // The hue runs from 0.02 for the first tile to about 0.6 for the last. 0.6f * i is worked
        // out first, which keeps the division in floating point; i / 24 on its own would be 0 for
        // every tile.
        const Color tint = Color::hsv(0.02f + 0.6f * i / (kColumns * kRows), 0.45f, 0.95f);
        // Tiles are made at the grid's origin and left for the Grid component to place, four to a
        // line.
        ui::Sprite* tile = sprite(g, "tile" + std::to_string(i + 1), "tile", {220, 140}, {}, tint, 1,
                                  ui::Sprite::Type::Sliced);
        GameObject* t = &tile->gameObject();
        // A tile covers the backing, so it needs its own collider and DragScrollView for a drag
        // that begins on it to move the list.
        t->addComponent<ui::Collider>();
        t->addComponent<ui::DragScrollView>();
        sprite(t, "note", "note", {56, 56}, {-60, 0}, Color(kBrown.r, kBrown.g, kBrown.b, 0.8f), 2);
        label(t, "number", "#" + std::to_string(i + 1), 44, kBrown, {30, 0}, 3);
    }
}

}  // namespace

void buildUiGallery(engine::Scene&) {
    GameObject* root = GameObject::create("UI Root");
    root->addComponent<ui::Root>();
    root->addComponent<ui::Camera>();
    auto* driver = root->addComponent<GalleryDriver>();
    buildBackground(root);
    buildCounterCard(root, driver);
    buildProgressBar(root);
    buildButtonAndCard(root, driver);
    buildScrollingGrid(root, driver);
}

void registerUiGallery() { engine::SceneManager::registerScene(kUiGalleryScene, -1, buildUiGallery); }

}  // namespace scenes::gallery
