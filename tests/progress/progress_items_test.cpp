// Owned items: unlocking with and without setUsing, the single save per change, the event,
// lookups of unknown ids and types, loading the profiles (shipped ones and broken ones), and
// the single instance.
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/platform/Secrets.h"
#include "progress/ItemController.h"
#include "tests/progress/progress_fixture.h"

namespace fs = std::filesystem;

namespace {

// The return value is taken before the scope closes, but the caller gets it afterwards, so by then
// awake has run. Tests can therefore query the profiles and Instance() at once, with no frame step
// in between.
ItemController* makeController(const std::string& profilesPath = "Resources/itemProfiles/") {
    engine::ConstructionScope scope;  // awake runs when the scope closes, after the path is set
    auto* controller = engine::GameObject::create("ItemController")->addComponent<ItemController>();
    controller->profilesPath = profilesPath;
    return controller;
}

// Keeps the order of the input, so comparing the result also checks the order in which the
// controller hands out its profiles.
std::vector<std::string> idsOf(const std::vector<const ItemProfile*>& profiles) {
    std::vector<std::string> ids;
    for (const ItemProfile* p : profiles) ids.push_back(p->ID);
    return ids;
}

}  // namespace

TEST_F(ProgressTest, ShippedProfilesAreOnePerSong) {
    ItemController* items = makeController();
    ASSERT_EQ(ItemController::Instance(), items);
    EXPECT_EQ(items->getTypeCount("song"), 8);
    EXPECT_EQ(idsOf(items->getCategorizedItemProfiles("song")),
              (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}));
    // Nothing was selected in this test: the fixture starts from a new save, whose selectedItem is
    // "0", and that id has a shipped profile.
    ASSERT_NE(items->getUsingItemProfile(), nullptr);
    EXPECT_EQ(items->getUsingItemProfile()->ID, "0");
    EXPECT_EQ(items->getItemProfile("5")->typeID, "song");
}

TEST_F(ProgressTest, UnlockItem) {
    struct Case {
        bool setUsing;
        const char* selectedAfter;
        // Used as the length of the expected event list: 1 gives {"5"} and 0 gives an empty list.
        int events;
    };
    for (const Case c : {Case{true, "5", 1}, Case{false, "0", 0}}) {
        SCOPED_TRACE(c.setUsing);
        // The rounds share the stored save. Without a fresh one, the second round would find "5"
        // already owned and take the path that only logs.
        GameSave::DeleteSave();
        ItemController* items = makeController();
        std::vector<std::string> raised;
        // Declared after raised, so it is destroyed before the vector that its handler captures by
        // reference.
        engine::Subscription sub = ItemController::OnSetUsingItem.subscribe([&](const std::string& id) { raised.push_back(id); });

        // Only the difference matters, since DeleteSave and earlier work may have saved too. With
        // setUsing true both the item list and the selection change, yet the difference must still
        // be 1.
        const int savesBefore = GameSave::SaveCount();
        items->unlockItem("5", c.setUsing);
        EXPECT_EQ(GameSave::SaveCount() - savesBefore, 1);
        EXPECT_TRUE(items->isItemOwned("5"));
        EXPECT_EQ(GameSave::CurrentGameData().items, (std::vector<std::string>{"0", "5"}));
        EXPECT_EQ(items->getUsingItemID(), c.selectedAfter);
        EXPECT_EQ(raised, std::vector<std::string>(c.events, "5"));

        // What was saved is what a restart reads.
        const GameSave::GameData& again = restart();
        EXPECT_EQ(again.items, (std::vector<std::string>{"0", "5"}));
        EXPECT_EQ(again.selectedItem, c.selectedAfter);
        // A new save starts with dirty false, so true here shows that the unlock saved through the
        // path that marks the record.
        EXPECT_TRUE(again.dirty);

        // Unlocking it again only logs.
        engine::LogCapture log;
        const int savesNow = GameSave::SaveCount();
        items->unlockItem("5");
        EXPECT_TRUE(log.contains("Item already owned: 5"));
        EXPECT_EQ(GameSave::SaveCount(), savesNow);
        EXPECT_EQ(GameSave::CurrentGameData().items.size(), 2u);
        // Clears this round's controller. If it were still the instance, the one made in the next
        // round would destroy itself as a second controller.
        engine::World::reset();
    }
}

