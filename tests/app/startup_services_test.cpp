// The game started headless, as a player's machine starts it: the service start-up lines in
// their order, the analytics files under the data folder's analytics/, the same output on
// every run, a remote configuration served over HTTP changing the values line, and a game
// without its build settings starting only the cloud services.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/game_process.h"
#include "tests/sdk/http_fixtures.h"

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& args) { return bk_test::runGameMerged(args).out; }

// The texts of the start-up's lines, with the level and thread they were written with.
std::vector<std::string> startUpLines(const std::string& output) {
    // A line counts only if one of these stands right at the start of its text. None is the
    // beginning of another, so a line is collected at most once and the counts below stay true.
    static const char* prefixes[] = {"GameInitialManager->", "Quillon ", "Firebase ", "RemoteConfig ",
                                     "Get Remote Config ==>", "Could not resolve"};
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        // The inner find reaches the end of the level, the outer one the end of the thread name.
        // In "[warning] [main] Get" they stop at 8 and 15, so the text starts at 17. A line
        // without any "] " ends at npos and is skipped.
        const size_t text = line.find("] ", line.find("] ") + 2);
        if (text == std::string::npos) continue;
        for (const char* p : prefixes)
            if (line.compare(text + 2, std::strlen(p), p) == 0) lines.push_back(line);
    }
    return lines;
}

// Reads the bytes unchanged, final newline included. A file that cannot be opened gives an empty
// string, so callers must check for that themselves.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class StartUpRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("bk-startup-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so a folder left by an earlier run is cleared first.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The packaged assets with other build settings (none: without the file).
    fs::path assetsWith(const std::optional<nlohmann::json>& changes) {
        // BuildGame becomes a real folder so that writing settings into it leaves the source tree
        // alone; its neighbours are only linked. remove_all in TearDown deletes the links, not
        // what they point to.
        const fs::path source = fs::path(BK_SOURCE_DIR) / "assets";
        const fs::path assets = dir / "assets";
        fs::create_directories(assets / "BuildGame");
        for (const auto& e : fs::directory_iterator(source))
            if (e.path().filename() != "BuildGame") fs::create_symlink(e.path(), assets / e.path().filename());
        fs::copy_file(source / "BuildGame/Secrets.json", assets / "BuildGame/Secrets.json");
        // No value leaves BuildSetting.json out altogether, while an empty object would write the
        // packaged settings unchanged.
        if (changes) {
            nlohmann::json settings = nlohmann::json::parse(readFile(source / "BuildGame/BuildSetting.json"));
            // Each key replaces the whole top-level value or adds a new one; nested objects are
            // not merged.
            for (const auto& [k, v] : changes->items()) settings[k] = v;
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the game is started on it.
            std::ofstream(assets / "BuildGame/BuildSetting.json") << settings.dump(2);
        }
        return assets;
    }

    fs::path dir;
};

