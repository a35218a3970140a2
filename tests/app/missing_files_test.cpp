// The game executable with a packaged file missing or damaged: each message names the real
// file and the real cause, the run goes on (or ends, when the song it was told to play
// cannot be loaded) and its --report is written however the run ends. A missing save
// password is reported as such and leaves no backup copies behind, start after start.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/game_process.h"
#include "tests/engine/store_keys.h"

namespace fs = std::filesystem;
using bk_test::ReportedRun;
using bk_test::runGameWithReport;

namespace {

// The packaged assets as links into the source tree, with the folders a case changes made
// of links to each of their files, so one file can go missing or be replaced.
class AssetsCopy {
public:
    // The folders whose files a case changes become real directories holding one link per file,
    // and everything else is linked whole. Building a copy is therefore cheap, and the game still
    // sees a complete assets folder.
    explicit AssetsCopy(const fs::path& root) : _root(root) {
        const fs::path source = fs::path(BK_SOURCE_DIR) / "assets";
        for (const auto& entry : fs::directory_iterator(source)) {
            const std::string name = entry.path().filename().string();
            // A file may be removed or replaced only inside these three folders. In a folder
            // linked whole, the path would lead through the link and change the source tree
            // itself, so a case that damages another folder needs its name added here.
            if (name == "songs" || name == "sounds" || name == "BuildGame") {
                fs::create_directories(root / name);
                for (const auto& file : fs::directory_iterator(entry.path()))
                    fs::create_symlink(file.path(), root / name / file.path().filename());
            } else {
                fs::create_symlink(entry.path(), root / name);
            }
        }
    }
    const fs::path& path() const { return _root; }
    fs::path operator/(const std::string& name) const { return _root / name; }
    // Deletes the link, not the file it points to.
    void remove(const std::string& name) { fs::remove(_root / name); }
    void replace(const std::string& name, const std::string& bytes) {
        // The link has to go before the write: opening it for output would follow it and overwrite
        // the packaged file in the source tree.
        fs::remove(_root / name);
        std::ofstream(_root / name, std::ios::binary) << bytes;
    }

private:
    fs::path _root;
};

class MissingFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests running at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("bk-missing-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have ended before its TearDown and left files
        // here.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // remove_all deletes symbolic links without following them, so the packaged assets behind an
    // AssetsCopy stay.
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Matches the fragment anywhere in the output, so a log prefix before it does not matter.
bool hasLine(const std::string& output, const std::string& fragment) { return output.find(fragment) != std::string::npos; }


}  // namespace

TEST_F(MissingFiles, EachMessageNamesTheFileAndTheCause) {
    struct Case {
        const char* name;
        std::function<void(AssetsCopy&)> damage;
        std::vector<std::string> lines;  // in the output, {assets} standing for the folder
        const char* loadError;           // in the report, or "" for a song that plays
    };
    const std::vector<Case> cases = {
        {"MissingChart", [](AssetsCopy& a) { a.remove("songs/ode_to_joy.bin"); },
         {"The song's chart cannot be loaded: Cannot read {assets}/songs/ode_to_joy.bin: No such file or directory",
          "Error:MIDI file is empty"},
         "{assets}/songs/ode_to_joy.bin: No such file or directory"},
        {"MissingMusic", [](AssetsCopy& a) { a.remove("songs/ode_to_joy.mp3"); },
         {"NativeAudio: ode_to_joy.mp3 could not be loaded: {assets}/songs/ode_to_joy.mp3: No such file or directory"},
         "{assets}/songs/ode_to_joy.mp3: No such file or directory"},
        {"MissingSound", [](AssetsCopy& a) { a.remove("sounds/hit.wav"); },
         {"Sound effect missing: {assets}/sounds/hit.wav: No such file or directory"}, ""},
        {"DamagedSound", [](AssetsCopy& a) { a.replace("sounds/miss.wav", "RIFF....not a wave at all"); },
         {"Sound effect left out: {assets}/sounds/miss.wav: not a readable WAV"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own assets, save data and report below its name, so no case starts
        // from the progress of another.
        AssetsCopy assets(dir / c.name);
        c.damage(assets);
        // Puts this case's folder in place of each {assets}: in MissingSound,
        // "{assets}/sounds/hit.wav" becomes the path of hit.wav under dir/MissingSound. The search
        // starts over after every replacement, so the loop ends only because the folder's path
        // does not itself contain the key.
        auto expand = [&](std::string text) {
            const std::string key = "{assets}";
            for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, key.size(), assets.path().string());
            return text;
        };
        const ReportedRun r = runGameWithReport("--headless --song 0 --autoplay --assets " + assets.path().string() +
                                                    " --data-dir " + (dir / c.name / "data").string(),
                                                dir / c.name / "report.json");
        EXPECT_EQ(r.status, 0) << r.output;
        for (const std::string& line : c.lines) EXPECT_TRUE(hasLine(r.output, expand(line))) << expand(line) << "\n" << r.output;
        // No case damages an MP3, so a missing one must not be reported as a damaged one.
        EXPECT_FALSE(hasLine(r.output, "not a readable MP3")) << r.output;
        // Stops here when there is no report, because the lookups below need a JSON object.
        ASSERT_TRUE(r.report.is_object()) << "the report is written when the song cannot be loaded too\n" << r.output;
        if (*c.loadError) {
            EXPECT_EQ(r.report["state"], "Menu");
            EXPECT_NE(r.report.value("loadError", "").find(expand(c.loadError)), std::string::npos) << r.report.dump();
            // The specific cause has to be printed before the general notice that the song could
            // not be loaded.
            EXPECT_LT(r.output.find(expand(c.lines.front())), r.output.find("This song could not be loaded"));
        } else {
            EXPECT_EQ(r.report["state"], "Finish") << "the song plays without the sound";
        }
    }
}

TEST_F(MissingFiles, AMissingSavePasswordIsNamedAndMakesNoBackups) {
    AssetsCopy assets(dir / "assets");
    const fs::path data = dir / "data";
    const std::string args = "--headless --song 0 --autoplay --assets " + assets.path().string() + " --data-dir " +
                             data.string();
    // A run with all secrets in place makes the save that the later runs must leave alone, and its
    // coins are the measure for the last check.
    const ReportedRun first = runGameWithReport(args, dir / "first.json");
    ASSERT_EQ(first.status, 0) << first.output;
    const int coins = first.report["coins"];

    {
        // Only save_password is taken out; the other secrets are written back, so nothing else can
        // cause the messages checked below.
        std::ifstream in(assets / "BuildGame/Secrets.json");
        auto secrets = nlohmann::json::parse(in);
        secrets.erase("save_password");
        assets.replace("BuildGame/Secrets.json", secrets.dump());
    }
    // Two starts, so that a copy made at each start, or harm done by the first to the second,
    // would show.
    for (int start = 0; start < 2; ++start) {
        const ReportedRun r = runGameWithReport(args, dir / "without.json");
        EXPECT_EQ(r.status, 0) << r.output;
        const std::string secrets = (assets / "BuildGame/Secrets.json").string();
        EXPECT_TRUE(hasLine(r.output, "Build secret missing: save_password is not in " + secrets)) << r.output;
        EXPECT_TRUE(hasLine(r.output, "GD: progress cannot be loaded or saved: the build secret save_password is "
                                      "missing from " + secrets))
            << r.output;
        // The save itself is intact, so the missing password must not be reported as an unreadable
        // file.
        EXPECT_FALSE(hasLine(r.output, "cannot be read")) << r.output;
        EXPECT_EQ(r.report["saved"], false);
        EXPECT_NE(r.report.value("saveProblem", "").find("save_password"), std::string::npos);
    }
    // Shows that the database can be read, so that the count of zero below means no copies rather
    // than a failed lookup.
    ASSERT_FALSE(bktest::settingsKeysOnDisk(data / "settings.db").empty()) << "the database reads";
    EXPECT_EQ(bktest::unreadableSaveCopiesOnDisk(data / "settings.db"), 0);

    // The original text comes from the source tree, which the earlier replace left untouched
    // because it removed the link first.
    assets.replace("BuildGame/Secrets.json", [] {
        std::ifstream in(fs::path(BK_SOURCE_DIR) / "assets/BuildGame/Secrets.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    const ReportedRun back = runGameWithReport(args, dir / "back.json");
    // The same autoplay run earns the same coins again on top of the loaded save: if the first run
    // ended with 50, this one must end with 100. A save lost or overwritten by the two starts
    // without the password would give another total.
    EXPECT_EQ(back.report["coins"], 2 * coins) << "the save made before was left as it was";
    EXPECT_EQ(back.report["saved"], true);
}

TEST_F(MissingFiles, TheReportIsWrittenWhenTheRunEndsBeforeAnyStage) {
    // Without --song no stage is started, and the run ends when its two seconds are up.
    const ReportedRun r =
        runGameWithReport("--headless --seconds 2 --data-dir " + (dir / "data").string(), dir / "report.json");
    EXPECT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(r.report.is_object()) << r.output;
    EXPECT_EQ(r.report["state"], "AppStart");
    EXPECT_EQ(r.report["saved"], true);
}
