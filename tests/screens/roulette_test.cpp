// The song roulette on the song list, built from its scene data: the spin button hidden with no
// locked song, the "not enough coins" state, a spin that takes the coins and unlocks the song it
// lands on in one save (kept by a restart cut in mid-spin), the landed song playing from the
// list, and the same spin from the same run.
#include "screens_fixture.h"
#include "engine/core/SystemClock.h"
#include "engine/platform/Paths.h"
#include "engine/store/SettingsStore.h"
#include "progress/GameSave.h"
#include "progress/ItemController.h"
#include "progress/RandomItemSystem.h"
#include "screens/SelectSongController.h"
#include "screens/SongRouletteController.h"
#include "screens/SongSelect.h"
#include "tests/engine/store_fixtures.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "uikit/UIButtonColors.h"

using Quillon::Data::Difficulty;

namespace {

class RouletteScreenTest : public SavedScreensTest {
protected:
    void SetUp() override {
        SavedScreensTest::SetUp();
        // ItemController gets a build scope of its own, so it is awake before the song list is
        // built.
        build([] {
            engine::GameObject::create("ItemController")->addComponent<ItemController>();
            return 0;
        });
        list = build([] { return scenes::screens::buildSongList(scenes::screens::buildUiRoot("UI")); });
        roulette = SongRouletteController::GetInstance();
        frames(1);
    }
    void openList(const SongProfileList& s) {
        list->openSongList(s);
        seconds(1);
    }
    // Saves as well as sets, so a test that counts saves must read SaveCount after this call.
    static void setCoins(int c) {
        GameSave::CurrentGameData().coins = c;
        GameSave::SaveGameData();
    }
    std::string status() const { return roulette->uiLabel_status->text(); }
    bool spinEnabled() const { return roulette->button_spin->enabled(); }
    // Runs until the roulette has landed and revealed its song.
    void untilRevealed() {
        // Gives up after 480 frames, 8 s, so a roulette that never lands fails a later check
        // instead of hanging the test.
        for (int i = 0; i < 60 * 8 && roulette->isSpinning(); ++i) frames(1);
    }

