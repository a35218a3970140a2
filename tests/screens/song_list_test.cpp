// The song list built from its scene data: one set of entries per open, marks and difficulty
// bars from the profiles, the name scrolling, play and preview taps, and an empty list.
#include "screens_fixture.h"
#include "screens/DifficultyButton.h"
#include "screens/SelectSongController.h"
#include "screens/SongSelect.h"
#include "ui/Controls.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Sprite.h"

using Quillon::Data::Difficulty;

namespace {

// Builds the song list screen under a new UI root for each test and works it on the frame clock,
// partly through the controller and partly through taps. openSongList turns the profiles into
// entries in the grid; the tests then step frames and read the entries back through entries(),
// whose order matches the order of the profiles. Taps come back as the controller's static events,
// caught by local subscriptions. A second fixture builds one entry without the list and follows
// the position of its name label, since the scrolling depends on the label's width and on elapsed
// time.
class SongListTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        list = build([] { return scenes::screens::buildSongList(scenes::screens::buildUiRoot("UI")); });
        frames(1);
    }
    engine::GameObject& grid() { return list->uigrid_songList->gameObject(); }
    // Reads the entries in child order and leaves out children already marked destroyed, which the
    // grid can still hold after a rebuild. Ask again after each openSongList instead of keeping an
    // earlier result, because a rebuild may put other objects in the grid.
    std::vector<SongSelect*> entries() {
        std::vector<SongSelect*> out;
        for (engine::GameObject* c : grid().children())
            if (!c->isDestroyed()) out.push_back(c->getComponent<SongSelect>());
        return out;
    }

    SelectSongController* list = nullptr;
    // The three songs differ where the tests need it: the second cannot be played, and the
    // difficulties give three different bar fills. Tests refer to them by index, so a change of
    // order here changes what they check.
    SongProfileList songs = {song("Ode to Joy", true, Difficulty::SuperEasy, 0),
                             song("Greensleeves", false, Difficulty::Advanced, 1),
                             song("Sakura Sakura", true, Difficulty::SuperHard, 2)};
};

TEST_F(SongListTest, OpeningTwiceHoldsOneSetOfEntries) {
    list->openSongList(songs);
    // If the second open added to the first, the grid would hold 6 entries instead of 3.
    list->openSongList(songs);
    frames(1);
    EXPECT_EQ(entries().size(), songs.size());
    EXPECT_FALSE(list->go_noSongs->activeSelf());
}

TEST_F(SongListTest, MarksAndDifficultyBarComeFromTheProfile) {
    list->openSongList(songs);
    frames(1);
    const auto e = entries();
    ASSERT_EQ(e.size(), 3u);
    // The play mark follows canPlay and the video mark is its opposite. The fills belong to
    // SuperEasy, Advanced and SuperHard in that order, so the easiest level shows an empty bar and
    // the hardest of the three stops at 0.8.
    const struct { bool play; float fill; } expected[] = {{true, 0.0f}, {false, 0.6f}, {true, 0.8f}};
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i]->go_play->activeSelf(), expected[i].play) << i;
        EXPECT_EQ(e[i]->go_video->activeSelf(), !expected[i].play) << i;
        EXPECT_FLOAT_EQ(e[i]->uis_difficulties->fillAmount(), expected[i].fill) << i;
        EXPECT_EQ(e[i]->uiLabel_songName->text(), songs[i]->name);
    }
    // An entry does not follow its profile: the unlock shows on the next build.
    songs[1]->canPlay = true;
    EXPECT_TRUE(e[1]->go_video->activeSelf());
    list->openSongList(songs);
    frames(1);
    // The entries are fetched afresh because e was read before the list was opened again.
    EXPECT_TRUE(entries()[1]->go_play->activeSelf());
}

TEST_F(SongListTest, AnArtistShowsUnderTheNameOnlyWhenTheSongHasOne) {
    songs[2]->artist = "Traditional";
    list->openSongList(songs);
    frames(1);
    const auto e = entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_FALSE(e[0]->uiLabel_artist->gameObject().activeSelf());
    EXPECT_TRUE(e[2]->uiLabel_artist->gameObject().activeSelf());
    EXPECT_EQ(e[2]->uiLabel_artist->text(), "Traditional");
    // The name makes room above it; the artist sits between the name and the chillies.
    EXPECT_GT(e[2]->go_name->transform().localPosition().y, e[0]->go_name->transform().localPosition().y);
    const float artistY = e[2]->uiLabel_artist->transform().localPosition().y;
    EXPECT_LT(artistY, e[2]->go_name->transform().localPosition().y);
    // The bar's own position is relative to its parent, so the parent's height is the one compared
    // with the artist's. Larger y is higher up, which puts the name above the artist and the
    // artist above the bar.
    EXPECT_GT(artistY, e[2]->uis_difficulties->transform().parent()->localPosition().y);
    // An entry reused for a song without one shows none.
    songs[2]->artist.clear();
    list->openSongList(songs);
    frames(1);
    EXPECT_FALSE(entries()[2]->uiLabel_artist->gameObject().activeSelf());
}

