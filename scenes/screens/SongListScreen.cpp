// The song list's layout: a header ribbon, the "now playing" card, a clipped, scrolling column of
// song entries and the import panel (progress and messages of a dropped music file); and the song
// entry template shared with the success page (a player's own song shows a "yours" mark and a
// remove control there).
#include "scenes/screens/ScreenBuilders.h"
#include "scenes/screens/UiBuild.h"
#include "screens/SelectSongController.h"
#include "screens/SongSelect.h"
#include "ui/Controls.h"
#include "ui/Input.h"
#include "ui/Layout.h"
#include "uikit/LayoutTweens.h"
#include "uikit/UIButtonColors.h"
#include "uikit/UITweenerAnimation.h"

namespace scenes::screens {
using namespace build;

namespace {

constexpr float kEntryHeight = 190;
constexpr float kEntrySpacing = 206;
constexpr float kListWidth = 940;
constexpr float kListHeight = 1290;
constexpr float kListY = -175;

// The name's window: names are laid from x = 0 and scroll inside [0, 520].
constexpr float kNameWindow = 520;
// A name is fitted into this width (two lines, then smaller, when it is long); narrower than
// the width at which names scroll, so a fitted name rests.
constexpr float kNameWidth = 496;
constexpr float kNameHeight = 84;
// Where the name sits, alone or with the artist's line under it (between it and the chillies).
constexpr float kNameY = 34;
constexpr float kNameYWithArtist = 50;
constexpr float kNameHeightWithArtist = 62;
constexpr float kArtistY = 2;

// The fly-in of the list: each visible entry slides in from the right after the one above.
constexpr float kFlyInFrom = 760;
constexpr float kFlyInPerDelay_sec = 0.06f;
constexpr float kFlyInPerDuration_sec = 0.38f;

// Plays the entries' fly-in each time the list has been built (the entries exist only then:
// the list builds them after it has begun to open).
class ListFlyIn : public engine::Behaviour {
public:
    engine::Handle<TweenGrid> flyIn;

protected:
    void awake() override {
        _built = SelectSongController::OnListBuilt.subscribe([this](const SongProfileList&) {
            TweenGrid* t = flyIn.get();
            if (!t || !gameObject().activeInHierarchy()) return;
            t->setDirection(ui::Tweener::Direction::Forward);
            t->resetToBeginning();
            t->play(true);
        });
    }
    void onDestroy() override { _built.reset(); }

private:
    engine::Subscription _built;
};

// Pressed and disabled feedback of an entry's body alone (its mark has its own).
void bodyFeedback(engine::GameObject* entry) {
    auto* colors = entry->addComponent<UIButtonColors>();
    UIButtonColors::Entry e;
    e.l_targets.push_back({engine::Handle<engine::GameObject>(entry), false});
    colors->l_entries.push_back(e);
}

engine::GameObject* buildEntry(float width, int nameDepth) {
    const float left = -width / 2;
    engine::GameObject* entry = engine::GameObject::create("SongSelect");
    spriteOn(entry, "song_entry", {width, kEntryHeight}, 1, ui::Sprite::Type::Sliced);
    entry->addComponent<ui::Collider>();
    entry->addComponent<ui::DragScrollView>();
    bodyFeedback(entry);
    auto* select = entry->addComponent<SongSelect>();
    select->preview.reset(entry->addComponent<SongPreview>());

    engine::GameObject* name = node("Name", entry, {left + 48, kNameY});
    select->go_name.reset(name);
    select->f_nameY = kNameY;
    select->f_nameYWithArtist = kNameYWithArtist;
    select->f_nameHeight = kNameHeight;
    select->f_nameHeightWithArtist = kNameHeightWithArtist;
    auto* namePanel = panelOn(name, nameDepth);
    namePanel->setClipping(ui::Panel::Clipping::Clip);
    namePanel->setBaseClipRegion({kNameWindow / 2, 0, kNameWindow, 84});
    TextStyle nameStyle{.size = 54, .color = colors::brown, .alignment = ui::Label::Alignment::Left};
    ui::Label* nameLabel = label(name, "Label", "", nameStyle, {0, 0}, {kNameWidth, kNameHeight});
    nameLabel->setPivot(ui::Pivot::Left);
    select->uiLabel_songName.reset(nameLabel);
    auto* scroll = name->addComponent<SongLabelAnimation>();
    scroll->uiLabel_songName.reset(nameLabel);
    select->songLabelAnimation.reset(scroll);
    TextStyle artistStyle{.size = 28, .color = colors::brownSoft, .alignment = ui::Label::Alignment::Left};
    ui::Label* artist = label(entry, "Artist", "", artistStyle, {left + 48, kArtistY}, {kNameWidth, 30});
    artist->setPivot(ui::Pivot::Left);
    artist->gameObject().setActive(false);
    select->uiLabel_artist.reset(artist);

    engine::GameObject* difficulty = node("Difficulty", entry, {left + 48 + 136, -42});
    spriteOn(difficulty, "difficulty_back", {272, 64}, 2);
    ui::Sprite* fill = sprite(difficulty, "Fill", "difficulty_fill", {272, 64}, {}, 3, ui::Sprite::Type::Filled);
    fill->fillDirection = ui::Sprite::FillDirection::Horizontal;
    select->uis_difficulties.reset(fill);
    TextStyle bestStyle{.size = 34, .color = colors::brownSoft, .alignment = ui::Label::Alignment::Left};
    ui::Label* best = label(entry, "Best", "", bestStyle, {left + 340, -42});
    best->setPivot(ui::Pivot::Left);
    select->uiLabel_best.reset(best);

    ui::Sprite* listen = sprite(entry, "Listen", "icon_preview", {76, 76}, {width / 2 - 225, 0}, 2);
    listen->setAlpha(0.85f);

    // The play tap: a square over whichever mark shows.
    engine::GameObject* mark = node("Mark", entry, {width / 2 - 92, 4});
    auto* hit = mark->addComponent<ui::Collider>();
    hit->matchWidget = false;
    hit->size = {160, 160};
    mark->addComponent<ui::DragScrollView>();
    mark->addComponent<UIButtonColors>();
    select->button.reset(mark->addComponent<SongButton>());
    select->go_play.reset(&sprite(mark, "Play", "mark_play", {136, 144}, {}, 4)->gameObject());
    select->go_video.reset(&sprite(mark, "Video", "mark_video", {136, 144}, {}, 4)->gameObject());

    // The player's own songs: a mark beside the difficulty, and the remove control with its question.
    engine::GameObject* mine = node("Mine", entry, {left + 48 + 272 + 110, -42});
    spriteOn(mine, "panel_dark", {180, 56}, 2, ui::Sprite::Type::Sliced);
    label(mine, "Text", "YOURS", TextStyle{.size = 32, .color = colors::amber}, {0, 0}, {}, 3);
    mine->setActive(false);
    select->go_mine.reset(mine);
    // The question sits left of the X, over the mark it stands in for while it asks.
    engine::GameObject* confirm = node("ConfirmRemove", entry, {width / 2 - 330 - 186, -42});
    spriteOn(confirm, "panel_dark", {280, 56}, 2, ui::Sprite::Type::Sliced);
    label(confirm, "Text", "Tap again to remove", TextStyle{.size = 28, .color = colors::coral}, {0, 0}, {260, 50}, 3);
    confirm->setActive(false);
    select->go_confirmRemove.reset(confirm);
    engine::GameObject* remove = node("Remove", entry, {width / 2 - 330, -40});
    ui::Quad* removeBack = quad(remove, "Back", colors::coral, {72, 72}, {}, 2);
    removeBack->setAlpha(0.9f);
    label(remove, "X", "X", TextStyle{.size = 44, .color = colors::cream}, {0, 2}, {}, 3);
    auto* removeHit = remove->addComponent<ui::Collider>();
    removeHit->matchWidget = false;
    removeHit->size = {110, 110};
    remove->addComponent<ui::DragScrollView>();
    select->removeButton.reset(remove->addComponent<SongRemoveButton>());
    remove->setActive(false);
    select->go_remove.reset(remove);
    return entry;
}

}  // namespace

engine::Template songEntryTemplate(float width, int nameDepth) {
    return [width, nameDepth] { return buildEntry(width, nameDepth); };
}

SelectSongController* buildSongList(engine::GameObject* uiRoot) {
    engine::GameObject* screen = node("SongList", uiRoot);
    auto* list = screen->addComponent<SelectSongController>();
    engine::GameObject* root = node("Root", screen);
    panelOn(root, depth::songList);
    auto* anim = root->addComponent<UITweenerAnimation>();
    list->uiTweenerAnimation_root.reset(anim);
    list->go_songSelect = songEntryTemplate(kListWidth - 20, depth::songListEntryName);

    ui::Quad* backdrop = quad(root, "Backdrop", colors::plum, {1080, 1920}, {}, 0);
    backdrop->gameObject().addComponent<ui::Collider>();  // taps on the list never reach what lies under it

    // Header and "now playing", drawn above the scrolled entries.
    engine::GameObject* top = node("Top", root);
    ui::Panel* topPanel = panelOn(top, depth::songListTop);
    engine::GameObject* header = node("Header", top, {0, 810});
    spriteOn(header, "ribbon", {760, 170}, 1);
    TextStyle headerStyle{.size = 62, .color = colors::cream, .effect = ui::Label::Effect::Outline,
                          .effectDistance = 4};
    label(header, "Title", "CHOOSE A SONG", headerStyle, {0, 14}, {540, 90}, 2);
    // Back to the title (the back key does the same).
    engine::GameObject* back = node("Back", top, {-445, 810});
    spriteOn(back, "button_round", {130, 137}, 3);
    sprite(back, "Icon", "icon_back", {70, 70}, {0, 6}, 4);
    clickable(back);
    back->addComponent<SongListBackButton>()->controller.reset(list);

    engine::GameObject* now = node("NowPlaying", top, {0, 620});
    spriteOn(now, "panel_dark", {kListWidth, 170}, 1, ui::Sprite::Type::Sliced);
    list->uiLabel_nowPlaying.reset(
        label(now, "Caption", "NOW PLAYING", TextStyle{.size = 30, .color = colors::amber}, {0, 42}, {}, 2));
    ui::Label* current = label(now, "Song", "", TextStyle{.size = 54, .color = colors::cream}, {0, -18},
                               {kListWidth - 80, 70}, 2);
    list->uiLabel_currentSong.reset(current);
    list->ts_currentSong.reset(pop(&current->gameObject(), 1.25f, 1, 0.3f));

    // The scrolling column.
    engine::GameObject* content = node("Content", root);
    engine::GameObject* view = node("List", content, {0, kListY});
    auto* viewPanel = panelOn(view, depth::songListContent);
    viewPanel->setClipping(ui::Panel::Clipping::Clip);
    viewPanel->setBaseClipRegion({0, 0, 1000, kListHeight});
    auto* scroll = view->addComponent<ui::ScrollView>();
    scroll->movement = ui::ScrollView::Movement::Vertical;
    scroll->considerInactive = true;  // entries scrolled out of view switch off, the list keeps its length
    list->uiScrollView_songSelect.reset(scroll);
    engine::GameObject* gridObject = node("Grid", view, {0, kListHeight / 2 - kEntrySpacing / 2});
    auto* grid = gridObject->addComponent<ui::Grid>();
    grid->arrangement = ui::Grid::Arrangement::Vertical;
    grid->cellWidth = kListWidth;
    grid->cellHeight = kEntrySpacing;
    grid->hideInactive = false;
    list->uigrid_songList.reset(grid);
    auto* offView = gridObject->addComponent<DisableGridItemIfNonOverlap>();
    offView->panel.reset(viewPanel);
    offView->grid.reset(grid);
    TweenGrid* flyIn = flyInTween(gridObject, kFlyInFrom, kFlyInPerDelay_sec, kFlyInPerDuration_sec);
    flyIn->b_alwaysRefreshPositions = true;  // the list scrolls back to its top as it opens
    gridObject->addComponent<ListFlyIn>()->flyIn.reset(flyIn);

    engine::GameObject* empty = node("NoSongs", root, {0, 0});
    label(empty, "Text", "No songs to show", TextStyle{.size = 56, .color = colors::cream}, {0, 40}, {}, 3);
    label(empty, "Hint", "The song list could not be read.", TextStyle{.size = 36, .color = colors::amber, .bold = false},
          {0, -40}, {}, 3);
    empty->setActive(false);
    list->go_noSongs.reset(empty);

    TextStyle hintStyle{.size = 34, .color = colors::cream, .bold = false};
    ui::Label* hint = label(top, "Hint", "Tap a song to listen  \xC2\xB7  tap the mark to play", hintStyle, {0, -870}, {}, 2);
    hint->setAlpha(0.75f);
    ui::Label* dropHint = label(top, "DropHint", "Drop a music file here to add your own song",
                                TextStyle{.size = 28, .color = colors::amber, .bold = false}, {0, -912}, {}, 2);
    dropHint->setAlpha(0.7f);

    // The import panel, below the list over the hints (they are back when it goes): a stage or
    // message line and a progress bar.
    engine::GameObject* importPanel = node("Import", top, {0, -885});
    spriteOn(importPanel, "panel_dark", {kListWidth, 124}, 6, ui::Sprite::Type::Sliced);
    ui::Label* importText = label(importPanel, "Text", "", TextStyle{.size = 32, .color = colors::cream, .bold = false},
                                  {0, 24}, {kListWidth - 60, 48}, 8);
    list->uiLabel_import.reset(importText);
    engine::GameObject* bar = node("Bar", importPanel, {0, -26});
    spriteOn(bar, "difficulty_back", {760, 40}, 7);
    ui::Sprite* barFill = sprite(bar, "Fill", "difficulty_fill", {760, 40}, {}, 8, ui::Sprite::Type::Filled);
    barFill->fillDirection = ui::Sprite::FillDirection::Horizontal;
    barFill->setFillAmount(0);
    list->uis_importProgress.reset(barFill);
    list->go_importBar.reset(bar);
    importPanel->setActive(false);
    list->go_import.reset(importPanel);

    // The close slides the column down; the open puts it back where the list lays it out.
    addSet(*anim, "open", {fade(root, 0, 1, 0.25f), slide(header, {0, 1060}, {0, 810}, 0.4f, 0.1f, tween::Ease::OutBack),
                           slide(content, {0, 0}, {0, 0}, 0)});
    addSet(*anim, "close", {fade(root, 1, 0, 0.25f), slide(content, {0, 0}, {0, -300}, 0.25f, 0, tween::Ease::InCubic)});

    // The roulette's spin button at the end of the header (hidden while no song is locked).
    engine::GameObject* spin = node("Spin", top, {452, 812});
    spriteOn(spin, "button_round", {150, 158}, 4);
    sprite(spin, "Icon", "icon_coin", {84, 84}, {0, 10}, 5);
    label(spin, "Caption", "SPIN", TextStyle{.size = 30, .color = colors::cream, .effect = ui::Label::Effect::Outline,
                                              .effectDistance = 2}, {0, -52}, {}, 6);
    clickable(spin);
    buildSongRoulette(uiRoot, topPanel, spin);

    root->setActive(false);
    return list;
}

}  // namespace scenes::screens
