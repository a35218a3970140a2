// What the stand-ins' tests share: a fresh writable folder with its own settings store and
// analytics folder, a headless frame loop with the request pump, the stand-ins reset, and
// the records of a destination read back from its files (every line must parse).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SystemClock.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "engine/store/SettingsStore.h"
#include "sdk/analytics/EventStore.h"
#include "sdk/attribution/Attribution.h"
#include "sdk/cloud/CloudApp.h"
#include "sdk/social/Social.h"
#include "tests/engine/store_fixtures.h"

namespace bktest {

// The analytics files of a destination, oldest first.
inline std::vector<std::filesystem::path> recordFiles(const std::filesystem::path& folder, const std::string& name) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind(name + "-", 0) == 0 && e.path().extension() == ".ndjson")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Every record of a destination, in order. A line that is not a JSON object fails the test.
inline std::vector<nlohmann::json> readRecords(const std::filesystem::path& folder, const std::string& name) {
    std::vector<nlohmann::json> records;
    for (const auto& file : recordFiles(folder, name)) {
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(text.empty() || text.back() == '\n') << file << " ends in a half line";
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            const nlohmann::json j = nlohmann::json::parse(text.substr(start, end - start), nullptr, false);
            EXPECT_TRUE(j.is_object()) << file << ": " << text.substr(start, end - start);
            records.push_back(j);
        }
    }
    return records;
}

class StandInTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        engine::Log::setEchoToStderr(getenv("BK_TEST_LOG") != nullptr);
        engine::Paths::setDataDir(dir.path());
        engine::SettingsStore::resetShared();
        engine::World::reset();
        engine::Time::reset();
        engine::SystemClock::resetHeadlessIds();
        engine::Engine::setHeadless(true);
        pump = engine::Engine::addHook(engine::FramePhase::Input, [] { engine::Requests::pumpMainThread(); });
        sdk::cloud::sdkThread().stop();
        sdk::cloud::App::resetForTests();
        sdk::attribution::Attribution::resetForTests();
        sdk::social::Social::resetForTests();
        store().configure(storeSettings());
    }
    void TearDown() override {
        store().configure({});
        sdk::cloud::sdkThread().stop();
        sdk::cloud::App::resetForTests();
        engine::Requests::shutdown();
        engine::Engine::removeHook(pump);
        engine::Engine::setHeadless(false);
        engine::World::reset();
        engine::Time::reset();
        engine::SettingsStore::resetShared();
        engine::Log::setEchoToStderr(true);
    }

    virtual sdk::analytics::StoreSettings storeSettings() {
        sdk::analytics::StoreSettings s;
        s.folder = analyticsFolder();
        return s;
    }
    static sdk::analytics::EventStore& store() { return sdk::analytics::EventStore::shared(); }
    std::filesystem::path analyticsFolder() const { return dir.path() / "analytics"; }
    std::vector<nlohmann::json> records(const std::string& destination) {
        store().flush();
        return readRecords(analyticsFolder(), destination);
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::runFrame(kFrame);
    }
    // Frames until done() holds, at most `limit` of them; returns whether it held.
    template <class Pred>
    static bool framesUntil(Pred done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i) engine::Engine::runFrame(kFrame);
        return done();
    }

    TempDir dir;
    int pump = 0;
};

}  // namespace bktest
