// The XML form of the game data: the exact shape written, what reading keeps and refuses,
// and the serializer's log lines.
#include "engine/core/Log.h"
#include "tests/progress/progress_fixture.h"

using GameData = GameSave::GameData;

// The comparison is byte for byte, so a change in field order, indentation or line ends fails it.
// It also fixes how an empty list is written: bestScores stays as a self-closed element instead of
// being left out.
TEST(XMLSerializerShape, ANewSaveIsWrittenExactlySo) {
    EXPECT_EQ(XMLSerializer::ToXml(GameData::NewSave()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<GameData>\n"
              "  <dirty>false</dirty>\n"
              "  <coins>0</coins>\n"
              "  <stage>1</stage>\n"
              "  <score>0</score>\n"
              "  <bestScore>0</bestScore>\n"
              "  <selectedItem>0</selectedItem>\n"
              "  <lastStageLogged>-1</lastStageLogged>\n"
              "  <canContinue>true</canContinue>\n"
              "  <items>\n"
              "    <string>0</string>\n"
              "  </items>\n"
              "  <bestScores />\n"
              "</GameData>\n");
}

TEST(XMLSerializerShape, MissingFieldsReadAsZeroAndUnknownOnesAreIgnored) {
    engine::LogCapture log;
    // The declaration names utf-16 although the text is made of single bytes, and reading must not
    // act on it. The same document shows that spaces around a number are dropped, so " 12 " reads
    // as 12, and that 1 counts as true.
    const auto data = XMLSerializer::Deserialize2<GameData>(
        "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
        "<GameData xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
        "  <coins> 12 </coins><future>7</future><canContinue>1</canContinue>\n"
        "</GameData>");
    ASSERT_TRUE(data.has_value()) << log.all();
    // A plain GameData, not NewSave(): fields missing from the XML stay at zero or empty, so stage
    // is 0 where a new save has 1, and items lacks the starting "0".
    GameData expected;
    expected.coins = 12;
    expected.canContinue = true;
    EXPECT_EQ(*data, expected);
    EXPECT_EQ(data->stage, 0);
    EXPECT_TRUE(data->items.empty());
    // The unknown element future is passed over without any serializer line in the log.
    EXPECT_FALSE(log.contains("XS - "));
}

TEST(XMLSerializerShape, TextsReadBackExactly) {
    GameData data = GameData::NewSave();
    // XML parsers turn a raw "\r\n" into "\n", and XML 1.0 does not allow the character 1 at all,
    // so both need special care to come back unchanged, as do the outer spaces and the empty text.
    for (const std::string text : {"a&b<c>\"d'", "  padded  ", "line\r\nbreak", "caf\xC3\xA9 \xE2\x99\xAA", "", "\x01"}) {
        SCOPED_TRACE(text);
        data.selectedItem = text;
        // The text goes through a plain field and a list entry alike. The "0" after it shows that
        // an empty entry keeps its place in the list.
        data.items = {text, "0"};
        const auto back = XMLSerializer::Deserialize2<GameData>(XMLSerializer::ToXml(data));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, data);
    }
}

TEST(XMLSerializerShape, ReadingFailuresGiveNoneAndLogTheCause) {
    // The number cases guard against half-right results: "12a" must not pass as 12, and
    // 4294967296, which is 2 to the power 32, must not wrap round to 0. The last case is well
    // formed and has the right root, but declares itself nil, so there is no record to return.
    const struct {
        const char* xml;
        const char* logged;
    } cases[] = {
        {"", "XS - There is an error in the XML document"},
        {"<GameData><coins>1</coins>", "XS - There is an error in the XML document"},
        {"<SongProfile />", "XS - The XML document holds <SongProfile>, not <GameData>"},
        {"<GameData><coins>12a</coins></GameData>", "XS - The XML element <coins> holds \"12a\", which is not a 32-bit"},
        {"<GameData><coins>4294967296</coins></GameData>", "which is not a 32-bit integer"},
        {"<GameData><dirty>yes</dirty></GameData>", "XS - The XML element <dirty> holds \"yes\", which is not a boolean"},
        {"<GameData xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\" />",
         "XS - Cannot Deserialize"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so a line logged by an earlier one cannot satisfy this
        // check.
        engine::LogCapture log;
        EXPECT_EQ(XMLSerializer::Deserialize2<GameData>(c.xml), std::nullopt) << c.xml;
        EXPECT_TRUE(log.contains(c.logged)) << c.xml << "\n" << log.all();
    }
}

TEST_F(ProgressTest, DeserializeOfAMissingNameWarnsAndGivesNone) {
    engine::LogCapture log;
    EXPECT_EQ(XMLSerializer::Deserialize<GameData>("other.json"), std::nullopt);
    EXPECT_TRUE(log.contains("XS - Deserialize other.json"));
    EXPECT_TRUE(log.contains("Deserialize - Do not have the file: other.json"));
    // The Deserialize line is logged before the name is looked up, the Load line only once there
    // is a text to read. A missing name leaves no marker either.
    EXPECT_FALSE(log.contains("XS - Load: other.json"));
    EXPECT_FALSE(store().hasKey(XMLSerializer::ForceUseNewESKey("other.json")));

    EXPECT_TRUE(XMLSerializer::Serialize("other.json", GameData::NewSave()));
    EXPECT_EQ(XMLSerializer::Deserialize<GameData>("other.json"), GameData::NewSave());
    EXPECT_EQ(store().getInt(XMLSerializer::ForceUseNewESKey("other.json")), 1);
}

// Load reads a stored text the way Deserialize does: a missing name only warns, and the
// first load records the name's marker.
TEST_F(ProgressTest, LoadGivesTheStoredTextAndMarksTheName) {
    engine::LogCapture log;
    // A missing name gives an empty text here, where Deserialize gives no value.
    EXPECT_EQ(XMLSerializer::Load("third.json"), "");
    EXPECT_TRUE(log.contains("Deserialize - Do not have the file: third.json"));
    EXPECT_EQ(log.all().find("[error]"), std::string::npos) << log.all();

    EXPECT_TRUE(XMLSerializer::Serialize("third.json", GameData::NewSave()));
    // Saving alone does not set the marker, and the failed load above did not either. The next
    // Load finds a text and sets it to 1.
    EXPECT_FALSE(store().hasKey(XMLSerializer::ForceUseNewESKey("third.json")));
    // The text comes back decrypted and equal to what ToXml produces, not in its stored form.
    EXPECT_EQ(XMLSerializer::Load("third.json"), XMLSerializer::ToXml(GameData::NewSave()));
    EXPECT_TRUE(log.contains("XS - Load: third.json"));
    EXPECT_EQ(store().getInt(XMLSerializer::ForceUseNewESKey("third.json")), 1);
}
