// Asynchronous requests for bytes: a plain path, a file:// URL or an http(s):// URL. The
// transfer runs on a worker thread (files read in chunks, http through libcurl); its
// completion becomes visible only on the main thread, in Requests::pumpMainThread(), which
// the frame loop calls once per frame. Decoding the bytes (textures, audio clips) is the
// caller's business.
//
//     auto request = engine::Requests::get("file:///…/song.bin", [](engine::Request& r) {
//         if (!r.error().empty()) { … }           // "Cannot read …: No such file or directory"
//         use(r.bytes());
//     });
//     … each frame: request->progress() moves from 0 to 1; request->isDone() after the pump.
//
// The same pump also runs tasks posted with postToMainThread, and the completions of work
// started with runAsync (the stand-ins for outside services use it).
//
// Timing. Every completion is due at a time on the frame clock: a request at once, runAsync
// work `latency_sec` after the call. In a window a completion is delivered at the first pump
// after it is due and its worker has finished. In a headless run the clock is the virtual
// frame clock and the pump of the first frame at or after the due time waits for the worker,
// so every completion lands on the same frame on every run, whatever the machine is doing.
//
// Bounds. A request has limits by kind (Limits: the most bytes its answer may have, and a time
// for its whole transfer): a file larger, or an answer declared or growing larger, is refused
// with one warning, and isDone() with refused() set (asking again would get the same). Only
// regular files are read (a device or a pipe never ends or never answers). A headless pump
// waits at most kHeadlessWait_sec of real time for the work due on its frame: then the work is
// abandoned (Requests::abandoned() tells it so, and every transfer ends on it), so that a
// transfer not done by then fails at that frame with a time-out; a stop signal ends the wait
// at once. Quitting abandons every transfer the same way: nothing waits for a server.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/HttpTransfer.h"

namespace engine {

// How much a request may bring, by kind, and for how long its transfer may run.
struct Limits {
    size_t maxBytes;
    double timeout_sec;

    // A picture to show (an advert's, a streamed atlas): a few MB.
    static constexpr Limits picture() { return {8u * 1024 * 1024, 30}; }
    // A document of settings: a few hundred KB.
    static constexpr Limits configuration() { return {256u * 1024, 10}; }
    // A song's chart or music, and anything not named otherwise.
    static constexpr Limits media() { return {256u * 1024 * 1024, 120}; }
};

class Request {
public:
    using Completion = std::function<void(Request&)>;

    Request(std::string url, Completion onDone, Limits limits = Limits::media());

    const std::string& url() const { return _url; }
    // Set on the main thread by the pump; until then error() and bytes() are empty.
    bool isDone() const { return _done; }
    // 0..1 while bytes arrive (0 while the size is unknown); 1 once done.
    float progress() const { return _progress.load(std::memory_order_relaxed); }
    // "" on success; otherwise what went wrong, naming the file or URL.
    const std::string& error() const { return _error; }
    // Failed because the answer was larger than its limits allow.
    bool refused() const { return _refused; }
    const std::vector<std::uint8_t>& bytes() const { return _bytes; }
    std::string_view text() const {
        return {reinterpret_cast<const char*>(_bytes.data()), _bytes.size()};
    }

    // Cancels a transfer still running and drops the bytes; no completion is delivered
    // afterwards. Main thread.
    void dispose();
    bool isDisposed() const { return _cancelled.load(std::memory_order_relaxed); }

private:
    friend class Requests;
    friend struct RequestWorker;

    std::string _url;
    Completion _onDone;
    Limits _limits;
    bool _done = false;
    bool _refused = false;
    std::string _error;
    std::vector<std::uint8_t> _bytes;
    std::atomic<float> _progress{0.0f};
    std::atomic<bool> _cancelled{false};
    // Filled by the worker, handed over by the pump.
    std::string _workerError;
    std::vector<std::uint8_t> _workerBytes;
    bool _workerRefused = false;
};

class Requests {
public:
    // Starts a request; onDone (optional) runs on the main thread inside pumpMainThread.
    static std::shared_ptr<Request> get(std::string url, Request::Completion onDone = {},
                                        Limits limits = Limits::media());

    // Delivers finished requests and posted tasks, in the order they finished. Call once
    // per frame on the main thread. An idle pump does not allocate.
    static void pumpMainThread();

    // Runs task on the main thread at the next pump. Any thread. (From a worker thread the
    // frame it lands on depends on timing: headless code that must repeat uses runAsync.)
    static void postToMainThread(std::function<void()> task);

    // Runs work on a worker thread, then done (optional) on the main thread at the first pump
    // at or after latency_sec of frame-clock time since this call (see Timing). Main thread.
    static void runAsync(std::function<void()> work, std::function<void()> done, double latency_sec = 0);

    // The clock completions are due on: the virtual frame clock (of the frame about to begin)
    // in a headless run, real time in a window.
    static double clock_sec();

    // Cancels every transfer and joins the workers; later requests start them again.
    // Called at exit by itself.
    static void shutdown();

    // The real time a headless pump waits for the work due on its frame before abandoning it.
    static constexpr double kHeadlessWait_sec = 2.0;
    // On a worker: whether the work under way is to end at once, and why (the headless pump has
    // waited its bound for it, or the game is quitting). Transfers look at it as they go.
    enum class Abandon { None, TimedOut, Quitting };
    static Abandon abandoned();
};

}  // namespace engine
