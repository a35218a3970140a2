// Requests: bytes from paths, file:// URLs and http:// (against a loopback server made
// here), errors that name what failed, completion only inside the main-thread pump,
// dispose, and tasks posted from other threads.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/Requests.h"
#include "tests/engine/store_fixtures.h"
#include "tests/utils/download_fixture.h"

namespace fs = std::filesystem;
using engine::Request;
using engine::Requests;

namespace {

// The low byte of i * 131 repeats every 256 bytes, so the XOR with i >> 8 makes neighbouring
// 256-byte blocks differ: byte 0 is 0, while byte 256 is 0 ^ 1 = 1. Data that slipped by one such
// block would therefore not compare equal.
std::vector<std::uint8_t> pattern(size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 8));
    return bytes;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete before a request reads it.
void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// A one-connection-at-a-time HTTP server on 127.0.0.1: "/data" answers the body with its
// length, anything else 404.
class LoopbackServer {
public:
    // On any socket failure the constructor returns early with _port still 0 and no thread
    // started, which is what ok() reports. Tests must check ok() before using url().
    explicit LoopbackServer(std::vector<std::uint8_t> body) : _body(std::move(body)) {
        _listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // The zeroed sin_port lets the system pick a free port, and getsockname then overwrites
        // addr with the one chosen. Since listen has already run, a client may connect before the
        // thread reaches accept.
        if (_listen < 0 || bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(_listen, 4) != 0 || getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        _port = ntohs(addr.sin_port);
        // Started last, because serve() uses the listening socket and the body from its own
        // thread.
        _thread = std::thread([this] { serve(); });
    }
    // The order matters: shutdown wakes a blocked accept, which fails and ends serve(); join waits
    // for that; only then is the descriptor closed, so its number cannot be reused while the
    // thread still holds it.
    ~LoopbackServer() {
        _stop = true;
        if (_listen >= 0) shutdown(_listen, SHUT_RDWR);
        if (_thread.joinable()) _thread.join();
        if (_listen >= 0) close(_listen);
    }
    bool ok() const { return _port != 0; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

private:
    void serve() {
        while (!_stop) {
            const int client = accept(_listen, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char buffer[2048];
            // A request may arrive in several pieces, so reading goes on until the blank line that
            // ends the headers, or until the client closes or an error occurs.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, size_t(got));
            }
            // rfind with position 0 is a prefix test. The space after /data ends the path, so
            // "/database" gets the 404.
            const bool found = request.rfind("GET /data ", 0) == 0;
            const std::string head = found ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(_body.size()) +
                                                 "\r\nConnection: close\r\n\r\n"
                                           : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            // With MSG_NOSIGNAL a client that has already gone makes send fail instead of raising
            // SIGPIPE, which would end the whole test process.
            send(client, head.data(), head.size(), MSG_NOSIGNAL);
            if (found) send(client, _body.data(), _body.size(), MSG_NOSIGNAL);
            close(client);
        }
    }

    std::vector<std::uint8_t> _body;
    int _listen = -1;
    int _port = 0;
    // Atomic because the destructor sets it on the test's thread while serve() reads it on the
    // server's.
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

}  // namespace

// A plain path and file:// URLs (with a percent-escaped space, with "localhost") give the
// file's bytes, delivered on the main thread, inside the pump only.
TEST(Requests, ReadsPathsAndFileUrlsOnlyCompletingInThePump) {
    bktest::TempDir dir;
    const auto bytes = pattern(700 * 1024);  // several read chunks
    const fs::path file = dir / "song one.bin";
    writeFile(file, bytes);
    // No file of this name exists on disk; the URL only works if %20 is decoded to the space in
    // "song one.bin".
    const std::string escaped = (dir.path() / "song%20one.bin").string();

    for (const std::string& url : {file.string(), "file://" + escaped, "file://localhost" + escaped}) {
        SCOPED_TRACE(url);
        std::thread::id calledOn;
        int calls = 0;
        auto request = Requests::get(url, [&](Request& r) {
            calledOn = std::this_thread::get_id();
            ++calls;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the worker is long done
        // Even with the worker's time spent, nothing shows on the request until this thread pumps.
        EXPECT_FALSE(request->isDone());
        EXPECT_TRUE(request->bytes().empty());
        ASSERT_TRUE(bktest::pumpUntil([&] { return request->isDone(); }));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(calledOn, std::this_thread::get_id());
        EXPECT_EQ(request->error(), "");
        EXPECT_EQ(request->progress(), 1.0f);
        EXPECT_EQ(request->bytes(), bytes);
    }
}

TEST(Requests, FailuresNameWhatFailed) {
    bktest::TempDir dir;
    const fs::path missing = dir / "missing.bin";
    struct Case {
        std::string url;
        std::string error;
    };
    // The first two cases expect the same text: a file URL is reported by its plain path, while a
    // URL refused outright is quoted whole.
    const Case cases[] = {
        {missing.string(), "Cannot read " + missing.string() + ": No such file or directory"},
        {"file://" + missing.string(), "Cannot read " + missing.string() + ": No such file or directory"},
        {dir.path().string(), "Cannot read " + dir.path().string() + ": Is a directory"},
        {"file://otherhost/x.bin", "Unsupported file URL (only local absolute paths): file://otherhost/x.bin"},
        {"ftp://example.org/x.bin", "Unsupported URL scheme: ftp://example.org/x.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        bool called = false;
        auto request = Requests::get(c.url, [&](Request&) { called = true; });
        ASSERT_TRUE(bktest::pumpUntil([&] { return request->isDone(); }));
        EXPECT_TRUE(called);
        EXPECT_EQ(request->error(), c.error);
        EXPECT_TRUE(request->bytes().empty());
    }
}

TEST(Requests, ADisposedRequestNeverCompletes) {
    bktest::TempDir dir;
    writeFile(dir / "a.bin", pattern(1024));
    bool called = false;
    auto request = Requests::get((dir / "a.bin").string(), [&](Request&) { called = true; });
    // Disposed before any pump has run, so the completion cannot have been delivered yet, however
    // fast the worker was.
    request->dispose();
    bool marker = false;
    Requests::postToMainThread([&] { marker = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(bktest::pumpUntil([&] { return marker; }));
    // One more pump, so a completion queued behind the marker would also be caught.
    Requests::pumpMainThread();
    EXPECT_FALSE(called);
    EXPECT_FALSE(request->isDone());
}

TEST(Requests, TasksPostedFromOtherThreadsRunInOrderInThePump) {
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i) Requests::postToMainThread([&order, i] { order.push_back(i); });
    });
    // After the join all five tasks are posted, and order can be read here without racing the
    // worker.
    worker.join();
    EXPECT_TRUE(order.empty());
    Requests::pumpMainThread();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));

    // A task that posts another leaves it for the next pump (the next frame).
    bool second = false;
    Requests::postToMainThread([&] { Requests::postToMainThread([&] { second = true; }); });
    Requests::pumpMainThread();
    EXPECT_FALSE(second);
    Requests::pumpMainThread();
    EXPECT_TRUE(second);
}

TEST(Requests, HttpThroughTheWorker) {
    const auto body = pattern(3 * 1024 * 1024);
    LoopbackServer server(body);
    if (!server.ok()) GTEST_SKIP() << "no loopback socket here";

    std::vector<float> seen;
    auto request = Requests::get(server.url("/data"));
    ASSERT_TRUE(bktest::pumpUntil([&] {
        // Sampled before each isDone check, so seen has at least one entry for front() and back()
        // below, and sorted samples mean progress never went backwards.
        seen.push_back(request->progress());
        return request->isDone();
    }));
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->bytes(), body);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.front(), 0.0f);
    EXPECT_LE(seen.back(), 1.0f);

