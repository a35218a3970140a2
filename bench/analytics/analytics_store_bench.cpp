// The analytics store on this machine: a local ClickHouse (scripts/analytics-db, on 127.0.0.1,
// stopped when the benchmark ends) taking what one game uploads, and answering the saved
// questions over a million synthetic events:
//  - Upload: records appended by the game's store and delivered by its uplink, shaped and
//    batched as the game sends them (events_per_s);
//  - Insert: one INSERT of 1,000 shaped records over HTTP (the time is per 1,000 events);
//  - Question/<name>: each saved question (analytics/questions) over 1,000,000 synthetic
//    events of 25,000 sessions and 20,000 devices over 30 days, read with FINAL;
// each with the process's peak memory. Without Debian's clickhouse-server every benchmark is
// skipped with a message.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bench/common/peak_memory.h"
#include "bench/common/scratch_data_dir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "sdk/analytics/EventRecord.h"
#include "sdk/analytics/EventStore.h"
#include "sdk/analytics/StoreShape.h"
#include "sdk/net/Http.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Line ends at the tail are dropped because the password and port read this way are spliced into a
// URL. A file that can't be opened reads as "".
std::string readText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// One ClickHouse for the whole benchmark run.
class Store {
public:
    // The local static starts the server at the first call and stops it when the process exits
    // normally, so the benchmarks share one server. A failed start is not tried again: up() stays
    // false and later benchmarks skip with the same reason.
    static Store& get() {
        static Store store;
        return store;
    }
    bool up() const { return _up; }
    const std::string& why() const { return _why; }
    const std::string& insertUrl() const { return _insertUrl; }

    // A statement's answer (HTTP 200), or "" with the error in why.
    std::string sql(const std::string& statement, double timeout_sec = 300) {
        const sdk::net::Response r = sdk::net::post(_baseUrl, statement, {}, timeout_sec);
        if (!r.ok() || r.status != 200) {
            // A refused statement reports the start of the server's own message; a request that
            // got no answer reports the transport error.
            _why = r.ok() ? r.body.substr(0, 300) : r.error;
            return "";
        }
        // INSERT and TRUNCATE succeed with an empty body. The single space keeps "" meaning
        // failure alone, which fillMillion() and Question() test for.
        return r.body.empty() ? " " : r.body;
    }

    // The server is stopped before its folder is removed. The error_code overload keeps a failed
    // removal from throwing out of the destructor.
    ~Store() {
        if (_up) std::system(("\"" + _script + "\" stop " + _dir.string() + " >/dev/null 2>&1").c_str());
        std::error_code ec;
        if (!_dir.empty()) fs::remove_all(_dir, ec);
    }

private:
    Store() {
        // Returning here leaves _dir empty, so the destructor has nothing to stop or remove.
        if (::access("/usr/sbin/clickhouse-server", X_OK) != 0) {
            _why = "ClickHouse is not installed (clickhouse-server; scripts/install-deps installs it)";
            return;
        }
        _script = std::string(BK_SOURCE_DIR) + "/scripts/analytics-db";
        // The process id keeps the folders of benchmarks running at the same time apart.
        _dir = fs::temp_directory_path() / ("bk-bench-clickhouse-" + std::to_string(::getpid()));
        if (std::system(("\"" + _script + "\" start " + _dir.string() + " --for 1800 >/dev/null 2>&1").c_str()) != 0) {
            _why = "ClickHouse did not start (see " + _dir.string() + "/log)";
            return;
        }
        const std::string base = "http://default:" + readText(_dir / "password") + "@127.0.0.1:" + readText(_dir / "http_port") + "/";
        _baseUrl = base;
        // The INSERT statement travels in the query string, so a post's body holds nothing but
        // rows, one JSON object per line. The setting at the end makes ClickHouse ignore fields
        // that have no column in the table.
        _insertUrl = base + "?query=INSERT%20INTO%20beat_kitchen.events%20FORMAT%20JSONEachRow&input_format_skip_unknown_fields=1";
        _up = true;
    }

