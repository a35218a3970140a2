// Best scores in the saved game data: a first finish, a better and a worse run (the longest
// run of hits kept on its own), records apart per song and difficulty, kept across a restart,
// and an older save without them loading with none.
#include "progress/BestScores.h"
#include "tests/progress/progress_fixture.h"

namespace {

using GameData = GameSave::GameData;

TEST_F(ProgressTest, RunsTakenIntoTheBestScores) {
    struct Step {
        const char* name;
        RunOutcome run;
        bool newBest;
        BestScore after;
    };
    // The steps build on one stored list, so their order matters. The last number is kept as a
    // running maximum: 6, then 9 from the worse run, and still 9 after the 1200-point run that
    // only reached 4. The numbers before it move together with the score, so the equal 900 with
    // grades 9 and 0 leaves 8 and 2 in place.
    const Step steps[] = {
        {"a first finish is a best", {"ode", "Easy", 900, 8, 2, 6}, true, {"ode", "Easy", 900, 8, 2, 6}},
        {"a worse run with a longer run of hits", {"ode", "Easy", 700, 5, 5, 9}, false, {"ode", "Easy", 900, 8, 2, 9}},
        {"an equal score is no new best", {"ode", "Easy", 900, 9, 0, 3}, false, {"ode", "Easy", 900, 8, 2, 9}},
        {"a better run replaces the score and grades", {"ode", "Easy", 1200, 12, 0, 4}, true, {"ode", "Easy", 1200, 12, 0, 9}},
        {"another difficulty has its own record", {"ode", "Advanced", 300, 3, 0, 3}, true, {"ode", "Advanced", 300, 3, 0, 3}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const BestUpdate u = BestScores::record(s.run);
        EXPECT_EQ(u.newBest, s.newBest);
        EXPECT_EQ(u.best, s.after);
        // Asserted because the next line dereferences the pointer; a lookup without a record gives
        // null.
        ASSERT_NE(BestScores::find(s.run.fileName, s.run.difficulty), nullptr);
        EXPECT_EQ(*BestScores::find(s.run.fileName, s.run.difficulty), s.after);
    }
    // Song and difficulty must both match: "ode" has records, but none for this difficulty.
    EXPECT_EQ(BestScores::find("ode", "Normal"), nullptr);
    EXPECT_EQ(BestScores::find("sakura", "Easy"), nullptr);
}

TEST_F(ProgressTest, BestScoresSurviveARestart) {
    BestScores::record({"ode", "Easy", 1500, 14, 1, 15});
    BestScores::record({"sakura", "Advanced", 800, 6, 4, 7});
    GameSave::SaveGameData();
    const GameData& again = restart();
    // Asserted before indexing. The records come back in the order they were first recorded.
    ASSERT_EQ(again.bestScores.size(), 2u);
    EXPECT_EQ(again.bestScores[0], (BestScore{"ode", "Easy", 1500, 14, 1, 15}));
    EXPECT_EQ(again.bestScores[1], (BestScore{"sakura", "Advanced", 800, 6, 4, 7}));
    EXPECT_EQ(again.bestScore, 0) << "the record's own bestScore is left as it was";
}

TEST_F(ProgressTest, AnOlderSaveWithoutBestScoresLoadsWithNone) {
    // The text has no bestScores element at all, which must read as an empty list and not fail the
    // whole load.
    const auto data = XMLSerializer::Deserialize2<GameData>(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<GameData><dirty>true</dirty><coins>42</coins><stage>3</stage><score>0</score><bestScore>0</bestScore>"
        "<selectedItem>0</selectedItem><lastStageLogged>-1</lastStageLogged><canContinue>true</canContinue>"
        "<items><string>0</string><string>2</string></items></GameData>");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->coins, 42);
    EXPECT_EQ(data->items, (std::vector<std::string>{"0", "2"}));
    EXPECT_TRUE(data->bestScores.empty());
}

TEST_F(ProgressTest, BestScoresReadBackFromTheirXml) {
    GameData data = GameData::NewSave();
    // The ampersand and angle brackets in the first name must be escaped on writing, or the XML
    // would not parse back to an equal record. Two records show that the list keeps more than one
    // entry.
    data.bestScores = {{"a&b <song>", "Easy", 10, 1, 0, 1}, {"c", "SuperHard", 20, 0, 2, 2}};
    const std::string xml = XMLSerializer::ToXml(data);
    // The element names are checked in the text itself, since a rename made in both writer and
    // reader would still pass the round trip below.
    EXPECT_NE(xml.find("<bestScores>"), std::string::npos);
    EXPECT_NE(xml.find("<BestScore>"), std::string::npos);
    const auto back = XMLSerializer::Deserialize2<GameData>(xml);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, data);
}

}  // namespace