TEST_F(StartUpRun, TheStartUpLinesComeInTheirOrderAndEveryRunIsTheSame) {
    const std::string first = run("--headless --seconds 1.5 --data-dir " + (dir / "a").string());
    const std::vector<std::string> expected = {
        "[warning] [main] GameInitialManager->GameInitialManager:InitialService",
        "[warning] [main] GameInitialManager->Finish Initilal all third party services",
        "[info] [cloud-sdk] Quillon InitializeFirebase",
        "[info] [cloud-sdk] Firebase Messaging Initialized",
        "[info] [cloud-sdk] RemoteConfig Fetching data...",
        "[info] [cloud-sdk] RemoteConfig configured and ready!",
        "[warning] [main] GameInitialManager->SetDefaultValueForRemoteConfig",
        "[info] [main] Firebase RemoteConfig Fetch completed successfully!, Developer to do with Firebase Remote "
        "Config Here",
        "[info] [main] RemoteConfig Remote data loaded and ready (last fetch time 2026-01-01 00:00:00Z).",
        "[warning] [main] GameInitialManager->OnRemoteConfigFetchComplete:True",
        "[warning] [main] Get Remote Config ==>default value,1,2,not setup variable",
    };
    // Comparing whole lists catches a missing, extra or repeated line as well as a wrong order,
    // level or thread.
    EXPECT_EQ(startUpLines(first), expected) << first;

    // What the services would send, one record a line, under analytics/.
    for (const char* destination : {"attribution", "social", "cloud"}) {
        const std::string text = readFile(dir / "a" / "analytics" / (std::string(destination) + "-000001.ndjson"));
        // Must stop the test here: back() on an empty string is undefined. A missing file also
        // reads as empty and fails at this point.
        ASSERT_FALSE(text.empty()) << destination;
        EXPECT_EQ(text.back(), '\n');
    }
    const std::string second = run("--headless --seconds 1.5 --data-dir " + (dir / "b").string());
    // The two runs differ in their data folder, and its path may appear in the output. Each
    // occurrence becomes DATA; the loop ends because the replacement does not contain the path.
    auto withoutFolders = [&](std::string s, const std::string& name) {
        for (size_t at; (at = s.find((dir / name).string())) != std::string::npos;)
            s.replace(at, (dir / name).string().size(), "DATA");
        return s;
    };
    EXPECT_EQ(withoutFolders(first, "a"), withoutFolders(second, "b"));
    // A file that the second run did not write reads as empty and so differs from its counterpart.
    for (const auto& e : fs::directory_iterator(dir / "a" / "analytics"))
        EXPECT_EQ(readFile(e.path()), readFile(dir / "b" / "analytics" / e.path().filename())) << e.path();
}

TEST_F(StartUpRun, ARemoteConfigurationServedOverHttpChangesTheValuesLine) {
    bktest::HttpServer server;
    ASSERT_TRUE(server.ok());
    // These three values take the first three places of the values line, instead of "default
    // value,1,2". The fourth is not served and keeps its "not setup variable".
    server.setDocument("/kitchen.json", R"({"quillon_test_value": "served by the kitchen",
        "default_max_games_between_interstitial_ads": 3, "delay_in_seconds_between_interstitial_ads": 4.5})");
    const fs::path assets = assetsWith(nlohmann::json{{"remote_config_url", server.url("/kitchen.json")}});
    const std::string out =
        run("--headless --seconds 1.5 --assets " + assets.string() + " --data-dir " + (dir / "d").string());
    EXPECT_NE(out.find("[warning] [main] Get Remote Config ==>served by the kitchen,3,4.5,not setup variable"),
              std::string::npos)
        << out;
    // One fetch serves the whole run: no retry and no second request.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(StartUpRun, WithoutBuildSettingsOnlyTheCloudServicesStartAndTheGamePlays) {
    const fs::path assets = assetsWith(std::nullopt);
    const std::string out =
        run("--headless --seconds 4 --assets " + assets.string() + " --data-dir " + (dir / "d").string());
    EXPECT_NE(out.find("Cannot read the text asset " + (assets / "BuildGame/BuildSetting.json").string() +
                       ": No such file or directory"),
              std::string::npos)
        << out;
    const std::vector<std::string> lines = startUpLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    EXPECT_EQ(lines[0],
              "[warning] [main] GameInitialManager->Quillon Cannot Initial any Service dueto Error setting Json, please "
              "drag BuildGame/BuildSetting.json to GameInitialManager->settingJson");
    // The missing settings are reported once, not again by each service that is left out.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), lines[0]), 1);
    EXPECT_NE(out.find("Get Remote Config ==>default value,1,2,not setup variable"), std::string::npos);
    // Searches the whole output. The error line above says "Initial any Service", which does not
    // match.
    EXPECT_EQ(out.find("InitialService"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "d" / "analytics" / "attribution-000001.ndjson"));
}

}  // namespace
