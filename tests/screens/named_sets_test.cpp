// Every screen's scene data carries the named animations its controller plays, and the song
// list scrolls under a drag without taking the drag for a tap.
#include "screens_fixture.h"
#include "screens/GameOverPageController.h"
#include "screens/InGameViewController.h"
#include "screens/SelectSongController.h"
#include "screens/SongSelect.h"
#include "screens/SuccessPageController.h"
#include "ui/Controls.h"
#include "ui/Layout.h"
#include "ui/Panel.h"
#include "uikit/UITweenerAnimation.h"

namespace {

// Builds screens from their scene data inside a construction scope and checks them from outside.
// One test walks a table of animation roots and looks up each named set. The other opens a list of
// eight songs, drags the pointer over it frame by frame and compares the panel's clip offset
// before and after. Neither fixture adds state: both start from the world that ScreensTest resets.
class NamedSetsTest : public ScreensTest {};

TEST_F(NamedSetsTest, EveryScreenHasTheSetsItPlays) {
    const auto screens = build([] { return scenes::screens::buildMainScreens(); });
    const struct {
        UITweenerAnimation* animation;
        std::vector<const char*> names;
    } cases[] = {
        {screens.hud->uitweenerAnimation_root.get(),
         {"open", "close", "openHome", "closeHome", "openProgress", "closeProgress", "countDown", "getGrade", "playCombo"}},
        {screens.gameOver->uiTweenerAnimation_root.get(),
         {"open", "openCounter", "openNo", "closeCounter", "openGameOver", "close"}},
        {screens.success->uiTweenerAnimation_root.get(), {"open", "openSuggestion", "openBotButton", "close"}},
        {screens.songList->uiTweenerAnimation_root.get(), {"open", "close"}},
    };
    for (const auto& c : cases) {
        // Fatal, because the next loop looks names up through this pointer.
        ASSERT_NE(c.animation, nullptr);
        for (const char* name : c.names) {
            UITweenerCollection* set = c.animation->Get(name);
            ASSERT_NE(set, nullptr) << name;
            // Finding a set is not enough: one that lasts no time would be found by name and still
            // play nothing.
            EXPECT_GT(set->Duration(), 0) << name;
        }
    }
    EXPECT_NE(screens.easyButton, nullptr);
    EXPECT_NE(screens.hardButton, nullptr);
}

class SongListScrollTest : public ScreensTest {};

TEST_F(SongListScrollTest, DraggingTheListScrollsItAndIsNotATap) {
    auto* list = build([] { return scenes::screens::buildSongList(scenes::screens::buildUiRoot("UI")); });
    SongProfileList songs;
    // Songs 0 to 2 can be played and 3 to 7 are locked, with each id equal to its position.
    for (int i = 0; i < 8; ++i) songs.push_back(song("Song " + std::to_string(i), i < 3, Quillon::Data::Difficulty::Easy, i));
    EventCounter<SongProfilePtr> previews(SelectSongController::OnClickedPreviewSong);
    list->openSongList(songs);
    seconds(1);
    ui::Panel* panel = list->uiScrollView_songSelect->panel();
    const float before = panel->clipOffset().y;

    engine::GameObject& first = *list->uigrid_songList->gameObject().children().front();
    // The press lands on the first entry, so a release without the drag would count as a tap on
    // it.
    const engine::Vec3 p = first.transform().position();
    engine::Vec2 at = ui::uiToScreen({p.x, p.y});
    inputFrame([at] { engine::Input::move(at); engine::Input::press(engine::PointerSource::Mouse); });
    // Twenty steps of 20 pixels, one per frame, move the pointer 400 pixels in all.
    for (int i = 0; i < 20; ++i) {
        at.y -= 20;  // up the screen: the list moves up to show later songs
        inputFrame([at] { engine::Input::move(at); });
    }
    inputFrame([] { engine::Input::release(engine::PointerSource::Mouse); });
    seconds(1);
    EXPECT_EQ(previews.count, 0);
    // The offset falls as the list moves up. The bound of 100 is far below the 400 pixels dragged,
    // so it checks direction and real movement, not an exact distance.
    EXPECT_LT(panel->clipOffset().y, before - 100);

    // Opening again starts from the top.
    list->openSongList(songs);
    // No frame runs between the reopening and this check, so openSongList itself has to put the
    // panel back.
    EXPECT_NEAR(panel->clipOffset().y, before, 1);
}

}  // namespace