    bool _up = false;
    // _why keeps the latest failure's text; a later success does not clear it.
    std::string _why, _script, _baseUrl, _insertUrl;
    fs::path _dir;
};

// A macro, because its return must leave the benchmark itself; it also declares the local `store`
// that the rest of the body uses.
#define NEED_STORE(state)                                   \
    Store& store = Store::get();                            \
    if (!store.up()) {                                      \
        state.SkipWithError(store.why().c_str());           \
        return;                                             \
    }

// A record as the game writes one for the cloud: an advert event with its two parameters.
std::string advertRecord(sdk::analytics::EventStore& events, int i) {
    const sdk::analytics::Params p{{"reward", std::string("Ruby")}, {"ClickType", std::string(i % 2 ? "RewardAds" : "Intertitial")}};
    return sdk::analytics::formatRecord(events, sdk::analytics::Destination::Cloud, "event", "videoads_show", &p);
}

void Upload(benchmark::State& state) {
    NEED_STORE(state);
    engine::Log::setEchoToStderr(false);
    engine::Engine::setHeadless(true);
    const int count = static_cast<int>(state.range(0));
    double events_per_s = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new folder and store for each iteration, so no records carry over from the one before.
        bench::ScratchDataDir data;
        engine::SettingsStore::resetShared();
        sdk::analytics::EventStore events;
        sdk::analytics::StoreSettings settings;
        settings.folder = data.path() / "analytics";
        settings.collectorUrl = store.insertUrl();
        events.configure(settings);
        // The records are formatted while the timer is paused, so the measured part is append and
        // delivery alone.
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) lines.push_back(advertRecord(events, i));
        state.ResumeTiming();
        const auto start = Clock::now();
        for (std::string& line : lines) events.append(sdk::analytics::Destination::Cloud, std::move(line));
        // The clock runs until delivery is confirmed, not just until the last append. After
        // SkipWithError the loop must be left explicitly, hence the return.
        if (!events.waitDelivered(120)) {
            state.SkipWithError("the store did not take every record within 2 minutes");
            return;
        }
        // Each iteration overwrites this, so the counter shows the last one: 20,000 records in 4 s
        // would give 5,000.
        events_per_s = count / std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        events.close();
        engine::SettingsStore::resetShared();
        state.ResumeTiming();
    }
    state.counters["events_per_s"] = events_per_s;
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
// Real time, because much of the work happens in the server's process and would not show in this
// one's CPU time.
BENCHMARK(Upload)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void Insert(benchmark::State& state) {
    NEED_STORE(state);
    engine::Engine::setHeadless(true);
    bench::ScratchDataDir data;
    engine::SettingsStore::resetShared();
    sdk::analytics::EventStore events;
    std::string body;
    // The body is built once, before timing starts, so each iteration posts the same 1,000
    // records.
    for (int i = 0; i < 1000; ++i) {
        body += *sdk::analytics::shapeForStore(advertRecord(events, i));
        body += '\n';
    }
    events.close();
    for (auto _ : state) {
        const sdk::net::Response r = sdk::net::post(store.insertUrl(), body, {}, 60);
        if (!r.ok() || r.status != 200) {
            state.SkipWithError("the store refused the insert");
            return;
        }
    }
    state.counters["bytes_per_event"] = static_cast<double>(body.size()) / 1000.0;
    state.counters["peak_MB"] = bench::peakMemory_MB();
    engine::SettingsStore::resetShared();
}
BENCHMARK(Insert)->Unit(benchmark::kMillisecond)->UseRealTime();