TEST_F(ProgressTest, UnknownIdsAndTypes) {
    ItemController* items = makeController();
    engine::LogCapture log;
    EXPECT_EQ(items->getItemProfile("99"), nullptr);
    EXPECT_EQ(log.count("No key found: 99"), 1);

    items->setUsingItem("99");  // an id without a profile can still be in use
    EXPECT_EQ(items->getUsingItemProfile(), nullptr);
    // The log is not cleared between the lookups, so the count adds up: one line from
    // getItemProfile and one from getUsingItemProfile. setUsingItem itself logs no such line.
    EXPECT_EQ(log.count("No key found: 99"), 2);

    EXPECT_EQ(items->getTypeCount("skin"), 0);
    EXPECT_TRUE(items->getCategorizedItemProfiles("skin").empty());
    // One line from each of the two queries. Both still give a usable answer, 0 and an empty list.
    EXPECT_EQ(log.count("ItemController - no item profiles of type \"skin\""), 2);
}

TEST_F(ProgressTest, BrokenProfilesAreSkippedAndTheRestLoads) {
    // A packaged resources folder of this test's own, beside a copy of the build secrets.
    bktest::TempDir assets;
    // Kept so that the assets folder, a process-wide setting, can be put back after the load.
    const fs::path original = engine::Paths::assetsDir();
    fs::create_directories(assets / "BuildGame");
    fs::copy_file(original / "BuildGame/Secrets.json", assets / "BuildGame/Secrets.json");
    const fs::path folder = assets / "Resources/testItems";
    fs::create_directories(folder);
    // Each of these streams is a temporary that closes at the end of its statement, so all seven
    // files are complete before the controller reads them.
    std::ofstream(folder / "a.json") << R"({"typeID": "song", "ID": "1"})";
    std::ofstream(folder / "b.json") << R"({"typeID": "skin", "ID": "s1"})";
    std::ofstream(folder / "c.json") << R"({"typeID": "song", "ID": "1"})";   // duplicate id
    std::ofstream(folder / "d.json") << R"({"typeID": "song"})";              // no ID
    std::ofstream(folder / "e.json") << R"({"typeID": "song", "ID": 2})";     // ID not a text
    std::ofstream(folder / "f.json") << R"({"typeID": "song", )";             // not JSON
    std::ofstream(folder / "g.json") << R"({"typeID": "song", "ID": "0"})";
    engine::Paths::setAssetsDir(assets.path());
    engine::Secrets::reload();

    engine::LogCapture log;
    ItemController* items = makeController("Resources/testItems/");
    // The profiles were read inside makeController, so the real folder can return at once. Doing
    // it ahead of the checks means that a failing one cannot leave later tests on the temporary
    // folder.
    engine::Paths::setAssetsDir(original);
    engine::Secrets::reload();

    // The order follows the file names, a.json and then g.json, not the ids. The id "1" appears
    // once because c.json repeats it and is dropped.
    EXPECT_EQ(idsOf(items->getCategorizedItemProfiles("song")), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(items->getTypeCount("song"), 2);
    EXPECT_EQ(items->getTypeCount("skin"), 1);
    EXPECT_TRUE(log.contains("ItemController - duplicate item id \"1\" in " + (folder / "c.json").string()));
    EXPECT_TRUE(log.contains("ItemController - " + (folder / "d.json").string() + " is not an item profile"));
    EXPECT_TRUE(log.contains("ItemController - " + (folder / "e.json").string() + " is not an item profile"));
    EXPECT_TRUE(log.contains("Cannot parse JSON in " + (folder / "f.json").string()));
}

TEST_F(ProgressTest, ASecondControllerDestroysItself) {
    ItemController* first = makeController();
    engine::LogCapture log;
    ItemController* second = makeController();
    EXPECT_TRUE(log.contains("More than 1 ItemController. Destroy."));
    // Destruction is only flagged here; the object stays readable until endOfFrame, so second must
    // not be used after that call.
    EXPECT_TRUE(second->gameObject().isDestroyed());
    EXPECT_EQ(ItemController::Instance(), first);
    engine::World::get().endOfFrame();
    // The second controller is gone by now, and its clean-up must not have cleared an instance
    // that belongs to the first.
    EXPECT_EQ(ItemController::Instance(), first);

    engine::GameObject::destroy(&first->gameObject());
    engine::World::get().endOfFrame();
    EXPECT_EQ(ItemController::Instance(), nullptr);
}

TEST_F(ProgressTest, TheNextScenesControllerTakesOverFromOneBeingDestroyed) {
    ItemController* old = makeController();
    engine::GameObject::destroy(&old->gameObject());  // its scene is going away this frame
    engine::LogCapture log;
    ItemController* next = makeController();
    EXPECT_FALSE(log.contains("More than 1 ItemController"));
    // Both controllers exist at this point. One flagged for destruction no longer counts as the
    // holder, so the new one takes its place instead of destroying itself.
    EXPECT_EQ(ItemController::Instance(), next);
    engine::World::get().endOfFrame();
    // The old controller is removed after the new one took over, so it may clear the instance only
    // if it still holds it.
    EXPECT_EQ(ItemController::Instance(), next);
    EXPECT_EQ(next->getTypeCount("song"), 8);
}
