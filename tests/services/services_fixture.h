// A fresh run of the services for each test: the stand-ins' fixture (own writable folder,
// headless frames with the request pump), the packaged assets, the singletons allowed to be
// made again, and the start-up objects built as the boot scene builds them, with the build
// settings a test chooses. A transcript records every log line with its frame and thread,
// so two runs can be compared line for line and frame for frame.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "services/AdvertStart.h"
#include "services/AnalyticService.h"
#include "services/AppsFlyerService.h"
#include "services/DoOnMainThread.h"
#include "services/FacebookController.h"
#include "services/FirebaseManager.h"
#include "services/GameInitialManager.h"
#include "services/UserPropertiesTracker.h"
#include "tests/sdk/analytics_fixtures.h"
#include "utils/DebugLog.h"

namespace bktest {

class Transcript {
public:
    Transcript() {
        _id = engine::Log::addListener([this](const engine::LogMessage& m) {
            std::lock_guard lock(_mutex);
            _lines.push_back({_frame, std::string(m.thread), std::string(m.text)});
        });
    }
    ~Transcript() { engine::Log::removeListener(_id); }
    void clear() {
        std::lock_guard lock(_mutex);
        _lines.clear();
        _frame = 0;
    }
    void nextFrame() {
        std::lock_guard lock(_mutex);
        ++_frame;
    }
    struct Line {
        int frame;
        std::string thread;
        std::string text;
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> lines() const {
        std::lock_guard lock(_mutex);
        return _lines;
    }
    // The texts, in order, of the lines that begin with one of the prefixes.
    std::vector<std::string> texts(const std::vector<std::string>& prefixes) const {
        std::vector<std::string> out;
        for (const Line& l : lines())
            for (const std::string& p : prefixes)
                if (l.text.rfind(p, 0) == 0) {
                    out.push_back(l.text);
                    break;
                }
        return out;
    }
    const Line* find(const std::string& fragment) const {
        std::lock_guard lock(_mutex);
        for (const Line& l : _lines)
            if (l.text.find(fragment) != std::string::npos) return &l;
        return nullptr;
    }
    int count(const std::string& fragment) const {
        int n = 0;
        for (const Line& l : lines()) n += l.text.find(fragment) != std::string::npos;
        return n;
    }

private:
    int _id;
    int _frame = 0;
    mutable std::mutex _mutex;
    std::vector<Line> _lines;
};

class ServicesTest : public StandInTest {
protected:
    void SetUp() override {
        StandInTest::SetUp();
        engine::Paths::setAssetsDir(std::filesystem::path(BK_SOURCE_DIR) / "assets");
        Development::SetActiveLog(true);
        Quillon::Utils::DoOnMainThread::ClearQueue();
        Singleton<Quillon::Utils::GameInitialManager>::ResetQuitState();
        Singleton<Quillon::Utils::FirebaseManager>::ResetQuitState();
        Singleton<Quillon::Utils::AnalyticService>::ResetQuitState();
        Singleton<Quillon::Utils::DoOnMainThread>::ResetQuitState();
        Quillon::Utils::AdvertStart::Register([this](const std::string& key, Quillon::Utils::UserPropertiesTracker* t) {
            advertStarts.push_back(key);
            developmentLogAtAdvertStart = Development::IsActiveLog();
            trackerAtAdvertStart = t;
        });
    }
    void TearDown() override {
        Quillon::Utils::AdvertStart::Register(nullptr);
        engine::World::reset();
        Quillon::Utils::DoOnMainThread::ClearQueue();
        Development::SetActiveLog(true);
        StandInTest::TearDown();
    }

    // The shipped build settings with some values replaced (a JSON object's members).
    static std::string settingsWith(const nlohmann::json& changes) {
        std::ifstream in(std::filesystem::path(BK_SOURCE_DIR) / "assets/BuildGame/BuildSetting.json");
        nlohmann::json j = nlohmann::json::parse(in);
        for (const auto& [k, v] : changes.items()) j[k] = v;
        return j.dump(2);
    }
    static std::optional<Quillon::Utils::TextAsset> asset(std::string text) {
        return Quillon::Utils::TextAsset{"BuildGame/BuildSetting.json", std::move(text)};
    }

    // The start-up objects as the boot scene makes them.
    void buildServices(std::optional<Quillon::Utils::TextAsset> settings) {
        using namespace Quillon::Utils;
        engine::ConstructionScope scope;
        engine::GameObject* start = engine::GameObject::create("GameInitialManager");
        engine::SceneManager::dontDestroyOnLoad(start);
        start->addComponent<GameInitialManager>()->settingJson = std::move(settings);
        auto* cloud = start->addComponent<FirebaseManager>();
        cloud->enableFirebaseCloudMessage = cloud->enableFirebaseRemoteConfig = cloud->enableFirebaseAnalytic = true;
        cloud->remoteConfigFetchTimeExpire = 1.0;
        engine::GameObject* analytics = engine::GameObject::create("AnalyticService");
        engine::SceneManager::dontDestroyOnLoad(analytics);
        analytics->addComponent<AnalyticService>();
        analytics->addComponent<UserPropertiesTracker>();
        analytics->addComponent<AppsFlyerService>();
        engine::GameObject* social = engine::GameObject::create("FacebookController");
        social->addComponent<FacebookController>();
    }

    // Frames of the transcript's clock.
    void run(double seconds) {
        const int n = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < n; ++i) {
            transcript.nextFrame();
            engine::Engine::runFrame(kFrame);
        }
    }

    Transcript transcript;
    std::vector<std::string> advertStarts;
    bool developmentLogAtAdvertStart = true;
    Quillon::Utils::UserPropertiesTracker* trackerAtAdvertStart = nullptr;
};

}  // namespace bktest
