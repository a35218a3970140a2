// The game's collector upload into a real ClickHouse: each test starts its own server with
// scripts/analytics-db (on 127.0.0.1, a free port, a folder of its own, stopping by itself
// within minutes even if the test dies) and plays headless sessions whose build settings send
// the records there. Without Debian's clickhouse-server the tests are skipped, saying so.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/game_process.h"

namespace bk_test {

namespace fs = std::filesystem;

// A shell command's standard output (its standard error merged when asked) and exit status.
inline GameRun shell(const std::string& command) {
    GameRun r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Every record a data folder holds, from every destination.
inline std::vector<nlohmann::json> recordsOnDisk(const fs::path& data) {
    std::vector<nlohmann::json> records;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data / "analytics", ec))
        if (e.path().extension() == ".ndjson") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::ifstream in(f);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) records.push_back(nlohmann::json::parse(line));
    }
    return records;
}

class ClickHouseStore : public ::testing::Test {
protected:
    void SetUp() override {
        const char* server = std::getenv("BK_CLICKHOUSE_SERVER");
        const std::string bin = server ? server : "/usr/sbin/clickhouse-server";
        if (::access(bin.c_str(), X_OK) != 0 || shell("command -v curl >/dev/null").status != 0)
            GTEST_SKIP() << "ClickHouse is not installed here (" << bin
                         << " and curl; scripts/install-deps installs them)";
        dir = fs::temp_directory_path() / ("bk-clickhouse-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const GameRun started = db("start " + (dir / "db").string() + " --for 240");
        ASSERT_EQ(started.status, 0) << started.out;
        up = true;
        assets = assetsSendingTo(db("url " + (dir / "db").string()).out);
    }
    void TearDown() override {
        if (up) db("stop " + (dir / "db").string());
        if (!dir.empty()) fs::remove_all(dir);
    }

    static GameRun db(const std::string& args) {
        return shell(std::string(BK_SOURCE_DIR) + "/scripts/analytics-db " + args + " 2>&1");
    }
    void stopServer() { ASSERT_EQ(db("stop " + (dir / "db").string()).status, 0); }
    void startServer() { ASSERT_EQ(db("start " + (dir / "db").string() + " --for 240").status, 0); }

    // Runs a statement; its answer.
    std::string exec(const std::string& statement) {
        const std::string file = (dir / "query.sql").string();
        std::ofstream(file) << statement;
        const GameRun r = db("sql " + (dir / "db").string() + " \"$(cat " + file + ")\"");
        EXPECT_EQ(r.status, 0) << statement << "\n" << r.out;
        return r.out;
    }
    // The rows of a query, each a JSON object.
    std::vector<nlohmann::json> rows(const std::string& query) { return parseRows(exec(query + " FORMAT JSONEachRow")); }
    // The answer of a saved question.
    std::vector<nlohmann::json> question(const std::string& name) {
        const GameRun r = db("query " + (dir / "db").string() + " " + name + " JSONEachRow");
        EXPECT_EQ(r.status, 0) << name << "\n" << r.out;
        return parseRows(r.out);
    }
    static std::vector<nlohmann::json> parseRows(const std::string& text) {
        std::vector<nlohmann::json> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.push_back(nlohmann::json::parse(line, nullptr, false));
        return out;
    }
    uint64_t count(const std::string& query) {
        const auto r = rows(query);
        return r.empty() ? 0 : std::stoull(r[0].begin()->get<std::string>());
    }

    // A headless session of one player (its data folder under the test's folder).
    ReportedRun play(const std::string& player, const std::string& args) {
        const fs::path data = dir / player;
        const fs::path report = dir / (player + "-report.json");
        ReportedRun r = runGameWithReport("--headless --assets " + assets.string() + " --data-dir " + data.string() +
                                              " --device-id " + player + " " + args,
                                          report);
        EXPECT_EQ(r.status, 0) << args << "\n" << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
        return r;
    }

    // The records of these players' folders that the store does not hold exactly once (read
    // with deduplication), or holds with other parameters: empty when all arrived.
    std::vector<std::string> notArrivedOnce(const std::vector<std::string>& players) {
        std::map<std::string, nlohmann::json> onDisk;
        for (const std::string& p : players)
            for (nlohmann::json& r : recordsOnDisk(dir / p)) {
                const std::string id = r["event_id"];
                onDisk[id] = std::move(r);
            }
        std::map<std::string, int> seen;
        std::vector<std::string> faults;
        for (const nlohmann::json& row :
             rows("SELECT event_id, name, device_id, session_id, param_keys, param_values FROM beat_kitchen.events FINAL")) {
            if (!row.is_object() || !row.contains("event_id")) {
                faults.push_back("the store answered " + row.dump());
                continue;
            }
            const std::string id = row["event_id"];
            if (++seen[id] > 1) faults.push_back(id + " more than once");
            const auto it = onDisk.find(id);
            if (it == onDisk.end()) {
                faults.push_back(id + " is not on disk");
                continue;
            }
            const nlohmann::json& record = it->second;
            nlohmann::json keys = nlohmann::json::array(), values = nlohmann::json::array();
            for (const auto& p : record["params"]) {
                keys.push_back(p["key"]);
                for (const auto& [field, value] : p.items()) {
                    if (field == "key") continue;
                    values.push_back(field == "null_value" ? "" : value.is_string() ? value.get<std::string>() : value.dump());
                }
            }
            if (row["name"] != record["name"] || row["device_id"] != record["device_id"] ||
                row["session_id"] != record["session_id"] || row["param_keys"] != keys || row["param_values"] != values)
                faults.push_back(id + " arrived as " + row.dump() + ", written as " + record.dump());
        }
        for (const auto& [id, record] : onDisk)
            if (!seen.count(id)) faults.push_back(id + " (" + record["name"].get<std::string>() + ") did not arrive");
        return faults;
    }

    fs::path dir, assets;
    bool up = false;

private:
    // The packaged assets with the collector URL in the build settings.
    fs::path assetsSendingTo(std::string url) {
        while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
        const fs::path source = fs::path(BK_SOURCE_DIR) / "assets";
        const fs::path copy = dir / "assets";
        fs::create_directories(copy / "BuildGame");
        for (const auto& e : fs::directory_iterator(source))
            if (e.path().filename() != "BuildGame") fs::create_symlink(e.path(), copy / e.path().filename());
        for (const auto& e : fs::directory_iterator(source / "BuildGame"))
            fs::copy_file(e.path(), copy / "BuildGame" / e.path().filename());
        nlohmann::json settings = nlohmann::json::parse(readText(source / "BuildGame/BuildSetting.json"));
        settings["analytics_collector_url"] = url;
        std::ofstream(copy / "BuildGame/BuildSetting.json") << settings.dump(2);
        return copy;
    }
};

}  // namespace bk_test