TEST_F(SongListTest, OpenShowsTheCurrentSongAndPreviewChangesIt) {
    // The heading at opening comes from this provider and not from the list passed in, so it has
    // to be set before openSongList.
    CurrentSong::provider = [this] { return songs[0]; };
    SongProfilePtr previewed;
    auto sub = SelectSongController::OnClickedPreviewSong.subscribe([&](SongProfilePtr s) { previewed = s; });
    list->openSongList(songs);
    EXPECT_EQ(list->uiLabel_currentSong->text(), "Ode to Joy");
    // The entries fly in from the side, so the test waits for them to settle before it taps one.
    seconds(1);
    tap(entries()[2]->gameObject());
    EXPECT_EQ(previewed, songs[2]);
    EXPECT_EQ(list->uiLabel_currentSong->text(), "Sakura Sakura");
    // A preview changes the heading and raises its event but leaves the list open, unlike a play
    // tap.
    EXPECT_FALSE(list->isClosing());
}

TEST_F(SongListTest, PlayTapRaisesOnceAndIsIgnoredWhileClosing) {
    int plays = 0;
    SongProfilePtr played;
    auto sub = SelectSongController::OnClickedPlaySong.subscribe([&](SongProfilePtr s) { played = s; ++plays; });
    list->openSongList(songs);
    seconds(1);
    SongSelect* locked = entries()[1];
    tap(need(&locked->gameObject(), "Mark"));  // a locked song closes the list too
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(played, songs[1]);
    EXPECT_TRUE(list->isClosing());
    // These two calls go straight to the entry and the controller, past the pointer, so they show
    // that the closing list itself turns down a second play and a preview.
    locked->clicked();
    list->clickedPreviewSong(songs[0]);
    EXPECT_EQ(plays, 1);
    seconds(1);
    EXPECT_FALSE(need(&list->gameObject(), "Root").activeSelf());
}

TEST_F(SongListTest, AnEntryWithoutAPlayActionSaysSo) {
    // The capture has to exist before the click, or the message would be logged unseen.
    engine::LogCapture log;
    list->openSongList(songs);
    SongSelect* e = entries()[0];
    // Replaces the actions the list gave this entry with null ones. A click then logs a message,
    // while a preview does nothing.
    e->updateSongInfo(songs[0], nullptr, nullptr);
    e->clicked();
    e->clickedPreview();  // no preview action: nothing happens
    EXPECT_TRUE(log.contains("No Action of song select"));
}

TEST_F(SongListTest, AnEmptyListSaysThereIsNothingToShow) {
    // Opening with songs first makes the empty open do two things: remove the three old entries
    // and switch the notice on.
    list->openSongList(songs);
    list->openSongList({});
    frames(1);
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(list->go_noSongs->activeSelf());
}

TEST_F(SongListTest, ShippedListOpensWithEveryShippedSong) {
    // The expected count is read from the same file as the songs, so adding a song to it needs no
    // change here.
    const auto shipped = readSongProfiles(std::filesystem::path(BK_SOURCE_DIR) / "assets/songs.json").songs;
    list->openSongList(shipped);
    frames(1);
    EXPECT_EQ(entries().size(), shipped.size());
}

// A name label of a given width in an entry, for the scrolling rules.
class SongNameScrollTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // songEntryTemplate returns a builder, which is called at once to get a single entry with
        // no list or grid around it.
        entry = build([] { return scenes::screens::songEntryTemplate(900, 1)(); });
        select = entry->getComponent<SongSelect>();
        nameLabel = select->uiLabel_songName.get();
        scroll = select->songLabelAnimation.get();
        frames(1);
    }
    // Gives the label an exact width whatever name it holds, so the limits of the scrolling rules
    // can be tested to the unit.
    void setWidth(float w) {
        nameLabel->setOverflow(ui::Label::Overflow::ClampContent);
        nameLabel->setWidth(w);
    }
    float x() const { return nameLabel->transform().localPosition().x; }

    engine::GameObject* entry = nullptr;
    SongSelect* select = nullptr;
    ui::Label* nameLabel = nullptr;
    SongLabelAnimation* scroll = nullptr;
};