    auto notFound = Requests::get(server.url("/nothing"));
    ASSERT_TRUE(bktest::pumpUntil([&] { return notFound->isDone(); }));
    EXPECT_EQ(notFound->error(), "Cannot download " + server.url("/nothing") + ": HTTP 404");
}

TEST(Requests, HttpToAClosedPortFails) {
    int port = 0;
    {
        LoopbackServer server({});  // take a free port, then close it
        if (!server.ok()) GTEST_SKIP() << "no loopback socket here";
        port = std::stoi(server.url("").substr(17));
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/data";
    auto request = Requests::get(url);
    ASSERT_TRUE(bktest::pumpUntil([&] { return request->isDone(); }));
    // Only the start is compared, as the reason after it is the network layer's own wording.
    EXPECT_EQ(request->error().rfind("Cannot download " + url + ": ", 0), 0u) << request->error();
}

// Headless, completions are due on the virtual frame clock and the pump waits for the worker:
// whatever the workers take, each completion lands on the first frame at or after its due
// time, and completions due together arrive in the order they were started.
TEST(Requests, HeadlessCompletionsLandOnTheFrameTheirDueTimeReaches) {
    bktest::TempDir dir;
    writeFile(dir / "chart.bin", pattern(64 * 1024));
    engine::Time::reset();
    engine::Engine::setHeadless(true);
    struct Case {
        double latency_sec;
        int workerSleep_ms;
        int64_t frame;  // the frame whose input phase delivers it
    };
    // At 60 frames a second a latency of 0.05 s is due at frame 0.05 × 60 = 3, and 1.0 s at frame
    // 60; zero latency lands on frame 1. Pairs with equal latency but different sleeps, such as 0
    // and 80 ms, must still share a frame.
    const Case cases[] = {{0.0, 40, 1}, {0.0, 0, 1}, {0.05, 0, 3}, {0.05, 80, 3}, {1.0, 5, 60}};
    std::vector<std::pair<int, int64_t>> delivered;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case c = cases[i];
        // The worker gets its own copy of c, which ends with this loop pass; delivered is touched
        // only by the completion, inside the pump.
        Requests::runAsync([c] { std::this_thread::sleep_for(std::chrono::milliseconds(c.workerSleep_ms)); },
                           [&delivered, i] { delivered.emplace_back(i, engine::Time::frameCount() + 1); },
                           c.latency_sec);
    }
    int64_t chartFrame = -1;
    // The returned request is not kept, and its completion is still expected on frame 1.
    Requests::get((dir / "chart.bin").string(), [&](Request&) { chartFrame = engine::Time::frameCount() + 1; });
    const int hook = engine::Engine::addHook(engine::FramePhase::Input, [] { Requests::pumpMainThread(); });
    // Ten frames more than the latest due frame, 60, so a late delivery would be recorded with its
    // wrong frame.
    for (int frame = 0; frame < 70; ++frame) engine::Engine::runFrame(1.0 / 60.0);
    // The hook, the headless flag and the clock are shared by the whole process, so they are put
    // back for the tests that follow.
    engine::Engine::removeHook(hook);
    engine::Engine::setHeadless(false);
    engine::Time::reset();

    EXPECT_EQ(chartFrame, 1);
    std::vector<std::pair<int, int64_t>> expected;
    for (int i = 0; i < int(std::size(cases)); ++i) expected.emplace_back(i, cases[i].frame);
    // Stable, so completions due on the same frame keep their starting order: (0,1), (1,1), (2,3),
    // (3,3), (4,60).
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.second < b.second; });
    EXPECT_EQ(delivered, expected);
}