// A million synthetic events, made in the store itself: sessions of 40 records 2 to 42 s
// apart, songs, adverts and unlocks in a fixed mix.
bool fillMillion(Store& store) {
    // Set only when the fill succeeds: the questions share one fill, and a failed one is tried
    // again by the next question.
    static bool filled = false;
    if (filled) return true;
    // Clears rows left by Upload and Insert, so that the questions start from the synthetic events
    // alone.
    store.sql("TRUNCATE TABLE beat_kitchen.events");
    // Everything derives from the row number. Row 83 is in session 83 / 40 = 2, on device-2, as
    // its fourth record (83 % 40 = 3), with song_3 and name 1 + 83 % 12 = 12, the last in the
    // list, as arrayElement counts from 1. Sessions 0 and 20000 share device-0. "how" uses number
    // / 12 because number % 3 would be the same for every song_unlock row, giving them all one
    // value.
    const std::string fill = R"(
INSERT INTO beat_kitchen.events (event_id, time_ms, session_id, device_id, destination, kind, name,
                                 param_keys, param_types, param_values)
SELECT
    concat('synthetic-', toString(number)),
    1767225600000 + (intDiv(number, 40) % 30) * 86400000 + (intHash32(intDiv(number, 40)) % 80000000) + (number % 40) * (2000 + intHash32(intDiv(number, 40)) % 40000),
    concat('session-', toString(intDiv(number, 40))),
    concat('device-', toString(intDiv(number, 40) % 20000)),
    'cloud', 'event',
    arrayElement(['song_start', 'song_end', 'song_result', 'song_fail', 'song_unlock', 'fullads_enter', 'fullads_show',
                  'fullads_fail_load', 'videoads_enter', 'videoads_show', 'videoads_finish', 'fullads_request_finish'],
                 1 + number % 12),
    ['song', 'difficulty', 'continue', 'how', 'reward'],
    ['string', 'string', 'bool', 'string', 'string'],
    [concat('song_', toString(number % 20)), if(number % 3 = 0, 'Easy', 'Normal'), if(number % 7 = 0, 'True', 'False'),
     if(intDiv(number, 12) % 3 = 0, 'roulette', if(intDiv(number, 12) % 3 = 1, 'video', 'suggestion')), 'Ruby']
FROM system.numbers LIMIT 1000000)";
    filled = !store.sql(fill).empty();
    return filled;
}

void Question(benchmark::State& state, const std::string& name) {
    NEED_STORE(state);
    if (!fillMillion(store)) {
        state.SkipWithError(("the synthetic events could not be made: " + store.why()).c_str());
        return;
    }
    std::string query;
    {
        std::ifstream in(fs::path(BK_SOURCE_DIR) / "analytics/questions" / (name + ".sql"));
        // Cuts each line at its first "--", even inside a quoted string, so a question must not
        // contain one there. FORMAT is appended below, so the file must hold a single query
        // without a closing semicolon or its own FORMAT.
        for (std::string line; std::getline(in, line);) query += line.substr(0, line.find("--")) + "\n";
    }
    size_t rows = 0;
    for (auto _ : state) {
        const std::string answer = store.sql(query + " FORMAT TabSeparated");
        if (answer.empty()) {
            state.SkipWithError(("the question failed: " + store.why()).c_str());
            return;
        }
        // TabSeparated ends each row with a newline and escapes those inside values, so newlines
        // count rows. A question that finds nothing answers " " and counts 0.
        rows = static_cast<size_t>(std::count(answer.begin(), answer.end(), '\n'));
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["peak_MB"] = bench::peakMemory_MB();
}

// The constant exists to run this lambda during static initialisation, before main runs the
// benchmarks. Standing below Upload and Insert, it registers the questions after them, so in the
// default order their rows are written before fillMillion() truncates the table.
const int kQuestions = [] {
    for (const char* q : {"players_sessions_per_day", "songs", "adverts", "unlocks", "funnel", "session_length"})
        benchmark::RegisterBenchmark((std::string("Question/") + q).c_str(),
                                     [name = std::string(q)](benchmark::State& s) { Question(s, name); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
