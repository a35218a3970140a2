// The console's behaviour without drawing: the log filed by severity (every line also under
// VERBOSE), lines from worker threads, pages of 20 newest first, the 1000-character cut, the
// filter change, clearing, the FPS sampling and its colours, and commands typed into it
// ("close", an empty text, results landing in the log as warnings).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "devtools/ConsoleCommands.h"
#include "devtools/GMCommandMobileConsole.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

using namespace Brantle::GMConsole;

namespace {

class Console : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;
    // World, clock and registry are shared by the whole process, so they are reset before the
    // console is made. Clearing the registry has to come first: no test here adds a provider, yet
    // "checkquality" must be known once the console exists.
    void SetUp() override {
        engine::Log::setEchoToStderr(false);
        engine::World::reset();
        engine::Time::reset();
        ConsoleCommands::Clear();
        console = engine::GameObject::create("GMCommandMobileConsole")->addComponent<GMCommandMobileConsole>();
        console->render = false;  // no window in these tests
    }
    void TearDown() override {
        engine::World::reset();
        engine::Time::reset();
        ConsoleCommands::Clear();
        engine::Log::setEchoToStderr(true);
    }
    // Lines written through engine::Log reach the console's lists during a frame, so a test has to
    // run one before it looks for them; lines given straight to OnLogCallback are there at once.
    static void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) engine::Engine::runFrame(dt);
    }
    // at() throws for a filter that has no list, so this counts on the console holding a list for
    // each filter asked for, even an empty one.
    const std::vector<LogInfo>& list(LogInfoFilter f) { return console->dicLogs.at(f); }
    std::vector<std::string> pageTexts() {
        std::vector<std::string> out;
        for (const LogInfo* e : console->pageEntries()) out.push_back(e->logString);
        return out;
    }
    GMCommandMobileConsole* console = nullptr;
};

// Making the console may already have logged something, so VERBOSE is measured against its earlier
// size and INFO by its last line, while the other three lists must match exactly. An assert is
// filed under INFO but keeps its own type in the entry.
TEST_F(Console, EachLineGoesToItsSeverityAndToVerbose) {
    const size_t before = list(LogInfoFilter::VERBOSE).size();
    console->OnLogCallback("e", "", LogType::Error);
    console->OnLogCallback("x", "", LogType::Exception);
    console->OnLogCallback("w", "", LogType::Warning);
    console->OnLogCallback("l", "", LogType::Log);
    console->OnLogCallback("a", "", LogType::Assert);
    auto texts = [&](LogInfoFilter f) {
        std::vector<std::string> out;
        for (const LogInfo& i : list(f)) out.push_back(i.logString);
        return out;
    };
    EXPECT_EQ(texts(LogInfoFilter::ERROR), (std::vector<std::string>{"e"}));
    EXPECT_EQ(texts(LogInfoFilter::EXCEPTION), (std::vector<std::string>{"x"}));
    EXPECT_EQ(texts(LogInfoFilter::WARNING), (std::vector<std::string>{"w"}));
    EXPECT_EQ(texts(LogInfoFilter::INFO).back(), "a");
    EXPECT_EQ(list(LogInfoFilter::VERBOSE).size(), before + 5);
    EXPECT_EQ(list(LogInfoFilter::VERBOSE).back().logType, LogType::Assert);
}