// Hostile servers and files: every request ends, within its kind's limits. An answer declared or
// growing past its cap is refused (refused() set: asking again gets the same), a drip or a
// silent server ends at the whole-transfer time-out, and a file that is not a regular file (a
// pipe with no writer) or is too large is refused without waiting or reading.
TEST(Requests, HostileServersAndFilesEndWithinTheirLimits) {
    bktest::DownloadServer server;
    if (!server.ok()) GTEST_SKIP() << "no loopback socket here";
    server.set("/endless", bktest::DownloadServer::Answer::endlessBody());
    server.set("/declares-8-GB", bktest::DownloadServer::Answer::endlessBody(8ull << 30));
    server.set("/drip", bktest::DownloadServer::Answer::slow(std::string(64, 'x'), 2, 250));
    server.set("/silent", bktest::DownloadServer::Answer::stalled());
    bktest::TempDir dir;
    writeFile(dir / "large.bin", pattern(2 * 1024 * 1024));
    ASSERT_EQ(::mkfifo((dir / "pipe.bin").c_str(), 0600), 0);
    const engine::Limits limits{1024 * 1024, 0.6};
    const struct {
        std::string url;
        const char* error;
        bool refused;
    } cases[] = {
        {server.url("/endless"), "larger than the 1 MB allowed", true},
        {server.url("/declares-8-GB"), "larger than the 1 MB allowed", true},
        {server.url("/drip"), "timed out after 0.6 s", false},
        {server.url("/silent"), "timed out after 0.6 s", false},
        {(dir / "large.bin").string(), "larger than the 1 MB allowed", true},
        {(dir / "pipe.bin").string(), "not a regular file", false},
    };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::shared_ptr<Request>> requests;
    for (const auto& c : cases) requests.push_back(Requests::get(c.url, nullptr, limits));
    ASSERT_TRUE(bktest::pumpUntil([&] {
        return std::all_of(requests.begin(), requests.end(), [](const auto& r) { return r->isDone(); });
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].url);
        EXPECT_NE(requests[i]->error().find(cases[i].error), std::string::npos) << requests[i]->error();
        EXPECT_EQ(requests[i]->refused(), cases[i].refused);
        EXPECT_TRUE(requests[i]->bytes().empty());
    }
}