    SelectSongController* list = nullptr;
    SongRouletteController* roulette = nullptr;
    // One playable song and three locked. The profiles are made anew for each test, so a song
    // unlocked by a spin is locked again in the next. The last number is the stateID, which the
    // save stores as text.
    SongProfileList songs = {song("Ode to Joy", true, Difficulty::Easy, 0), song("Greensleeves", false, Difficulty::Easy, 1),
                             song("Oh! Susanna", false, Difficulty::Easy, 2), song("Lullaby", false, Difficulty::Easy, 3)};
};

TEST_F(RouletteScreenTest, TheSpinButtonHidesWhenNoSongIsLocked) {
    ASSERT_TRUE(roulette && roulette->go_opener);
    openList(songs);
    EXPECT_TRUE(roulette->go_opener->activeSelf());
    openList({song("Ode to Joy", true, Difficulty::Easy, 0)});
    EXPECT_FALSE(roulette->go_opener->activeSelf());
    // Called directly because the opener is hidden: the roulette itself has to refuse.
    roulette->open();
    EXPECT_FALSE(roulette->isOpen()) << "nothing to win: no roulette";
}

TEST_F(RouletteScreenTest, WithoutEnoughCoinsTheSpinIsDisabledAndNothingIsTaken) {
    setCoins(roulette->spinPrice - 40);
    openList(songs);
    roulette->open();
    seconds(0.6);
    EXPECT_EQ(roulette->slots().size(), 3u) << "one slot per locked song";
    EXPECT_FALSE(spinEnabled());
    EXPECT_EQ(roulette->button_spin->state(), UIButtonColors::State::Disabled);
    EXPECT_EQ(status(), "Not enough coins: 40 more to spin");
    // Read after setCoins has saved. Both ways in are tried, the tap on the disabled button and
    // spin() itself, and neither may take coins or save.
    const int saves = GameSave::SaveCount();
    tap(roulette->button_spin->gameObject());
    EXPECT_FALSE(roulette->spin());
    EXPECT_FALSE(roulette->isSpinning());
    EXPECT_EQ(GameSave::CurrentGameData().coins, roulette->spinPrice - 40);
    EXPECT_EQ(GameSave::SaveCount(), saves);
}

// The winner is settled when the spin starts: landed(), the won event, the unlock and the save are
// all there while the wheel still turns. OnFinishedRandomItem is checked after the reveal, and its
// slot must hold the same song.
TEST_F(RouletteScreenTest, ASpinTakesTheCoinsAndUnlocksTheSongItLandsOnInOneSave) {
    setCoins(roulette->spinPrice + 25);
    openList(songs);
    roulette->open();
    seconds(0.6);
    ASSERT_TRUE(spinEnabled());
    int landedEvents = 0;
    RandomItem* landedSlot = nullptr;
    auto sub = RandomItemSystem::OnFinishedRandomItem.subscribe([&](RandomItem* r) { ++landedEvents; landedSlot = r; });
    std::vector<SongProfilePtr> wonEvents;  // the game tells the analytics from this
    auto wonSub = SongRouletteController::OnSongWon.subscribe([&](const SongProfilePtr& s) { wonEvents.push_back(s); });
    const int saves = GameSave::SaveCount();
    tap(roulette->button_spin->gameObject());
    ASSERT_TRUE(roulette->isSpinning());
    const SongProfilePtr won = roulette->landed();
    ASSERT_TRUE(won);
    EXPECT_EQ(wonEvents, std::vector<SongProfilePtr>{won});
    EXPECT_TRUE(won->canPlay);
    EXPECT_EQ(GameSave::SaveCount(), saves + 1) << "coins and unlock in one save";

    // Cut short now (a kill): what is stored already holds both.
    {
        // Both copies in memory are dropped, the game save and the settings store, so
        // CurrentGameData has to read back what was stored. The spin started with its price + 25
        // coins, so 25 must be left.
        GameSave::Unload();
        engine::SettingsStore::resetShared();
        const GameSave::GameData& stored = GameSave::CurrentGameData();
        EXPECT_EQ(stored.coins, 25);
        EXPECT_NE(std::find(stored.items.begin(), stored.items.end(), std::to_string(won->stateID)), stored.items.end());
    }

    untilRevealed();
    EXPECT_FALSE(roulette->isSpinning());
    EXPECT_EQ(landedEvents, 1);
    ASSERT_TRUE(landedSlot);
    EXPECT_EQ(landedSlot->gameObject().getComponent<SongRouletteSlot>()->song, won) << "lands on the unlocked song";
    EXPECT_EQ(status(), "New song: " + won->name);
    EXPECT_TRUE(roulette->button_play->gameObject().activeSelf());
    // The list shows its play mark now, and playing it raises the list's play event.
    for (engine::GameObject* c : list->uigrid_songList->gameObject().children()) {
        // Destroyed children can still be listed. A live one must carry a SongSelect, as s is used
        // without a null check.
        if (c->isDestroyed()) continue;
        SongSelect* s = c->getComponent<SongSelect>();
        if (s->profile() == won) {
            EXPECT_TRUE(s->go_play->activeSelf());
        }
    }
    SongProfilePtr played;
    auto playSub = SelectSongController::OnClickedPlaySong.subscribe([&](SongProfilePtr p) { played = p; });
    tap(roulette->button_play->gameObject());
    EXPECT_EQ(played, won);
}

TEST_F(RouletteScreenTest, TheSameRunSpinsTheSameWay) {
    auto spinOnce = [&] {
        // What the first spin changed is put back so that both start alike: the headless ids, the
        // canPlay flags, the items and the coins. Without the relocking, the second spin would
        // have two locked songs to choose from instead of three.
        engine::SystemClock::resetHeadlessIds();
        for (const SongProfilePtr& s : songs) s->canPlay = s->stateID == 0;
        // Set before setCoins, whose save then stores the items along with the coins.
        GameSave::CurrentGameData().items = {"0"};
        setCoins(roulette->spinPrice);
        openList(songs);
        roulette->open();
        seconds(0.6);
        roulette->spin();
        const SongProfilePtr won = roulette->landed();
        untilRevealed();
        roulette->close();
        seconds(0.5);
        return won ? won->name : std::string();
    };
    const std::string first = spinOnce();
    // A spin that wins nothing gives an empty name, and two of those would be equal, so the
    // comparison below means something only if the first spin won a song.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(spinOnce(), first);
}

}  // namespace
