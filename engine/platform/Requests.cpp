// Request workers and the main-thread pump. Sections: file reading, http through
// libcurl, the worker pool, the pump.
//
// Workers never log and never touch a request's visible fields: they fill _workerBytes /
// _workerError and post the hand-over, which the pump performs on the main thread.
#include "engine/platform/Requests.h"

#include <SDL.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Url.h"

namespace engine {

Request::Request(std::string url, Completion onDone) : _url(std::move(url)), _onDone(std::move(onDone)) {}

void Request::dispose() {
    _cancelled.store(true, std::memory_order_relaxed);
    _onDone = nullptr;
    _bytes = {};
}

namespace {

// ---------------------------------------------------------------------------------------
// File reading, in chunks so progress moves and a dispose stops a large read early.
// ---------------------------------------------------------------------------------------

void readFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& error,
              std::atomic<float>& progress, const std::atomic<bool>& cancelled) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot read " + path + ": " + std::strerror(errno);
        return;
    }
    struct stat info {};
    const off_t size = ::fstat(fd, &info) == 0 ? info.st_size : 0;
    if (size > 0) out.reserve(static_cast<size_t>(size));
    constexpr size_t kChunk = 256 * 1024;
    for (;;) {
        if (cancelled.load(std::memory_order_relaxed)) break;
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
        if (size > 0) progress.store(std::min(1.0f, float(out.size()) / float(size)), std::memory_order_relaxed);
    }
    ::close(fd);
}

// ---------------------------------------------------------------------------------------
// http(s) through libcurl
// ---------------------------------------------------------------------------------------

struct HttpTransfer {
    std::vector<std::uint8_t>* out;
    std::atomic<float>* progress;
    const std::atomic<bool>* cancelled;
};

size_t onHttpBytes(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<HttpTransfer*>(user);
    if (t->cancelled->load(std::memory_order_relaxed)) return 0;  // aborts the transfer
    t->out->insert(t->out->end(), data, data + size * count);
    return size * count;
}

int onHttpProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<HttpTransfer*>(user);
    if (total > 0) t->progress->store(std::min(1.0f, float(now) / float(total)), std::memory_order_relaxed);
    return t->cancelled->load(std::memory_order_relaxed) ? 1 : 0;
}

void fetchHttp(const std::string& url, std::vector<std::uint8_t>& out, std::string& error,
               std::atomic<float>& progress, const std::atomic<bool>& cancelled) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        error = "Cannot start a download for " + url::redacted(url);
        return;
    }
    HttpTransfer transfer{&out, &progress, &cancelled};
    char curlError[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // required on worker threads
    // Only http(s), also after redirects: a server must not send us to file:// or elsewhere.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    // A transfer stalled below 1 byte/s for a minute is given up.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onHttpBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onHttpProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        error = "Cannot download " + url::redacted(url) + ": " + (curlError[0] ? curlError : curl_easy_strerror(rc));
    } else if (status >= 400) {
        error = "Cannot download " + url::redacted(url) + ": HTTP " + std::to_string(status);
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
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Worker pool
// ---------------------------------------------------------------------------------------

struct RequestWorker {
    static void run(const std::shared_ptr<Request>& r) {
        std::string path;
        switch (url::kindOf(r->_url)) {
            case url::Kind::Http:
                fetchHttp(r->_url, r->_workerBytes, r->_workerError, r->_progress, r->_cancelled);
                break;
            case url::Kind::File:
                if (url::localPath(r->_url, path, r->_workerError))
                    readFile(path, r->_workerBytes, r->_workerError, r->_progress, r->_cancelled);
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
    // taken off the pending list. Headless waits for the work of every due job.
    void takeDue(double now_sec, bool wait, std::vector<std::shared_ptr<Job>>& out) {
        out.clear();
        if (_pending.empty()) return;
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
            if (wait) _finished.wait(lock, [&] { return job->finished; });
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
    }

private:
    static constexpr int kWorkers = 3;

    void start() {
        static std::once_flag curlInit;
        std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
            if (!(job->request && job->request->isDisposed()) && job->work) {
                try {
                    job->work();
                } catch (const std::exception& e) {
                    failure = e.what();
                } catch (...) {
                    failure = "unknown exception";
                }
            }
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

std::shared_ptr<Request> Requests::get(std::string url, Request::Completion onDone) {
    auto request = std::make_shared<Request>(std::move(url), std::move(onDone));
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

}  // namespace engine