// A headless pump waits for the transfer due on its frame at most kHeadlessWait_sec of real
// time: then it fails at that very frame with a time-out, whatever limits the request has.
// Quitting waits for no transfer at all.
TEST(Requests, HeadlessWaitsAreBoundedAndQuittingWaitsForNoTransfer) {
    bktest::DownloadServer server;
    if (!server.ok()) GTEST_SKIP() << "no loopback socket here";
    server.set("/silent", bktest::DownloadServer::Answer::stalled());
    server.set("/drip", bktest::DownloadServer::Answer::slow(std::string(1000, 'x'), 2, 100));
    engine::Time::reset();
    engine::Engine::setHeadless(true);
    std::vector<std::pair<std::string, int64_t>> delivered;
    for (const char* path : {"/silent", "/drip"})
        Requests::get(server.url(path), [&delivered](Request& r) {
            delivered.emplace_back(r.error(), engine::Time::frameCount() + 1);
        });
    const auto start = std::chrono::steady_clock::now();
    const int hook = engine::Engine::addHook(engine::FramePhase::Input, [] { Requests::pumpMainThread(); });
    for (int frame = 0; frame < 3; ++frame) engine::Engine::runFrame(1.0 / 60.0);
    engine::Engine::removeHook(hook);
    const auto waited = std::chrono::steady_clock::now() - start;
    engine::Engine::setHeadless(false);
    engine::Time::reset();
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::milliseconds(3500));
    ASSERT_EQ(delivered.size(), 2u);
    for (const auto& [error, frame] : delivered) {
        EXPECT_EQ(frame, 1) << "the frame it was due on";
        EXPECT_NE(error.find("timed out (no answer within 2 s"), std::string::npos) << error;
    }

    // In a window nothing waits; quitting ends the transfers under way at once.
    for (const char* path : {"/silent", "/drip"}) Requests::get(server.url(path));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto quit = std::chrono::steady_clock::now();
    Requests::shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - quit, std::chrono::milliseconds(500));
}