TEST_F(Console, TheEngineLogIsHeardFromEveryThreadAndFiledOnTheMainThread) {
    constexpr int kThreads = 4, kLines = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            engine::Log::setThreadName("w" + std::to_string(t));
            for (int i = 0; i < kLines; ++i) engine::Log::error("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    // Joining before the frame makes sure that all 4 x 50 = 200 lines have been logged by the time
    // the console files them.
    for (auto& th : threads) th.join();
    engine::Log::warning("from main");
    frames(1);
    const auto& errors = list(LogInfoFilter::ERROR);
    ASSERT_EQ(errors.size(), static_cast<size_t>(kThreads * kLines));
    // The threads may interleave in any way, but the lines of one thread must keep their order, so
    // the next line number expected is counted for each thread on its own.
    std::vector<int> next(kThreads, 0);
    for (const LogInfo& e : errors) {
        // Index 7 is the character right after "thread " and holds the whole thread number as long
        // as kThreads is at most 10.
        const int t = e.logString[7] - '0';
        EXPECT_EQ(e.logString, "thread " + std::to_string(t) + " line " + std::to_string(next[t]++));
        EXPECT_EQ(e.logTrace, "thread w" + std::to_string(t));
    }
    EXPECT_EQ(list(LogInfoFilter::WARNING).back().logString, "from main");
    EXPECT_EQ(list(LogInfoFilter::WARNING).back().logTrace, "thread main");
}

// 45 lines fill three pages: e45 to e26, e25 to e6, and the last five. Paging stops at both ends,
// so a third NextPage stays on page 2 and three steps back from there stop at page 0.
TEST_F(Console, PagesOfTwentyNewestFirstWithinThePagesThatExist) {
    // The ERROR list starts out empty, whereas VERBOSE may already hold lines that would shift the
    // pages.
    console->OnLogFilterChange(LogInfoFilter::ERROR);
    EXPECT_EQ(console->pageCount(), 1);  // an empty list still has its one page
    for (int i = 1; i <= 45; ++i) console->OnLogCallback("e" + std::to_string(i), "", LogType::Error);
    EXPECT_EQ(console->pageCount(), 3);
    std::vector<std::string> page0;
    for (int i = 45; i > 25; --i) page0.push_back("e" + std::to_string(i));
    EXPECT_EQ(pageTexts(), page0);
    console->NextPage();
    EXPECT_EQ(pageTexts().front(), "e25");
    EXPECT_EQ(pageTexts().back(), "e6");
    console->NextPage();
    EXPECT_EQ(pageTexts(), (std::vector<std::string>{"e5", "e4", "e3", "e2", "e1"}));
    console->NextPage();
    EXPECT_EQ(console->indexPage, 2);  // no page past the oldest
    console->PreviousPage();
    console->PreviousPage();
    console->PreviousPage();
    EXPECT_EQ(console->indexPage, 0);

    // Switching the filter starts again from the newest page, at the top, with the chooser closed.
    console->NextPage();
    console->isShowLogOption = true;
    console->scrollPosition = {0, 300};
    console->OnLogFilterChange(LogInfoFilter::ERROR);  // the same filter: nothing changes
    EXPECT_EQ(console->indexPage, 1);
    EXPECT_TRUE(console->isShowLogOption);
    console->OnLogFilterChange(LogInfoFilter::VERBOSE);
    EXPECT_EQ(console->indexPage, 0);
    EXPECT_EQ(console->logInfo, LogInfoFilter::VERBOSE);
    EXPECT_FALSE(console->isShowLogOption);
    EXPECT_EQ(console->scrollPosition, (engine::Vec2{0, 0}));

    // Clearing empties the list of the filter on show only.
    console->OnLogFilterChange(LogInfoFilter::ERROR);
    console->ClearLogs();
    EXPECT_TRUE(list(LogInfoFilter::ERROR).empty());
    // The 45 errors were also filed under VERBOSE, and those copies have to outlast the clearing;
    // the list may hold other lines too, hence no exact count.
    EXPECT_GE(list(LogInfoFilter::VERBOSE).size(), 45u);
}

// An entry is the text, then its trace if isShowLogFull is set, then the separator. The limit
// counts the log text alone, without the "<= " in front, and cuts from the 1001st character on:
// 1000 stay whole, 1500 lose 500 and gain the limit line.
TEST_F(Console, EntriesAreWrittenWithTheirSeparatorAndCutAtAThousandCharacters) {
    EXPECT_EQ(console->entryText({"short", "thread main", LogType::Log}), "<= short\n-------------------------");
    console->isShowLogFull = true;
    EXPECT_EQ(console->entryText({"short", "thread main", LogType::Log}),
              "<= short\nthread main\n-------------------------");
    console->isShowLogFull = false;

    const std::string longText(1500, 'x');
    EXPECT_EQ(console->entryText({longText, "", LogType::Log}),
              "<= " + std::string(1000, 'x') + "\n... (limit show)\n-------------------------");
    EXPECT_EQ(console->entryText({std::string(1000, 'y'), "", LogType::Log}),
              "<= " + std::string(1000, 'y') + "\n-------------------------");  // exactly 1000: whole
    // Characters, not bytes: a cut never splits one.
    std::string accents;
    // Each of these characters takes two bytes in UTF-8, so a cut at 1000 bytes would keep 500 of
    // them, where 1000 are expected.
    for (int i = 0; i < 1200; ++i) accents += "\xC3\xA9";  // é
    std::string kept;
    for (int i = 0; i < 1000; ++i) kept += "\xC3\xA9";
    EXPECT_EQ(console->entryText({accents, "", LogType::Log}), "<= " + kept + "\n... (limit show)\n-------------------------");
}

// The limits belong to different sides: 30 itself is still green, while 10 itself is already
// yellow, as red needs more than 10.
TEST(FpsColour, GreenFromThirtyRedAboveTenYellowBelow) {
    const engine::Color green{0, 1, 0, 1}, red{1, 0, 0, 1}, yellow{1, 0.92f, 0.016f, 1};
    struct Case {
        float fps;
        engine::Color colour;
    };
    for (const Case c : {Case{120, green}, Case{30, green}, Case{29.9f, red}, Case{10.1f, red}, Case{10, yellow},
                         Case{0, yellow}})
        EXPECT_EQ(GMCommandMobileConsole::fpsColor(c.fps), c.colour) << c.fps;
}

// A sample is complete after half a second: 30 frames of 1/60 s give 60.0, and 10 frames of 1/20 s
// give 20.0. At 1/8 s a sample takes 4 frames, so 10 frames complete two. That one is taken at
// time scale 0, so the sampling has to run on unscaled time.
TEST_F(Console, TheFpsTextIsTheMeanOfEachHalfSecond) {
    frames(31);  // the start frame, then 0.5 s
    EXPECT_EQ(console->sFPS, "60.0");
    EXPECT_EQ(console->color, GMCommandMobileConsole::fpsColor(60));
    frames(10, 1.0 / 20);
    EXPECT_EQ(console->sFPS, "20.0");
    EXPECT_EQ(console->color, GMCommandMobileConsole::fpsColor(20));
    // A paused game still has a frame rate.
    engine::Time::setTimeScale(0);
    frames(10, 1.0 / 8);
    EXPECT_EQ(console->sFPS, "8.0");
    engine::Time::setTimeScale(1);
    // Hidden and shown again (the start-up does this), the sampling goes on.
    console->gameObject().setActive(false);
    frames(5);
    console->gameObject().setActive(true);
    // These 40 frames last a whole second, so even if a sample begun before the hiding is finished
    // first, a full half second at the new rate follows it.
    frames(40, 1.0 / 40);
    EXPECT_EQ(console->sFPS, "40.0");
}

// The capture hears the Execute: line at once, but the result is a logged warning that the console
// files during the next frame, hence the frame before each look at the lists. "close" is met by
// the console itself, trimmed and in whatever case, and does not get as far as the registry.
TEST_F(Console, CommandsTypedRunThroughTheRegistryAndTheirResultIsAWarning) {
    engine::LogCapture log;
    console->gmCommandText = "checkquality";
    console->Command();
    EXPECT_EQ(log.lines("Execute:"), (std::vector<std::string>{"Execute:checkquality"}));
    frames(1);
    EXPECT_EQ(list(LogInfoFilter::WARNING).back().logString, "High (3)");
    EXPECT_EQ(list(LogInfoFilter::VERBOSE).back().logString, "High (3)");

    console->gmCommandText = "bogus 1";
    console->Command();
    frames(1);
    EXPECT_EQ(list(LogInfoFilter::WARNING).back().logString, "ERROR: Unknown command \"bogus\"");
    EXPECT_TRUE(console->enabled());  // nothing else happened

    console->gmCommandText = "";
    console->Command();
    EXPECT_TRUE(log.contains("Input command are empty"));

    // The commands above left their own Execute: lines, which would spoil the check that "close"
    // writes none.
    log.clear();
    console->gmCommandText = "  Close ";
    console->Command();
    EXPECT_FALSE(console->enabled());
    EXPECT_FALSE(log.contains("Execute:"));
}

// The background starts inactive, so its being active later can be put down to setIsshowGM, which
// switches it along with the window.
TEST_F(Console, OpeningTheGmWindowShowsTheBackground) {
    engine::GameObject* background = engine::GameObject::create("background");
    background->setActive(false);
    console->objUIBackground.reset(background);
    console->setIsshowGM(true);
    EXPECT_TRUE(console->IsshowGM());
    EXPECT_TRUE(background->activeSelf());
    console->setIsshowGM(false);
    EXPECT_FALSE(background->activeSelf());
}

}  // namespace
