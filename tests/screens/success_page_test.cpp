// The success page built from its scene data: the score count, the timing of suggestions and
// bottom buttons, suggestions replaced on a second open, and play versus preview.
#include "screens_fixture.h"
#include "screens/SongSelect.h"
#include "screens/SuccessPageController.h"
#include "ui/Controls.h"
#include "ui/Label.h"
#include "ui/Layout.h"

namespace {

// Opens the success page with a finished song, a score and a list of suggestions, then steps the
// clock to just before and just after each moment at which something should appear. Suggestions
// delay the bottom buttons, so the timing is tested with and without them. The page's buttons and
// entries report through static events, which the tests count while they check whether the page
// still accepts clicks.
class SuccessPageTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        page = build([] { return scenes::screens::buildSuccessPage(scenes::screens::buildUiRoot("UI")); });
        frames(1);
    }
    engine::GameObject& card() { return need(&page->gameObject(), "Root/Card"); }
    // Takes a path under the card and passes the object on to the base fixture's check. The base
    // name has to be qualified because this function hides it; the same holds for away.
    bool shown(const std::string& path) { return ScreensTest::shown(need(&card(), path)); }
    bool away(const std::string& path) { return ScreensTest::away(need(&card(), path)); }
    engine::GameObject& grid() { return page->uiGrid_suggestion->gameObject(); }
    // Reads the suggestion names in grid order and skips entries marked destroyed, so the remains
    // of an earlier open do not count.
    std::vector<std::string> entryNames() {
        std::vector<std::string> names;
        for (engine::GameObject* c : grid().children())
            if (!c->isDestroyed()) names.push_back(c->getComponent<SongSelect>()->uiLabel_songName->text());
        return names;
    }

    SuccessPageController* page = nullptr;
    SongProfilePtr finished = song("Ode to Joy");
    SongProfileList two = {song("Greensleeves", false), song("Sakura Sakura")};
};

TEST_F(SuccessPageTest, ShowsTheSongAndCountsTheScoreAfterHalfASecond) {
    page->openSuccessPage(finished, 2870, two);
    EXPECT_EQ(page->uiLabel_currentSong->text(), "Ode to Joy  \xC2\xB7  EASY") << "the song and the difficulty played";
    EXPECT_EQ(page->uiLabel_score->text(), "0");
    // Stops just short of the half second, when the count must not have begun. The later check
    // looks at the final score only, so the speed of the counting is left free within 2 s.
    seconds(0.45);
    EXPECT_EQ(page->uiLabel_score->text(), "0");
    seconds(2);
    EXPECT_EQ(page->uiLabel_score->text(), "2870");
}

TEST_F(SuccessPageTest, WithoutSuggestionsTheButtonsComeAfterATenthAndTheGridStaysEmpty) {
    for (const SongProfileList& none : {SongProfileList{}}) {
        page->openSuccessPage(finished, 10, none);
        // Looks at 0.05 s and 0.15 s, either side of the tenth of a second. No longer away means
        // the buttons have begun to move; shown is asked only later, once they have had time to
        // arrive.
        seconds(0.05);
        EXPECT_TRUE(away("Bottom"));
        seconds(0.1);
        EXPECT_FALSE(away("Bottom"));
        seconds(0.5);
        EXPECT_TRUE(shown("Bottom"));
        EXPECT_EQ(liveChildren(grid()), 0);
        EXPECT_TRUE(away("Suggestions"));
    }
}

TEST_F(SuccessPageTest, SuggestionsComeAfterPointThreeAndButtonsAfterHalfASecond) {
    page->openSuccessPage(finished, 10, two);
    // The checks fall at 0.28, 0.33 and 0.53 s after opening, around the limits of 0.3 s for the
    // suggestions and 0.5 s for the buttons. The middle one also shows that the buttons do not
    // come along with the suggestions.
    seconds(0.28);
    EXPECT_TRUE(away("Suggestions"));
    seconds(0.05);
    EXPECT_FALSE(away("Suggestions"));
    EXPECT_TRUE(away("Bottom"));
    seconds(0.2);
    EXPECT_FALSE(away("Bottom"));
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"Greensleeves", "Sakura Sakura"}));
    // Suggestions do not scroll.
    std::vector<ui::DragScrollView*> drags;
    grid().getComponentsInChildren(drags, true);
    EXPECT_TRUE(drags.empty());
}

TEST_F(SuccessPageTest, ASecondOpenReplacesTheSuggestions) {
    page->openSuccessPage(finished, 10, two);
    frames(2);
    // The second list shares no name with the first, so a leftover entry would show. Only a few
    // frames pass, which means the entries exist in the grid before the suggestions come into
    // view.
    page->openSuccessPage(finished, 10, {song("Jingle Bells"), song("Oh! Susanna")});
    frames(2);
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"Jingle Bells", "Oh! Susanna"}));
}

TEST_F(SuccessPageTest, PreviewKeepsThePageOpenAndPlayClosesIt) {
    EventCounter<SongProfilePtr> previews(SuccessPageController::OnClickedSuggestedSongPreview);
    SongProfilePtr played;
    int plays = 0;
    auto sub = SuccessPageController::OnClickedSuggestedSong.subscribe([&](SongProfilePtr s) { played = s; ++plays; });
    page->openSuccessPage(finished, 10, two);
    // Waits until the suggestions and the buttons have come in, so that the taps land on them.
    seconds(1);
    engine::GameObject* first = grid().children().front();
    tap(*first);  // the entry's body previews
    EXPECT_EQ(previews.count, 1);
    EXPECT_TRUE(page->canClick());
    tap(need(first, "Mark"));  // the mark plays
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(played, two[0]);
    EXPECT_FALSE(page->canClick());
    // The page is closing by now. Calling both handlers directly shows that the page itself
    // refuses them, since neither count moves.
    page->clickedSuggestedSong(two[1]);
    page->clickedPreviewSong(two[1]);
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(previews.count, 1);
}

TEST_F(SuccessPageTest, HomeAndRetryCloseThePageAndLaterTapsAreIgnored) {
    EventCounter<> home(SuccessPageController::OnClickedHome);
    EventCounter<> retry(SuccessPageController::OnClickedRetry);
    page->openSuccessPage(finished, 10, {});
    seconds(1);
    tap(need(&card(), "Bottom/Retry"));
    EXPECT_EQ(retry.count, 1);
    // Retry has already closed the page, so Home raises nothing: one open gives one answer.
    page->clicked(SuccessPageButtonType::Home);
    EXPECT_EQ(home.count, 0);
    seconds(1);
    EXPECT_FALSE(need(&page->gameObject(), "Root").activeSelf());
}

}  // namespace