TEST_F(SongNameScrollTest, NarrowerThanFiveHundredNeverMovesFiveHundredStartsAfterTheRest) {
    // The limit is 500 inclusive: 499 is still at 0 after 3 s, while 500 rests until 1.28 s and
    // has moved by 1.38 s.
    setWidth(499);
    scroll->checkingDoAnimation();
    seconds(3);
    EXPECT_FLOAT_EQ(x(), 0);
    EXPECT_FALSE(scroll->doAnimation());

    setWidth(500);
    scroll->checkingDoAnimation();
    seconds(1.28);
    EXPECT_FLOAT_EQ(x(), 0);
    seconds(0.1);
    EXPECT_LT(x(), 0);
    EXPECT_TRUE(scroll->isRunningToOffPanel());
}

TEST_F(SongNameScrollTest, WidthSixHundredJumpsToFiveTwentyOncePastMinusSixFifty) {
    setWidth(600);
    scroll->checkingDoAnimation();
    seconds(1.32);
    ASSERT_TRUE(scroll->isRunningToOffPanel());
    // Skips most of the way out. At 80 units per second the full 650 would take over 8 s; from
    // -640 the last 10 take about 0.125 s.
    nameLabel->transform().setLocalPosition({-640, 0, 0});
    float last = x();
    // The time limit ends the loop if the label never turns round. last keeps the position before
    // the latest frame, so the check below shows that the jump came on the first frame past -650
    // and not later.
    while (scroll->isRunningToOffPanel() && engine::Time::time() < 5) {
        last = x();
        frames(1);
    }
    EXPECT_GE(last, -650.0f);
    EXPECT_FLOAT_EQ(x(), 520);
    EXPECT_TRUE(scroll->isRunningInPanel());
    // Back in at 300 units per second, not snapped to 0, then a rest before the next run.
    seconds(520.0 / 300.0 + 0.05);
    EXPECT_FALSE(scroll->isRunningInPanel());
    EXPECT_LE(x(), 0);
    // The label may overshoot 0 by up to one frame of travel, 300 / 60 = 5 units, and keeps that
    // position, hence the bound of -6.
    EXPECT_GT(x(), -6);
    const float rested = x();
    // The rest is about 1.3 s from the arrival. At most 0.05 s has passed already, so 1.25 s is
    // still inside it and the further 0.2 s goes past its end.
    seconds(1.2);
    EXPECT_FLOAT_EQ(x(), rested);
    seconds(0.2);
    EXPECT_LT(x(), rested);
}

TEST_F(SongNameScrollTest, ScrollsOutAtEightyUnitsPerSecond) {
    setWidth(700);
    scroll->checkingDoAnimation();
    // Uses up the rest, so the next second is pure movement: 80 units, with a tolerance of about
    // one frame's travel (80 / 60 = 1.33).
    seconds(1.3);
    seconds(1);
    EXPECT_NEAR(x(), -80, 1.5);
}

TEST(DifficultyButtonTest, SetsTheCurrentSongsDifficulty) {
    auto current = std::make_shared<SongProfile>();
    CurrentSong::provider = [current] { return current; };
    DifficultyButton button;
    button.difficulty = Difficulty::Advanced;
    button.choose();
    EXPECT_EQ(current->difficulty, Difficulty::Advanced);
    // The provider is static and would outlive this test, so it is cleared for the tests that
    // follow.
    CurrentSong::provider = nullptr;
}

}  // namespace

namespace {

// The entries fly in one after another: the visible ones stagger from the right, the ones
// below the view are in place at once; later, entries scrolled out of view switch off.
TEST_F(SongListTest, EntriesFlyInOneAfterAnotherAndSwitchOffOutOfView) {
    // Twelve entries are more than the view holds, which gives the test some that start below it.
    SongProfileList many;
    for (int i = 0; i < 12; ++i) many.push_back(song("Song " + std::to_string(i), true, Difficulty::Easy, i));
    list->openSongList(many);
    frames(6);  // 0.1 s
    std::vector<SongSelect*> e = entries();
    ASSERT_EQ(e.size(), 12u);
    auto x = [&](int i) { return e[static_cast<size_t>(i)]->transform().localPosition().x; };
    EXPECT_GT(x(0), 0) << "the first entry is on its way";
    EXPECT_LT(x(0), x(3)) << "ahead of the fourth";
    EXPECT_FLOAT_EQ(x(11), 0) << "an entry below the view is in place at once";
    seconds(1.5);
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(x(i), 0) << "entry " << i;
    // Scrolled to the end: the first entries are out of view and switch off.
    list->uiScrollView_songSelect->moveRelative({0, 1200, 0});
    frames(2);
    EXPECT_FALSE(e[0]->gameObject().activeSelf());
    EXPECT_TRUE(e[11]->gameObject().activeSelf());
    EXPECT_TRUE(list->uiScrollView_songSelect->shouldMove());
}

}  // namespace
