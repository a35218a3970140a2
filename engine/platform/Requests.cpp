// Request workers and the main-thread pump. Sections: file reading, http (through
// HttpTransfer), the worker pool, the pump.
//
// Workers never log and never touch a request's visible fields: they fill _workerBytes /
// _workerError and post the hand-over, which the pump performs on the main thread.
#include "engine/platform/Requests.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/StopSignals.h"
#include "engine/platform/Url.h"

namespace engine {

Request::Request(std::string url, Completion onDone, Limits limits)
    : _url(std::move(url)), _onDone(std::move(onDone)), _limits(limits) {}

void Request::dispose() {
    _cancelled.store(true, std::memory_order_relaxed);
    _onDone = nullptr;
    _bytes = {};
}

namespace {

// ---------------------------------------------------------------------------------------
// File reading, in chunks so progress moves and a dispose stops a large read early
// ---------------------------------------------------------------------------------------

void readFile(const std::string& path, const Limits& limits, std::vector<std::uint8_t>& out, std::string& error,
              bool& refused, std::atomic<float>& progress, const std::atomic<bool>& cancelled) {
    // Opened without waiting: a pipe with no writer must not hold the worker.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = "Cannot read " + path + ": " + std::strerror(errno);
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "Cannot read " + path + ": " +
                (S_ISDIR(info.st_mode) ? "Is a directory" : "not a regular file (a device, a pipe or a socket)");
        ::close(fd);
        return;
    }
    const size_t size = static_cast<size_t>(std::max<off_t>(0, info.st_size));
    auto tooLarge = [&] {
        refused = true;
        error = "Cannot read " + path + ": it is larger than the " + http::sizeText(limits.maxBytes) + " allowed (refused)";
        out = {};
    };
    if (size > limits.maxBytes) {
        tooLarge();
        ::close(fd);
        return;
    }
    if (size > 0) out.reserve(size);
    constexpr size_t kChunk = 256 * 1024;
    for (;;) {
        if (cancelled.load(std::memory_order_relaxed)) break;
        if (Requests::abandoned() != Requests::Abandon::None) {
            error = "Cannot read " + path + ": abandoned before it was read whole";
            break;
        }
        const size_t old = out.size();
        out.resize(old + kChunk);
        const ssize_t got = ::read(fd, out.data() + old, kChunk);
        if (got < 0 && errno == EINTR) {
            out.resize(old);
            continue;
        }
        if (got < 0) {
            error = "Cannot read " + path + ": " + std::strerror(errno);
            out.resize(old);
            break;
        }
        out.resize(old + static_cast<size_t>(got));
        if (got == 0) break;
        if (out.size() > limits.maxBytes) {  // it grew while being read
            tooLarge();
            break;
        }
        if (size > 0) progress.store(std::min(1.0f, float(out.size()) / float(size)), std::memory_order_relaxed);
    }
    ::close(fd);
}

// ---------------------------------------------------------------------------------------
// http(s)
// ---------------------------------------------------------------------------------------

void fetchHttp(const std::string& url, const Limits& limits, std::vector<std::uint8_t>& out, std::string& error,
               bool& refused, std::atomic<float>& progress, const std::atomic<bool>& cancelled) {
    const http::Answer a = http::get(
        url, {limits.maxBytes, limits.timeout_sec}, [&out](const char* p, size_t n) { out.insert(out.end(), p, p + n); },
        [&progress](size_t received, size_t declared) {
            if (declared > 0) progress.store(std::min(1.0f, float(received) / float(declared)), std::memory_order_relaxed);
        },
        &cancelled);
    if (!a.ok()) {
        error = "Cannot download " + url::redacted(url) + ": " + a.error;
        refused = a.tooLarge;
        out = {};
    } else if (a.status >= 400) {
        error = "Cannot download " + url::redacted(url) + ": HTTP " + std::to_string(a.status);
    }
}

// ---------------------------------------------------------------------------------------
// Main-thread queue of posted tasks
// ---------------------------------------------------------------------------------------

struct MainQueue {
    std::mutex mutex;
    std::vector<std::function<void()>> incoming;
    std::vector<std::function<void()>> draining;  // main thread only; keeps its capacity
    bool pumping = false;
};

MainQueue& mainQueue() {
    static MainQueue q;
    return q;
}

// One piece of worker work and its main-thread completion. `finished` is written by the
// worker under the pool's lock; everything else belongs to the main thread.
struct Job {
    uint64_t seq = 0;
    double due_sec = 0;
    std::function<void()> work;
    std::function<void()> done;
    std::shared_ptr<Request> request;  // set for requests: a disposed one is not waited for
    bool finished = false;
    std::string failure;  // what the work threw
    // Set by the headless pump that has waited its bound; read by the work (Requests::abandoned).
    std::atomic<Requests::Abandon> abandon{Requests::Abandon::None};
};

// The job a worker thread is running, for Requests::abandoned().
thread_local const Job* t_job = nullptr;
// Set while the workers are being stopped: every transfer ends.
std::atomic<bool> g_quitting{false};

}  // namespace

