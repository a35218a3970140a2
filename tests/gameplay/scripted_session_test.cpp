// The whole game (boot scene, main scene: the screens over the play field) played through
// scripted pointer events that carry a position, as `--input` gives them: the game-over page's
// continue, "No thanks", home and retry and a success page suggestion are pressed where they
// stand on the screen, found from their laid-out widgets, and the run's report tells the story.
#include <nlohmann/json.hpp>

#include "scenes/Scenes.h"
#include "screens/GameOverPageController.h"
#include "screens/InitViewController.h"
#include "screens/SelectSongController.h"
#include "screens/SongSelect.h"
#include "screens/SuccessPageController.h"
#include "tests/gameplay/play_fixture.h"
#include "ui/Layout.h"
#include "uikit/UITweenerAnimation.h"
#include "ui/Widget.h"

namespace play_test {
namespace {

// Where a button's widget stands on the screen (its centre, in screen units).
engine::Vec2 onScreen(const engine::GameObject& o) {
    const ui::Widget* w = o.getComponent<ui::Widget>();
    const ui::Vec4 r = w ? w->localRect() : ui::Vec4{};
    const engine::Vec3 c = o.transform().transformPoint({(r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f, 0});
    return ui::uiToScreen({c.x, c.y});
}

// What a press at that screen point reaches.
engine::GameObject* hitAt(engine::Vec2 screen) { return ui::Camera::raycast(ui::screenToUi(screen)); }

template <class Button, class Type>
engine::GameObject* buttonOf(const engine::Behaviour& page, Type type) {
    std::vector<Button*> buttons;
    page.gameObject().getComponentsInChildren<Button>(buttons, true);
    for (Button* b : buttons)
        if (b->type == type) return &b->gameObject();
    return nullptr;
}

class ScriptedGameTest : public GameScenesTest {
protected:
    void SetUp() override {
        GameScenesTest::SetUp();
        report = dataDir / "report.json";
    }

    // As `beat-kitchen --headless --song N --report FILE` starts.
    void startGame(int song) {
        HeadlessPlay::start({.song = song, .difficulty = {}, .autoplay = false, .reportFile = report.string()});
        engine::SceneManager::loadSceneNow(scenes::kBootScene);
        frames(1);
    }

    // A scripted tap (down, then up 0.05 s later) at a screen position, from the next frame.
    static void tapAt(engine::Vec2 screen) {
        const double now = engine::Time::timeAsDouble();
        std::erase_if(pending, [now](const engine::ScriptedPointerEvent& e) { return e.t_sec <= now + 1e-9; });
        pending.push_back({now + kFrame, true, screen});
        pending.push_back({now + kFrame + 0.05, false, screen});
        engine::ScriptedInput::load(pending);
    }

    // Once the button has come in and stands still, where it is; none if it never does.
    static std::optional<engine::Vec2> settledOnScreen(engine::GameObject& button) {
        std::optional<engine::Vec2> last;
        int still = 0;
        const bool ok = runUntil([&] {
            const engine::Vec2 at = onScreen(button);
            // Parts that wait off the page stand away, off the screen.
            const bool seen = at.x >= 0 && at.x <= 1080 && at.y >= 0 && at.y <= 1920 && hitAt(at) == &button;
            still = seen && last && at.x == last->x && at.y == last->y ? still + 1 : 0;
            last = at;
            return still >= 10;
        }, 5);
        return ok ? last : std::nullopt;
    }

    // Plays steps [from, to) with scripted taps at their best fire times.
    static void playSteps(int from, int to) {
        for (int step = from; step < to; ++step) {
            ASSERT_TRUE(untilStep(step)) << "step " << step;
            pressAt(best());
            releaseAt(best() + 0.05);
            ASSERT_TRUE(runUntil([step] { return gc()->enemyStep() > step || gc()->state != GameState::Playing; }, 5));
        }
    }

    static bool untilReloaded() {
        engine::Handle<GameController> old(GameController::Instance());
        return runUntil([old] { return !old && GameController::Instance(); }, 2);
    }

    nlohmann::json readReport() const {
        std::ifstream in(report);
        return nlohmann::json::parse(in, nullptr, false);
    }

    fs::path report;
};

// The continue button of the kept headless script (tests/determinism) is pressed at a fixed
// point: it must be where the real button stands.
std::vector<engine::Vec2> keptScriptPositions() {
    std::ifstream in(fs::path(BK_SOURCE_DIR) / "tests/determinism/miss_continue_finish.json");
    const auto j = nlohmann::json::parse(in, nullptr, false);
    std::vector<engine::Vec2> out;
    if (j.is_array())
        for (const auto& e : j)
            if (e.contains("x")) out.push_back({e["x"].get<float>(), e["y"].get<float>()});
    return out;
}

TEST_F(ScriptedGameTest, MissThenContinueByItsButtonThenFinish) {
    startGame(kTaps);
    ASSERT_TRUE(untilPlaying());
    playSteps(0, 1);
    const int scoreBefore = gc()->score;
    ASSERT_GT(scoreBefore, 0);
    // Step 1 is let go by: the game-over page opens 2 s later.
    ASSERT_TRUE(runUntil([] { return gc()->state == GameState::GameOver; }, 5));
    ASSERT_TRUE(runUntil([&] { return !pages.empty(); }, 3));
    ASSERT_EQ(pages.back(), "gameover");

    GameOverPageController* page = GameOverPageController::GetInstance();
    ASSERT_TRUE(page);
    engine::GameObject* cont = buttonOf<GameOverPageButton>(*page, GameOverPageButtonType::Continue);
    ASSERT_TRUE(cont);
    const auto at = settledOnScreen(*cont);
    ASSERT_TRUE(at) << "the continue button never stood still under the pointer";
    const std::vector<engine::Vec2> kept = keptScriptPositions();
    EXPECT_FALSE(kept.empty()) << "the kept script presses the continue button";
    for (const engine::Vec2 p : kept)
        EXPECT_EQ(hitAt(p), cont) << "the kept script presses (" << p.x << ", " << p.y << "); the button is at ("
                                  << at->x << ", " << at->y << ")";
    // Nothing happens until the press: the offer is still running.
    frames(30);
    EXPECT_EQ(gc()->state, GameState::GameOver);
    tapAt(*at);
    ASSERT_TRUE(untilReloaded());
    ASSERT_TRUE(untilPlaying());
    EXPECT_EQ(gc()->enemyStep(), 1) << "resumed at the missed target";
    EXPECT_EQ(gc()->score, scoreBefore);
    playSteps(1, static_cast<int>(gc()->enemies.size()));
    ASSERT_TRUE(runUntil([&] { return pages.back() == "success"; }, 6));

    const auto r = readReport();
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["state"], "Finish");
    EXPECT_EQ(r["song"], "taps");
    EXPECT_EQ(r["score"], 4 * 100);
    std::vector<std::pair<int, std::string>> judged;
    for (const auto& j : r["judgments"]) judged.emplace_back(j["step"].get<int>(), j["grade"].get<std::string>());
    const std::vector<std::pair<int, std::string>> expected{
        {0, "PERFECT"}, {1, "MISS"}, {1, "PERFECT"}, {2, "PERFECT"}, {3, "PERFECT"}};
    EXPECT_EQ(judged, expected);
}

// The other ways on from a finished stage, each pressed where its button stands.
struct WayOn {
    const char* name;
    bool finishFirst;  // from the success page (else the game-over page)
    std::function<engine::GameObject*()> button;
    std::function<void(const std::string& song)> check;  // after the reload; the song pressed or played
};

void PrintTo(const WayOn& w, std::ostream* os) { *os << w.name; }

class ScriptedWayOnTest : public ScriptedGameTest, public ::testing::WithParamInterface<WayOn> {};

TEST_P(ScriptedWayOnTest, PressedByItsPosition) {
    const WayOn& c = GetParam();
    startGame(kTaps);
    ASSERT_TRUE(untilPlaying());
    if (c.finishFirst) {
        playSteps(0, 4);
        ASSERT_TRUE(runUntil([&] { return !pages.empty(); }, 6));
        ASSERT_EQ(pages.back(), "success");
    } else {
        ASSERT_TRUE(runUntil([&] { return !pages.empty(); }, 6));
        ASSERT_EQ(pages.back(), "gameover");
        // "No thanks" ends the offer; home and retry come in.
        GameOverPageController* page = GameOverPageController::GetInstance();
        engine::GameObject* no = buttonOf<GameOverPageButton>(*page, GameOverPageButtonType::No);
        ASSERT_TRUE(no);
        const auto at = settledOnScreen(*no);
        ASSERT_TRUE(at);
        tapAt(*at);
        ASSERT_TRUE(runUntil([page] { return page->countDownFinished(); }, 1));
        EXPECT_EQ(gc()->state, GameState::GameOver);
    }
    engine::GameObject* button = c.button();
    ASSERT_TRUE(button);
    const auto at = settledOnScreen(*button);
    ASSERT_TRUE(at) << c.name;
    // A suggestion entry's play mark knows its song.
    std::string song = gc()->currentSongProfile->fileName;
    if (const SongSelect* entry = button->getComponentInParent<SongSelect>()) song = entry->profile()->fileName;
    tapAt(*at);
    ASSERT_TRUE(untilReloaded()) << c.name;
    c.check(song);
    const auto r = readReport();
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["state"], c.finishFirst ? "Finish" : "GameOver") << "written when the page opened";
}

// The play mark of the first suggestion whose song plays (neither locked nor missing).
engine::GameObject* playableSuggestion() {
    SuccessPageController* page = SuccessPageController::GetInstance();
    if (!page || !page->uiGrid_suggestion) return nullptr;
    std::vector<SongSelect*> entries;
    page->uiGrid_suggestion->gameObject().getComponentsInChildren<SongSelect>(entries);
    for (SongSelect* e : entries)
        if (e->profile() && e->profile()->canPlay && e->profile()->fileName != "missing" && e->button)
            return &e->button->gameObject();
    return nullptr;
}

const WayOn kWaysOn[] = {
    {"retry on the game-over page", false,
     [] { return buttonOf<GameOverPageButton>(*GameOverPageController::GetInstance(), GameOverPageButtonType::Retry); },
     [](const std::string& song) {
         ASSERT_TRUE(PlayTest::untilPlaying());
         EXPECT_EQ(PlayTest::gc()->currentSongProfile->fileName, song);
         EXPECT_EQ(PlayTest::gc()->enemyStep(), 0);
         EXPECT_EQ(PlayTest::gc()->score, 0);
     }},
    {"home on the game-over page", false,
     [] { return buttonOf<GameOverPageButton>(*GameOverPageController::GetInstance(), GameOverPageButtonType::Home); },
     [](const std::string& song) {
         ASSERT_TRUE(PlayTest::runUntil([] { return PlayTest::gc()->state == GameState::Menu; }, 3));
         EXPECT_EQ(PlayTest::gc()->currentSongProfile->fileName, song);
         EXPECT_TRUE(SelectSongController::GetInstance()->uiTweenerAnimation_root->gameObject().activeSelf())
             << "the song list is open";
     }},
    {"a suggestion on the success page", true, playableSuggestion,
     [](const std::string& song) {
         EXPECT_NE(song, "taps");
         ASSERT_TRUE(PlayTest::untilPlaying());
         EXPECT_EQ(PlayTest::gc()->currentSongProfile->fileName, song);
         EXPECT_EQ(PlayTest::gc()->score, 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Pages, ScriptedWayOnTest, ::testing::ValuesIn(kWaysOn),
                         [](const ::testing::TestParamInfo<WayOn>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
}  // namespace play_test
