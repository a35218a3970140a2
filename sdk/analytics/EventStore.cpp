// Sections: names and ids, starting and stopping, the writer, the uplink to the collector.
#include "sdk/analytics/EventStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SystemClock.h"
#include "engine/platform/Paths.h"
#include "engine/store/SettingsStore.h"
#include "sdk/net/Http.h"
#include "sdk/analytics/StoreShape.h"
#include "sdk/save/AtomicFile.h"

namespace fs = std::filesystem;

namespace sdk::analytics {
namespace {

// Counted over all destinations together. Reaching it wakes the writer before its interval is up,
// so a burst does not pile up in memory.
constexpr size_t kWakeWriterLines = 1024;
// Both keys live in the player's settings store. Renaming this one would give each existing
// install a new device id, and renaming the next would restart its session numbers.
constexpr const char* kDeviceIdKey = "analytics.deviceId";
constexpr const char* kSessionNumberKey = "analytics.sessionNumber";

// A version-4 UUID made from a text: the same text gives the same id.
std::string uuidOf(std::string_view text) {
    // Everything below depends on this hash alone, with no clock or random source, which is what
    // makes headless ids repeatable.
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a, then two splitmix64 steps for the spread
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    auto mix = [](uint64_t z) {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    };
    // The masks force the fixed parts of a version-4 UUID: the third group starts with 4, and the
    // fourth with 8, 9, a or b, because its top two bits are set to 10. The remaining bits come
    // from the hash.
    const uint64_t hi = (mix(h + 0x9e3779b97f4a7c15ull) & 0xffffffffffff0fffull) | 0x4000ull;
    const uint64_t lo = (mix(h + 0x3c6ef372fe94f82aull) & 0x3fffffffffffffffull) | 0x8000000000000000ull;
    // The text is 36 characters and a terminator, so 40 bytes hold it.
    char out[40];
    std::snprintf(out, sizeof out, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xffff), static_cast<unsigned>(hi & 0xffff),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xffffffffffffull));
    return out;
}