// ---------------------------------------------------------------------------------------
// Worker pool
// ---------------------------------------------------------------------------------------

struct RequestWorker {
    static void run(const std::shared_ptr<Request>& r) {
        std::string path;
        switch (url::kindOf(r->_url)) {
            case url::Kind::Http:
                fetchHttp(r->_url, r->_limits, r->_workerBytes, r->_workerError, r->_workerRefused, r->_progress,
                          r->_cancelled);
                break;
            case url::Kind::File:
                if (url::localPath(r->_url, path, r->_workerError))
                    readFile(path, r->_limits, r->_workerBytes, r->_workerError, r->_workerRefused, r->_progress,
                             r->_cancelled);
                break;
            case url::Kind::Unsupported:
                r->_workerError = "Unsupported URL scheme: " + url::redacted(r->_url);
                break;
        }
    }

    static void cancel(Request& r) { r._cancelled.store(true, std::memory_order_relaxed); }

    // The pump's hand-over: the worker's results become the request's visible state.
    static void deliver(const std::shared_ptr<Request>& request) {
        Request& r = *request;
        if (r.isDisposed()) return;
        r._bytes = std::move(r._workerBytes);
        r._error = std::move(r._workerError);
        r._refused = r._workerRefused;
        r._progress.store(1.0f, std::memory_order_relaxed);
        r._done = true;
        if (!r._error.empty()) Log::warning("Request failed: " + r._error);
        Request::Completion done;
        std::swap(done, r._onDone);
        if (done) done(r);
    }
};

namespace {

class Pool {
public:
    ~Pool() { stop(); }

    // Main thread.
    void submit(std::shared_ptr<Job> job) {
        job->seq = _nextSeq++;
        _pending.push_back(job);
        std::lock_guard lock(_mutex);
        if (_threads.empty()) start();
        _jobs.push_back(std::move(job));
        _wake.notify_one();
    }

    // Main thread: the jobs due by now_sec whose work has finished, in (due, seq) order,
    // taken off the pending list. Headless waits for the work of every due job (see waitFor).
    void takeDue(double now_sec, bool wait, std::vector<std::shared_ptr<Job>>& out) {
        out.clear();
        if (_pending.empty()) return;
        std::optional<Clock::time_point> deadline;  // one bound for the whole pump
        bool stopped = false;
        std::unique_lock lock(_mutex);
        for (auto it = _pending.begin(); it != _pending.end();) {
            const std::shared_ptr<Job>& job = *it;
            const bool disposed = job->request && job->request->isDisposed();
            if (disposed) {
                it = _pending.erase(it);
                continue;
            }
            if (job->due_sec > now_sec + 1e-9) {
                ++it;
                continue;
            }
            if (wait && !job->finished && !stopped) {
                if (!deadline) deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                             std::chrono::duration<double>(Requests::kHeadlessWait_sec));
                waitFor(lock, *job, *deadline, stopped);
            }
            if (!job->finished) {
                ++it;
                continue;
            }
            out.push_back(job);
            it = _pending.erase(it);
        }
        lock.unlock();
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return a->due_sec != b->due_sec ? a->due_sec < b->due_sec : a->seq < b->seq;
        });
    }

    void stop() {
        g_quitting.store(true);
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
            for (auto& job : _jobs)
                if (job->request) RequestWorker::cancel(*job->request);
            for (auto& job : _running)
                if (job->request) RequestWorker::cancel(*job->request);
            _jobs.clear();
            _wake.notify_all();
        }
        for (std::thread& t : _threads) t.join();
        std::lock_guard lock(_mutex);
        _threads.clear();
        _pending.clear();
        _stopping = false;
        g_quitting.store(false);
    }