// ClickHouse answers 500 when it cannot read the rows it was sent; these codes say so
// (cannot parse the text, a date, a number, a quoted string; incorrect data; a type
// mismatch; a value or array too large).
bool unreadableInput(std::string_view body) {
    static constexpr int kCodes[] = {6, 26, 27, 38, 41, 53, 70, 72, 117, 128, 131};
    // An answer without this prefix, such as a proxy's own error page, is never blamed on the
    // batch.
    if (body.rfind("Code: ", 0) != 0) return false;
    int code = 0;
    // Reads at most six digits, so the int cannot overflow. "Code: 27. DB::…" gives 27, which is
    // listed; a body with no digit after the prefix gives 0, which is not.
    for (size_t i = 6; i < body.size() && i < 12 && body[i] >= '0' && body[i] <= '9'; ++i) code = code * 10 + (body[i] - '0');
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

// The collector will not take this batch however often it is sent: it cannot read it. A
// refused login, a missing table, a busy server or a time-out are not the batch's fault:
// those are sent again, unchanged, until the collector takes them.
bool refusedForGood(const sdk::net::Response& r) {
    // With no usable HTTP answer there is nothing to judge the batch by, so it stays due for
    // sending.
    if (!r.ok()) return false;
    // For example 400 and 413 condemn the batch, while 401 and 429 do not. Taking a status off
    // this list of exceptions would make a passing condition push good records into the refused
    // file.
    if (r.status >= 400 && r.status < 500)
        return r.status != 401 && r.status != 403 && r.status != 404 && r.status != 407 && r.status != 408 &&
               r.status != 425 && r.status != 429;
    // A 500 whose body starts "Code: 27" is final; a 503 with any other text is not. Statuses
    // below 400 also end here as not final.
    return r.status >= 500 && unreadableInput(r.body);
}

// The first line of an answer, short enough for a log line.
std::string firstLine(std::string_view body) {
    // Without a newline find returns npos, and the minimum then picks 200, so a long one-line body
    // is still cut.
    std::string line(body.substr(0, std::min(body.find('\n'), size_t{200})));
    // Control characters such as a carriage return or tab become spaces. The cast keeps UTF-8
    // bytes, negative where char is signed, from being taken for control characters.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return line;
}

// Monotonic seconds for retry times and deadlines. It is only good for differences: it is neither
// the date nor the engine's virtual clock, so changing the system time moves no deadline.
double now_sec() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Must be read before another system call can overwrite errno.
std::string errnoText() { return std::strerror(errno); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Names and ids
// ---------------------------------------------------------------------------------------

const char* nameOf(Destination destination) {
    // These names are part of the data file names, the cursor files, the refused files and a
    // request header. Changing one would leave the files already on disk unread and restart that
    // destination at file 1.
    switch (destination) {
        case Destination::Engine: return "engine";
        case Destination::Cloud: return "cloud";
        case Destination::Attribution: return "attribution";
        case Destination::Social: return "social";
    }
    return "other";
}

// Built on first use, and destroyed at normal program exit, where the destructor still writes out
// what is queued.
EventStore& EventStore::shared() {
    static EventStore store;
    return store;
}

// The threads have to be joined here: destroying a std::thread that is still joinable ends the
// process.
EventStore::~EventStore() { close(); }

// Builds on _folder, which startLocked sets, so the store must have been started once. Cloud file
// 42 is "cloud-000042.ndjson"; seqsOf relies on the six-digit padding.
fs::path EventStore::fileOf(Destination d, uint64_t seq) const {
    char name[64];
    std::snprintf(name, sizeof name, "%s-%06llu.ndjson", nameOf(d), static_cast<unsigned long long>(seq));
    return _folder / name;
}

// The sequence numbers of the destination's files, ascending.
std::vector<uint64_t> EventStore::seqsOf(Destination d) const {
    std::vector<uint64_t> seqs;
    const std::string prefix = std::string(nameOf(d)) + "-";
    std::error_code ec;
    // With the error code, a folder that does not exist yet gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(_folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The 6 is the digits and the 7 is ".ndjson". The exact length, prefix and ending pass
        // over the cursor files, the refused folder and the files of other destinations.
        if (name.size() != prefix.size() + 6 + 7 || name.rfind(prefix, 0) != 0 || !name.ends_with(".ndjson")) continue;
        const std::string digits = name.substr(prefix.size(), 6);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        seqs.push_back(std::stoull(digits));
    }
    // A directory is listed in no particular order, while callers take front() as the oldest file,
    // back() as the newest, and search the list with upper_bound.
    std::sort(seqs.begin(), seqs.end());
    return seqs;
}

// Starts the store when it is not running, since the id is only settled there. Asking for an id
// can therefore create the threads, even before the first record.
std::string EventStore::sessionId() {
    std::lock_guard lock(_mutex);
    startLocked();
    return _sessionId;
}

// Like sessionId(), starts the store first, because the stored id is read at the start.
std::string EventStore::deviceId() {
    std::lock_guard lock(_mutex);
    startLocked();
    return _deviceId;
}

// Read only by the next startLocked, so it has to be called before the first append or id request
// to have an effect on that start.
void EventStore::setNewDeviceId(std::string id) {
    std::lock_guard lock(_mutex);
    _newDeviceId = std::move(id);
}

// Spelled out as ASCII ranges so the answer does not depend on the locale. "phone-7.a" passes; an
// empty text, "a b" and 65 letters do not.
bool EventStore::validDeviceId(std::string_view id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

// ---------------------------------------------------------------------------------------
// Starting and stopping
// ---------------------------------------------------------------------------------------

void EventStore::configure(StoreSettings settings) {
    // Comes before the lock: close() takes _mutex itself, and the threads it joins need it to
    // finish. The threads read _settings without the lock, which is why they are stopped before it
    // is replaced.
    close();
    std::lock_guard lock(_mutex);
    _settings = std::move(settings);
}

StoreSettings EventStore::settings() const {
    std::lock_guard lock(_mutex);
    return _settings;
}

// Worked out from the settings and not from _folder, so it also answers before the first start.
fs::path EventStore::folder() const {
    std::lock_guard lock(_mutex);
    return _settings.folder.empty() ? engine::Paths::data("analytics") : _settings.folder;
}

// The caller holds _mutex. Does nothing while running; otherwise resets the state of the last run,
// settles the device and session ids, and creates the threads last, so they see all of it.
void EventStore::startLocked() {
    if (_running) return;
    _running = true;
    _stopping = false;
    _ready = false;
    // close() left this set; without the reset the uplink's first post would be cancelled.
    _cancelTransfers = false;
    _folder = _settings.folder.empty() ? engine::Paths::data("analytics") : _settings.folder;
    // Each start counts from zero, so counters() covers the time since the last start and not the
    // whole run.
    for (Stream& s : _streams) {
        s.incoming.clear();
        s.held.clear();
        s.failing = false;
        s.written = s.dropped = s.delivered = s.refused = 0;
        s.lineLimit = 0;
        s.refusals = 0;
        s.heldCount = 0;
    }
    // The data folder's device; a new one is stored by the writer (a settings commit is a
    // disk sync, never the main thread's).
    engine::SettingsStore& settings = engine::SettingsStore::shared();
    std::string stored = settings.getString(kDeviceIdKey);
    // Only notes that the id has to be stored. It stays true even when a restart reuses an id held
    // in memory that has not reached the settings store.
    _storeDeviceId = stored.empty();
    // The last condition keeps a restart within the same run quiet: _deviceId then already equals
    // the stored id, and the warning was given the first time.
    if (!stored.empty() && !_newDeviceId.empty() && stored != _newDeviceId && stored != _deviceId)
        engine::Log::warning("The data folder is analytics device " + stored + " already; its records keep that id, not " +
                             _newDeviceId);
    // In order of precedence: the stored id, the one from setNewDeviceId, the fixed headless id,
    // then the id this object already had, and only then a random one.
    if (!stored.empty()) _deviceId = std::move(stored);
    else if (!_newDeviceId.empty()) _deviceId = _newDeviceId;
    else if (engine::Engine::headless()) _deviceId = kHeadlessDeviceId;
    else if (_deviceId.empty()) _deviceId = engine::SystemClock::uuid();
    // One session per run and device: a restart of the store (new settings) keeps it.
    if (_sessionId.empty() || _sessionDevice != _deviceId) {
        // Counts on from the last stored number. In headless runs it is part of the session id's
        // text, so session 3 of a device always gets the same id, and session 4 another.
        _sessionNumber = settings.getInt(kSessionNumberKey) + 1;
        _storeSessionNumber = true;
        _sessionDevice = _deviceId;
        _sessionId = engine::Engine::headless() ? uuidOf(_deviceId + "/session/" + std::to_string(_sessionNumber))
                                                : engine::SystemClock::uuid();
    }
    // The new thread reads the id fields without the lock. They were set before it was created,
    // and they do not change until it has been joined.
    _writer = std::thread([this] { writerLoop(); });
    // Without a collector no uplink exists, and close() skips joining it.
    if (!_settings.collectorUrl.empty()) _uplink = std::thread([this] { uplinkLoop(); });
}

// The caller pays for a lock and a push; all file work is left to the writer.
void EventStore::append(Destination destination, std::string line) {
    std::lock_guard lock(_mutex);
    startLocked();
    _streams[static_cast<int>(destination)].incoming.push_back(std::move(line));
    // Equality, not "at least", so a burst signals once: record 1023 does not, 1024 does, 1025
    // does not. Fewer records wait for the writer's interval, 0.2 s by default.
    if (++_queued == kWakeWriterLines) _wakeWriter.notify_one();
}

// Takes a numbered ticket and waits until the writer has finished a pass that began after it.
// Written here means handed to the system with write(); no disk sync is made.
void EventStore::flush() {
    std::unique_lock lock(_mutex);
    if (!_running) return;
    // With _flushWanted at 4 this ticket is 5. Lines queued earlier are in the pass that picks up
    // 5, because the writer reads the ticket and takes the lines under one lock.
    const uint64_t ticket = ++_flushWanted;
    _wakeWriter.notify_one();
    // The second condition lets a waiter go when the store is closed in the meantime.
    _flushed.wait(lock, [&] { return _flushDone >= ticket || !_running; });
}

// Raises the flags, joins both threads and only then marks the store stopped. The writer still
// writes what is queued, but the uplink does not drain: unsent lines stay on disk for the next
// start. It must not be called from either thread, which would join itself.
void EventStore::close() {
    {
        // This lock ends before the joins, since both threads need _mutex to see the flag and
        // leave.
        std::unique_lock lock(_mutex);
        if (!_running) return;
        _stopping = true;
        // Cuts short a post in progress, which could otherwise hold up closing for its whole
        // time-out.
        _cancelTransfers = true;
        _wakeWriter.notify_all();
        _wakeUplink.notify_all();
    }
    if (_writer.joinable()) _writer.join();
    if (_uplink.joinable()) _uplink.join();
    std::lock_guard lock(_mutex);
    // Still true during the joins, so that an append in between cannot start a second pair of
    // threads.
    _running = false;
    _flushed.notify_all();
}

EventStore::Counters EventStore::counters(Destination destination) const {
    // Read without a lock, as the counters are atomic; the five values may come from slightly
    // different moments.
    const Stream& s = _streams[static_cast<int>(destination)];
    return {s.written.load(), s.dropped.load(), s.delivered.load(), s.refused.load(), s.heldCount.load()};
}

// ---------------------------------------------------------------------------------------
// The writer
// ---------------------------------------------------------------------------------------

void EventStore::writerLoop() {
    engine::Log::setThreadName("analytics-writer");
    if (_storeDeviceId) engine::SettingsStore::shared().setString(kDeviceIdKey, _deviceId);
    if (_storeSessionNumber) engine::SettingsStore::shared().setInt(kSessionNumberKey, _sessionNumber);
    _storeDeviceId = _storeSessionNumber = false;
    // Has to be done before _ready is set: the uplink could otherwise send half a line, or keep a
    // cursor beyond the cut.
    for (int i = 0; i < kDestinationCount; ++i) repairNewest(static_cast<Destination>(i));
    std::array<std::vector<std::string>, kDestinationCount> batch;
    std::unique_lock lock(_mutex);
    _ready = true;
    _wakeUplink.notify_all();
    const auto interval = std::chrono::duration<double>(_settings.writeInterval_sec);
    for (;;) {
        // Wakes for closing, a flush or a burst, and otherwise after the interval. The pass runs
        // either way, which is also how held lines get their retry when no new record comes.
        _wakeWriter.wait_for(lock, interval, [this] {
            return _stopping || _flushWanted > _flushDone || _queued >= kWakeWriterLines;
        });
        // The ticket, the stop flag and the lines are taken under the same lock. Reading the
        // ticket after the unlock could confirm a flush whose lines are still queued.
        const uint64_t ticket = _flushWanted;
        const bool stopping = _stopping;
        // A swap keeps the lock short and hands the emptied vector, with its capacity, back to
        // append.
        for (int i = 0; i < kDestinationCount; ++i) batch[i].swap(_streams[i].incoming);
        _queued = 0;
        lock.unlock();
        for (int i = 0; i < kDestinationCount; ++i) {
            writeLines(static_cast<Destination>(i), batch[i], stopping);
            batch[i].clear();
        }
        // Lets an idle uplink look for the new lines now rather than at the end of its own wait.
        _wakeUplink.notify_all();
        lock.lock();
        _flushDone = std::max(_flushDone, ticket);
        _flushed.notify_all();
        // A record appended during the last pass leaves _queued above zero and gets another pass.
        // The flag read at the start counts, so a stop set during the pass also gets one.
        if (stopping && _queued == 0) break;
    }
    for (Stream& s : _streams) {
        if (s.fd >= 0) ::close(s.fd);
        s.fd = -1;
    }
}

// A kill in the middle of a write may leave a half line at the end of the newest file: cut
// it off before anything is appended or sent.
void EventStore::repairNewest(Destination d) {
    Stream& s = _streams[static_cast<int>(d)];
    const std::vector<uint64_t> seqs = seqsOf(d);
    // Goes on in the newest file instead of opening a new one for each run.
    s.seq = seqs.empty() ? 1 : seqs.back();
    s.fd = -1;
    if (seqs.empty()) return;
    const fs::path path = fileOf(d, s.seq);
    std::error_code ec;
    const uint64_t size = fs::file_size(path, ec);
    if (ec || size == 0) return;
    std::ifstream in(path, std::ios::binary);
    // Looks at the last 1 MiB at most. For 3,000,000 bytes the window starts at 1,951,424; with
    // its last newline at 1,048,000, keep is 2,999,425 and 575 bytes go.
    const uint64_t window = std::min<uint64_t>(size, 1 << 20);
    std::string tail(window, '\0');
    in.seekg(static_cast<std::streamoff>(size - window));
    in.read(tail.data(), static_cast<std::streamsize>(window));
    // A failed read leaves the file as it is. back() is valid because empty files returned above.
    if (!in || tail.back() == '\n') return;
    const size_t lastNewline = tail.rfind('\n');
    const uint64_t keep = lastNewline == std::string::npos ? size - window : size - window + lastNewline + 1;
    fs::resize_file(path, keep, ec);
    if (ec)
        engine::Log::error("Cannot cut the half-written line off " + path.string() + ": " + ec.message());
    else
        engine::Log::warning("Cut a half-written analytics line (" + std::to_string(size - keep) + " bytes) off " +
                             path.string());
}

// Opens the current file on demand and does nothing when it is open. Callers rely on s.size being
// right after it returns true.
bool EventStore::openFile(Destination d) {
    Stream& s = _streams[static_cast<int>(d)];
    if (s.fd >= 0) return true;
    std::error_code ec;
    // Tried at every opening, so a folder deleted during the run comes back. Its error is not
    // looked at, because the open below then fails and reports.
    engine::Paths::createPrivateFolders(_folder, ec);
    const fs::path path = fileOf(d, s.seq);
    // With O_APPEND a write goes to the end of the file as it is then, also after writeOut has cut
    // it back.
    s.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, engine::Paths::kPrivateFileMode);
    if (s.fd < 0) {
        fail(d, "Cannot write analytics events to " + path.string() + ": " + errnoText());
        return false;
    }
    struct stat info {};
    // Counts what earlier runs left in the file, so rotation goes by its real length.
    s.size = ::fstat(s.fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    return true;
}

// Starts or extends an outage: one log line at its beginning, then a new retry time for each
// failure. It does not keep the lines; the caller passes them to hold().
void EventStore::fail(Destination d, const std::string& why) {
    Stream& s = _streams[static_cast<int>(d)];
    if (!s.failing)
        engine::Log::error(why + "; holding up to " + std::to_string(_settings.memoryLines) +
                           " events in memory until it can be written");
    s.failing = true;
    s.retryAt_sec = now_sec() + _settings.retryWrite_sec;
    // Closing makes the retry open the file afresh, which also reads its size again.
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
}

// Keeps lines[from..] (after what is held already) in memory, the oldest dropped beyond the
// bound.
void EventStore::hold(Destination d, std::vector<std::string>& lines, size_t from) {
    Stream& s = _streams[static_cast<int>(d)];
    // Lines before from are already in a file; holding them too would write them twice.
    for (size_t i = from; i < lines.size(); ++i) s.held.push_back(std::move(lines[i]));
    // With a bound of 10000, 9990 held and 25 added, the 15 oldest go.
    while (s.held.size() > _settings.memoryLines) {
        s.held.pop_front();
        s.dropped.fetch_add(1, std::memory_order_relaxed);
    }
    // A copy for counters(), as the deque itself belongs to the writer thread.
    s.heldCount = s.held.size();
}

// One write of whole lines; a short or failed write is cut back to where it began.
bool EventStore::writeOut(Destination d, const std::string& buffer, size_t lineCount) {
    Stream& s = _streams[static_cast<int>(d)];
    // The length to return to. Leaving none of the buffer behind lets the caller hold all of its
    // lines without creating repeats.
    const uint64_t start = s.size;
    size_t done = 0;
    // write() may take only part of the buffer, so it is called until everything is in; a call
    // interrupted by a signal is simply repeated.
    while (done < buffer.size()) {
        const ssize_t n = ::write(s.fd, buffer.data() + done, buffer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Taken before ftruncate, which may change errno.
            const std::string why = n < 0 ? errnoText() : "nothing written";
            if (::ftruncate(s.fd, static_cast<off_t>(start)) != 0) { /* the next start cuts the half line */ }
            fail(d, "Cannot write analytics events to " + fileOf(d, s.seq).string() + ": " + why);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    s.size += buffer.size();
    s.written.fetch_add(lineCount, std::memory_order_relaxed);
    return true;
}

// lastChance (closing): what is held is tried once more whenever the last failure was.
void EventStore::writeLines(Destination d, std::vector<std::string>& lines, bool lastChance) {
    Stream& s = _streams[static_cast<int>(d)];
    // Also means a destination that is never used gets no file.
    if (lines.empty() && s.held.empty()) return;
    // During an outage the disk is left alone until the retry time, and new lines join the held
    // ones.
    if (s.failing && !lastChance && now_sec() < s.retryAt_sec) {
        hold(d, lines, 0);
        return;
    }
    // Held lines go in front of the new ones to keep the order. They are moved out of held first,
    // so a new failure puts them back through hold() once.
    if (!s.held.empty()) {
        std::vector<std::string> all(std::make_move_iterator(s.held.begin()), std::make_move_iterator(s.held.end()));
        all.insert(all.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
        s.held.clear();
        s.heldCount = 0;
        lines.swap(all);
    }
    const bool wasFailing = s.failing;
    std::string buffer;
    size_t first = 0;  // the first line of buffer
    // Runs one step past the last line to write what is left in buffer. With rotateBytes 100, a
    // file of 90 and lines of 6, 20 and 30: the first fits (97), the second would make 118, so
    // line one is written and the file rotated; the last step writes 52 bytes to the new file.
    for (size_t i = 0; i <= lines.size(); ++i) {
        const bool last = i == lines.size();
        // Inside the loop because rotate() closes the file, and because the size test below needs
        // s.size. On failure the lines from first on are unwritten and are held.
        if (!openFile(d)) return hold(d, lines, first);
        // The 1 is the newline. The second condition lets a line longer than rotateBytes go into
        // an empty file; otherwise it would rotate without end.
        const bool full = !last && s.size + buffer.size() + lines[i].size() + 1 > _settings.rotateBytes &&
                          s.size + buffer.size() > 0;
        if ((last || full) && !buffer.empty()) {
            // Lines first to i - 1 are in buffer, and they count as written only together.
            if (!writeOut(d, buffer, i - first)) return hold(d, lines, first);
            buffer.clear();
            first = i;
        }
        if (full) rotate(d);
        if (!last) {
            buffer += lines[i];
            buffer += '\n';
        }
    }
    // Reached only when every line, held ones included, is in a file.
    if (wasFailing) {
        s.failing = false;
        engine::Log::info("Analytics events are written again to " + _folder.string());
        // Reading and zeroing in one step makes the next outage report only its own losses.
        if (const uint64_t dropped = s.dropped.exchange(0))
            engine::Log::warning(std::to_string(dropped) + " " + nameOf(d) +
                                 " analytics events were dropped while they could not be written");
    }
}

// Called once buffer has been written, so no line is split between files. The new file itself
// appears at the next openFile.
void EventStore::rotate(Destination d) {
    Stream& s = _streams[static_cast<int>(d)];
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
    ++s.seq;
    s.size = 0;
    prune(d);
}

// Removes the oldest rotated files beyond the count kept, but never one the collector has
// still to accept.
void EventStore::prune(Destination d) {
    Stream& s = _streams[static_cast<int>(d)];
    std::vector<uint64_t> rotated = seqsOf(d);
    // The current file is never a candidate.
    std::erase_if(rotated, [&](uint64_t seq) { return seq >= s.seq; });
    // Without a collector nothing waits to be accepted, so only the count limits what is kept.
    uint64_t acceptedBelow = UINT64_MAX;
    if (!_settings.collectorUrl.empty()) {
        std::lock_guard lock(_cursorMutex);
        acceptedBelow = s.cursorSeq;
    }
    const size_t keep = static_cast<size_t>(std::max(0, _settings.keepRotatedFiles));
    // Files 3 to 12 with 8 to keep: 3 and 4 go, but with the cursor in file 4 only 3 does. The sum
    // on the left avoids an unsigned size - keep falling below zero.
    for (size_t i = 0; i + keep < rotated.size() && rotated[i] < acceptedBelow; ++i) {
        std::error_code ec;
        fs::remove(fileOf(d, rotated[i]), ec);
    }
}

// ---------------------------------------------------------------------------------------
// The uplink to the collector
// ---------------------------------------------------------------------------------------

void EventStore::loadCursor(Destination d) {
    Stream& s = _streams[static_cast<int>(d)];
    uint64_t seq = 0, offset = 0;
    std::ifstream in(_folder / (std::string(nameOf(d)) + ".cursor"));
    if (in) {
        try {
            const nlohmann::json j = nlohmann::json::parse(in);
            seq = j.at("seq").get<uint64_t>();
            offset = j.at("offset").get<uint64_t>();
        } catch (const std::exception& e) {
            engine::Log::warning(std::string("The collector's progress for ") + nameOf(d) +
                                 " events is unreadable; sending its files from the start: " + e.what());
            // Both are reset, as seq may have been read before offset failed.
            seq = offset = 0;
        }
    }
    const std::vector<uint64_t> seqs = seqsOf(d);
    // No saved progress, or progress in a file that is gone: begin with the oldest file there is.
    if (seq == 0 || (!seqs.empty() && seq < seqs.front())) {
        seq = seqs.empty() ? 1 : seqs.front();
        offset = 0;
    }
    std::lock_guard lock(_cursorMutex);
    s.cursorSeq = seq;
    s.cursorOffset = offset;
}

void EventStore::saveCursor(Destination d) {
    Stream& s = _streams[static_cast<int>(d)];
    nlohmann::json j;
    {
        // Held only for the copy, so that prune() on the writer thread does not wait for this file
        // to be written.
        std::lock_guard lock(_cursorMutex);
        j = {{"seq", s.cursorSeq}, {"offset", s.cursorOffset}};
    }
    const std::string text = j.dump();
    std::string error;
    // A failure costs repeats, not records: sending goes on from the cursor in memory, and a later
    // start goes back to the last one saved.
    if (!sdk::writeFileAtomically(_folder / (std::string(nameOf(d)) + ".cursor"), text.data(), text.size(), error))
        engine::Log::warning("Cannot keep the collector's progress: " + error);
}

void EventStore::advanceCursor(Destination d, uint64_t seq, uint64_t offset) {
    Stream& s = _streams[static_cast<int>(d)];
    {
        // Both values change under one lock, so prune() and waitDelivered() cannot see the file of
        // one position with the offset of another.
        std::lock_guard lock(_cursorMutex);
        s.cursorSeq = seq;
        s.cursorOffset = offset;
    }
    saveCursor(d);
}

// Appends lines (whole lines) to the destination's file of refused lines, up to its bound,
// and says so once.
void EventStore::moveAside(Destination d, std::string_view lines, size_t count, const std::string& why) {
    Stream& s = _streams[static_cast<int>(d)];
    const fs::path folder = _folder / "refused";
    const fs::path path = folder / (std::string(nameOf(d)) + "-refused.ndjson");
    std::error_code ec;
    fs::create_directories(folder, ec);
    const uint64_t size = fs::exists(path, ec) ? fs::file_size(path, ec) : 0;
    bool kept = false;
    // Lines that would pass the bound are not added at all, but they are still counted as refused.
    if (size + lines.size() <= _settings.refusedKeepBytes) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            kept = ::write(fd, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
            ::close(fd);
        }
    }
    // fetch_add returns the value before the addition, so count is added again for the total.
    const uint64_t total = s.refused.fetch_add(count, std::memory_order_relaxed) + count;
    engine::Log::warning(std::to_string(count) + " " + nameOf(d) + " analytics event" + (count == 1 ? "" : "s") +
                         " " + why + (kept ? "; moved aside to " + path.string() : "; dropped (" + path.string() +
                                                                                      " is full or cannot be written)") +
                         " (" + std::to_string(total) + " this run)");
}

// Sends the next batch of whole lines after the cursor. sent: the cursor moved (a batch was
// accepted or lines were moved aside), or a refused batch is to be sent again at once in
// halves. Returns false when the collector did not take it and it is to be sent again later.
bool EventStore::sendBatch(Destination d, bool& sent) {
    Stream& s = _streams[static_cast<int>(d)];
    sent = false;
    uint64_t seq, offset;
    {
        // Only the uplink thread moves the cursor while sending, so this copy stays current
        // without the lock.
        std::lock_guard lock(_cursorMutex);
        seq = s.cursorSeq;
        offset = s.cursorOffset;
    }
    for (;;) {
        // Listed before the file is read, and the order matters. If a later file exists now, the
        // writer has finished this one, so finding no line left proves it done. Listing afterwards
        // could miss lines written between the read and a rotation.
        const std::vector<uint64_t> seqs = seqsOf(d);
        const auto later = std::upper_bound(seqs.begin(), seqs.end(), seq);
        std::ifstream in(fileOf(d, seq), std::ios::binary);
        std::string chunk;
        if (in) {
            in.seekg(static_cast<std::streamoff>(offset));
            chunk.resize(_settings.batchBytes);
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            // Near the end of the file fewer bytes arrive than asked for. A line cut off by the
            // end of chunk has no newline and waits for a later batch.
            chunk.resize(static_cast<size_t>(in.gcount()));
        }
        // Whole lines only, at most as many as the batch may hold, each shaped for the store;
        // the batch ends before the first line that is not a record.
        const size_t limit = s.lineLimit ? s.lineLimit : _settings.batchLines;
        std::string body;
        // end counts bytes of the file, not of body, since shaping may change a line's length. The
        // cursor has to move by file bytes.
        size_t end = 0, lines = 0, start = 0;
        bool unreadable = false;
        for (size_t pos = chunk.find('\n'); pos != std::string::npos && lines < limit; pos = chunk.find('\n', start)) {
            std::optional<std::string> shaped = shapeForStore(std::string_view(chunk).substr(start, pos - start));
            if (!shaped) {
                // After three good lines a bad fourth ends the batch: the three are sent, and the
                // next call finds the bad one first and moves it aside.
                unreadable = true;
                if (lines == 0) end = pos + 1;  // the unreadable line alone
                break;
            }
            body += *shaped;
            body += '\n';
            end = start = pos + 1;
            ++lines;
        }
        if (unreadable && lines == 0) {
            moveAside(d, std::string_view(chunk).substr(0, end), 1, "could not be read here (not an analytics record)");
            advanceCursor(d, seq, offset + end);
            sent = true;
            return true;
        }
        if (lines == 0) {
            // The file is done (a later one exists: the writer has moved on), or nothing new yet.
            if (later == seqs.end()) return true;
            // Goes to the next file that exists rather than seq + 1, so a gap in the numbers does
            // not stop the uplink.
            seq = *later;
            offset = 0;
            advanceCursor(d, seq, 0);
            continue;
        }
        char batchId[48];
        // Names the batch by where it starts: file 3 from byte 1024 gives "3-1024".
        std::snprintf(batchId, sizeof batchId, "X-Analytics-Batch: %llu-%llu", static_cast<unsigned long long>(seq),
                      static_cast<unsigned long long>(offset));
        const std::vector<std::string> headers = {"Content-Type: application/x-ndjson",
                                                  std::string("X-Analytics-Destination: ") + nameOf(d), batchId};
        const net::Response r = net::post(_settings.collectorUrl, body, headers, _settings.postTimeout_sec,
                                          &_cancelTransfers);
        const bool accepted = r.ok() && r.status >= 200 && r.status < 300;
        // While closing, an answer is not held against the batch.
        if (!accepted && refusedForGood(r) && !_cancelTransfers) {
            const std::string answer = "HTTP " + std::to_string(r.status) + ": " + firstLine(r.body);
            if (lines > 1) {
                // One line at fault should not hold back the others: halves, until it is alone.
                s.lineLimit = lines / 2;
                sent = true;
                return true;
            }
            // With 3 attempts the first two refusals of a lone line fall through to the failure
            // below and wait out the back-off; the third moves it aside. The minimum of 1 keeps a
            // setting of 0 from changing that rule.
            if (++s.refusals >= std::max(1, _settings.refusedAttempts)) {
                s.refusals = 0;
                moveAside(d, std::string_view(chunk).substr(0, end), 1,
                          "refused by the collector " + std::to_string(_settings.refusedAttempts) + " times (" +
                              answer + ")");
                advanceCursor(d, seq, offset + end);
                sent = true;
                return true;
            }
        }
        if (!accepted) {
            // One warning per outage. The flag is shared by all destinations, as they send to the
            // same collector.
            if (!_uplinkFailing && !_cancelTransfers)
                engine::Log::warning("The analytics collector " + net::redactedUrl(_settings.collectorUrl) +
                                     " did not take a batch (" +
                                     (r.ok() ? "HTTP " + std::to_string(r.status) : r.error) +
                                     "); the events stay on disk and are sent again later");
            _uplinkFailing = true;
            return false;
        }
        if (_uplinkFailing) engine::Log::info("The analytics collector takes events again");
        _uplinkFailing = false;
        s.refusals = 0;
        // Grows back step by step after a split: 1, 2, 4 up to 256, then 500, where the next line
        // returns it to 0, the plain setting.
        if (s.lineLimit) s.lineLimit = std::min(_settings.batchLines, s.lineLimit * 2);
        if (s.lineLimit == _settings.batchLines) s.lineLimit = 0;
        // Only after the answer: moving it earlier would lose the batch if the process died in
        // between.
        advanceCursor(d, seq, offset + end);
        s.delivered.fetch_add(lines, std::memory_order_relaxed);
        sent = true;
        return true;
    }
}

void EventStore::uplinkLoop() {
    engine::Log::setThreadName("analytics-uplink");
    {
        std::unique_lock lock(_mutex);
        // Waits for the writer's repair, since loadCursor and sendBatch read the same files.
        _wakeUplink.wait(lock, [this] { return _ready || _stopping; });
        if (_stopping) return;
    }
    for (int i = 0; i < kDestinationCount; ++i) loadCursor(static_cast<Destination>(i));
    double backoff_sec = 0;
    for (;;) {
        bool anySent = false, failed = false;
        // One batch per destination and round, so a long backlog in one does not starve the
        // others. A failure ends the round, as the rest would meet the same collector.
        for (int i = 0; i < kDestinationCount && !failed; ++i) {
            bool sent = false;
            if (!sendBatch(static_cast<Destination>(i), sent)) failed = true;
            anySent |= sent;
        }
        std::unique_lock lock(_mutex);
        if (_stopping) return;
        if (failed) {
            // By default 1, 2, 4, 8, 16, 32, then 60 seconds; a round without failure starts over.
            backoff_sec = backoff_sec == 0 ? _settings.firstBackoff_sec : std::min(backoff_sec * 2, _settings.maxBackoff_sec);
            // The condition looks at closing alone, so the writer's regular signals do not cut the
            // back-off short.
            _wakeUplink.wait_for(lock, std::chrono::duration<double>(backoff_sec), [this] { return _stopping; });
        } else {
            backoff_sec = 0;
            // Has no condition on purpose: any signal from the writer is a reason to look again.
            // After a sent batch there is no wait, so a backlog goes out without pauses.
            if (!anySent) _wakeUplink.wait_for(lock, std::chrono::seconds(1));
        }
        if (_stopping) return;
    }
}

// Polls every 5 ms. Each round flushes first, then compares the cursor with the end of the newest
// file. Lines moved aside count as done, since the cursor has passed them.
bool EventStore::waitDelivered(double timeout_sec) {
    const double deadline = now_sec() + timeout_sec;
    for (;;) {
        flush();
        bool all = true;
        {
            std::lock_guard lock(_mutex);
            if (_settings.collectorUrl.empty()) return false;
        }
        for (int i = 0; i < kDestinationCount && all; ++i) {
            const Destination d = static_cast<Destination>(i);
            const std::vector<uint64_t> seqs = seqsOf(d);
            // A destination that has written nothing has nothing to wait for.
            if (seqs.empty()) continue;
            std::error_code ec;
            // On an error the size is the largest possible value, which no cursor matches, so the
            // wait goes on.
            const uint64_t size = fs::file_size(fileOf(d, seqs.back()), ec);
            std::lock_guard lock(_cursorMutex);
            const Stream& s = _streams[i];
            all = s.cursorSeq == seqs.back() && s.cursorOffset == size;
        }
        if (all) return true;
        // Tested after the comparison, so even a time-out of 0 checks once.
        if (now_sec() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace sdk::analytics