private:
    using Clock = std::chrono::steady_clock;

    // Waits for a due job's work. Past the deadline the job is abandoned, which ends a transfer
    // within a few hundredths of a second (it then fails as timed out), and waited for on: work
    // that transfers nothing goes on to its end. A stop signal ends the wait at once.
    void waitFor(std::unique_lock<std::mutex>& lock, Job& job, Clock::time_point deadline, bool& stopped) {
        while (!job.finished) {
            if (StopSignals::received()) {
                job.abandon.store(Requests::Abandon::Quitting);
                stopped = true;
                return;
            }
            if (Clock::now() >= deadline && job.abandon.load() == Requests::Abandon::None)
                job.abandon.store(Requests::Abandon::TimedOut);
            _finished.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    static constexpr int kWorkers = 3;

    void start() {
        for (int i = 0; i < kWorkers; ++i) _threads.emplace_back([this] { loop(); });
    }

    void loop() {
        // SDL keeps an error text per thread (an image that does not decode sets one) and frees
        // it by itself only on threads it started: the worker lets go of its own when it ends.
        struct SdlThreadStorage {
            ~SdlThreadStorage() { SDL_TLSCleanup(); }
        } sdlThreadStorage;
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
                if (_stopping) return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
                _running.push_back(job);
            }
            std::string failure;
            t_job = job.get();
            if (!(job->request && job->request->isDisposed()) && job->work) {
                try {
                    job->work();
                } catch (const std::exception& e) {
                    failure = e.what();
                } catch (...) {
                    failure = "unknown exception";
                }
            }
            t_job = nullptr;
            {
                std::lock_guard lock(_mutex);
                std::erase(_running, job);
                job->failure = std::move(failure);
                job->finished = true;
            }
            _finished.notify_all();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _finished;
    std::deque<std::shared_ptr<Job>> _jobs;
    std::vector<std::shared_ptr<Job>> _running;
    std::vector<std::thread> _threads;
    bool _stopping = false;
    // Main thread only.
    std::vector<std::shared_ptr<Job>> _pending;
    uint64_t _nextSeq = 0;
};

Pool& pool() {
    // Constructed after the main queue, so destroyed (and joined) before it.
    mainQueue();
    static Pool p;
    return p;
}

void deliverJob(Job& job) {
    if (!job.failure.empty()) {
        Log::error("A background task failed: " + job.failure);
        return;
    }
    if (job.done) job.done();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Public calls
// ---------------------------------------------------------------------------------------

std::shared_ptr<Request> Requests::get(std::string url, Request::Completion onDone, Limits limits) {
    auto request = std::make_shared<Request>(std::move(url), std::move(onDone), limits);
    auto job = std::make_shared<Job>();
    job->due_sec = clock_sec();
    job->request = request;
    job->work = [request] { RequestWorker::run(request); };
    job->done = [request] { RequestWorker::deliver(request); };
    pool().submit(std::move(job));
    return request;
}

void Requests::runAsync(std::function<void()> work, std::function<void()> done, double latency_sec) {
    auto job = std::make_shared<Job>();
    job->due_sec = clock_sec() + std::max(0.0, latency_sec);
    job->work = std::move(work);
    job->done = std::move(done);
    pool().submit(std::move(job));
}

double Requests::clock_sec() {
    if (!Engine::headless()) return Time::realtimeSinceStartup();
    // In the input phase the clocks still show the previous frame.
    return Time::unscaledTimeAsDouble() + (Engine::inInputPhase() ? Engine::upcomingDelta() : 0.0);
}

void Requests::postToMainThread(std::function<void()> task) {
    MainQueue& q = mainQueue();
    std::lock_guard lock(q.mutex);
    q.incoming.push_back(std::move(task));
}

namespace {

void runGuarded(const std::function<void()>& task) {
    try {
        task();
    } catch (const std::exception& e) {
        Log::error(std::string("A request completion failed: ") + e.what());
    }
}

}  // namespace

void Requests::pumpMainThread() {
    MainQueue& q = mainQueue();
    if (q.pumping) return;  // a completion that pumps again waits for the next frame
    q.pumping = true;
    {
        std::lock_guard lock(q.mutex);
        std::swap(q.incoming, q.draining);
    }
    for (auto& task : q.draining) runGuarded(task);
    q.draining.clear();

    static std::vector<std::shared_ptr<Job>> due;  // main thread only; keeps its capacity
    pool().takeDue(clock_sec(), Engine::headless(), due);
    for (auto& job : due) runGuarded([&job] { deliverJob(*job); });
    due.clear();
    q.pumping = false;
}

void Requests::shutdown() { pool().stop(); }

Requests::Abandon Requests::abandoned() {
    if (g_quitting.load(std::memory_order_relaxed)) return Abandon::Quitting;
    return t_job ? t_job->abandon.load(std::memory_order_relaxed) : Abandon::None;
}

}  // namespace engine
