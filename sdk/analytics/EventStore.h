// Where every analytics destination keeps what it would send: one JSON object per line in
// files under the writable folder's analytics/ (engine-000001.ndjson, cloud-000001.ndjson,
// ...), rotated by size, written by a thread of their own so the main thread never waits for
// the disk. When a collector URL is set, the lines are also sent there as NDJSON batches
// over HTTP, retried with back-off, and a file stays on disk until the collector has
// accepted all of it.
//
// Safety at every step:
//  - A record is appended with one write of whole lines. A process killed in the middle of
//    a write can leave a half line at the end of the newest file: the next start cuts it
//    off, so a file never holds a half line.
//  - The collector's progress (file and offset) is kept beside the files and moved only
//    after the collector accepted a batch: a kill between the two resends that batch, so
//    every record arrives at least once; each record carries a unique "event_id" for the
//    collector to drop repeats.
//  - A folder that cannot be written (read-only, disk full): one error, the records are
//    held in memory up to a bound (the oldest dropped beyond it, and counted), the write is
//    tried again every few seconds, and the game carries on.
//  - Rotated files are kept up to a count per destination; a file the collector has not
//    accepted yet is never removed.
//  - A batch the collector refuses for good (it cannot read it, rather than cannot take
//    anything now) is split in halves until the line at fault is alone; that line, refused
//    a few times more, is moved aside to analytics/refused/<destination>-refused.ndjson with one
//    warning, and the lines after it go on. A line the game itself cannot read is moved
//    aside at once.
//
// Who sent a record: the device id is made once per data folder and kept in its settings
// store; each run of the game is a session of that device, numbered in the same store.
// Headless runs take the device id a new folder gets from setNewDeviceId (the game's
// --device-id; by default kHeadlessDeviceId) and derive the session id from the device id
// and the session's number, and the record ids from the session id, so a headless run stays
// a pure function of its arguments and its data folder while different devices, and
// different sessions of one device, never share an id.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sdk::analytics {

enum class Destination { Engine, Cloud, Attribution, Social };
inline constexpr int kDestinationCount = 4;
const char* nameOf(Destination destination);

struct StoreSettings {
    std::filesystem::path folder;   // empty: the writable folder's analytics/
    std::string collectorUrl;       // empty: keep on disk only, send nothing
    size_t rotateBytes = 4 << 20;
    int keepRotatedFiles = 8;
    size_t memoryLines = 10000;     // held per destination while the folder cannot be written
    double writeInterval_sec = 0.2;
    double retryWrite_sec = 5;
    size_t batchLines = 500;
    size_t batchBytes = 512 << 10;
    double postTimeout_sec = 10;
    double firstBackoff_sec = 1;
    double maxBackoff_sec = 60;
    int refusedAttempts = 3;              // a line refused this often is moved aside
    uint64_t refusedKeepBytes = 16 << 20; // the moved-aside file of a destination grows no further
};

// The device id of a headless run's data folder made without --device-id.
inline constexpr const char* kHeadlessDeviceId = "00000000-0000-4000-8000-000000000001";

class EventStore {
public:
    // The store of the game's destinations.
    static EventStore& shared();

    EventStore() = default;
    ~EventStore();
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    // Takes effect at once: what ran before is flushed and stopped, the next append starts
    // again with these settings.
    void configure(StoreSettings settings);
    StoreSettings settings() const;
    std::filesystem::path folder() const;

    // One record: a JSON object, without a newline. Any thread; never waits for the disk.
    void append(Destination destination, std::string line);

    // The ids every record carries: this run's session, and the install's device (kept in
    // the settings store).
    std::string sessionId();
    std::string deviceId();
    // The device id a data folder without one takes (empty: a random one in a window,
    // kHeadlessDeviceId headless). A folder that has one keeps it.
    void setNewDeviceId(std::string id);
    // A device id the game accepts: 1 to 64 letters, digits, '-', '_' or '.'.
    static bool validDeviceId(std::string_view id);

    // Waits until every record appended so far is written (or held, when the folder cannot
    // be written).
    void flush();
    // Flushes and stops the threads; a later append starts them again.
    void close();

    struct Counters {
        uint64_t written = 0;
        uint64_t dropped = 0;
        uint64_t delivered = 0;
        uint64_t refused = 0;  // moved aside: refused by the collector, or not a record
        size_t held = 0;
    };
    Counters counters(Destination destination) const;
    // Waits until the collector has accepted every record on disk; false after timeout_sec.
    bool waitDelivered(double timeout_sec);

private:
    struct Stream {
        // Under _mutex.
        std::vector<std::string> incoming;
        // Writer thread only.
        int fd = -1;
        uint64_t seq = 0;
        uint64_t size = 0;
        std::deque<std::string> held;
        bool failing = false;
        double retryAt_sec = 0;
        // Under _cursorMutex.
        uint64_t cursorSeq = 0;
        uint64_t cursorOffset = 0;
        // Uplink thread only: the lines the next batch may hold (0: batchLines) and how often
        // the line at the cursor has been refused on its own.
        size_t lineLimit = 0;
        int refusals = 0;
        // Counters.
        std::atomic<uint64_t> written{0};
        std::atomic<uint64_t> dropped{0};
        std::atomic<uint64_t> delivered{0};
        std::atomic<uint64_t> refused{0};
        std::atomic<size_t> heldCount{0};
    };

    void startLocked();
    void writerLoop();
    void uplinkLoop();
    void repairNewest(Destination d);
    void writeLines(Destination d, std::vector<std::string>& lines, bool lastChance);
    bool openFile(Destination d);
    bool writeOut(Destination d, const std::string& buffer, size_t lineCount);
    void rotate(Destination d);
    void prune(Destination d);
    void hold(Destination d, std::vector<std::string>& lines, size_t from);
    void fail(Destination d, const std::string& why);
    bool sendBatch(Destination d, bool& sent);
    void advanceCursor(Destination d, uint64_t seq, uint64_t offset);
    void moveAside(Destination d, std::string_view lines, size_t count, const std::string& why);
    std::filesystem::path fileOf(Destination d, uint64_t seq) const;
    std::vector<uint64_t> seqsOf(Destination d) const;
    void saveCursor(Destination d);
    void loadCursor(Destination d);

    mutable std::mutex _mutex;
    std::condition_variable _wakeWriter;
    std::condition_variable _flushed;
    std::condition_variable _wakeUplink;
    StoreSettings _settings;
    std::filesystem::path _folder;
    std::array<Stream, kDestinationCount> _streams;
    size_t _queued = 0;
    uint64_t _flushWanted = 0;
    uint64_t _flushDone = 0;
    bool _running = false;
    bool _stopping = false;
    bool _ready = false;  // the writer has repaired the files; the uplink may read
    std::atomic<bool> _cancelTransfers{false};
    std::string _sessionId;
    std::string _deviceId;
    std::string _newDeviceId;
    std::string _sessionDevice;  // the device _sessionId was made for
    int _sessionNumber = 0;
    bool _storeDeviceId = false;
    bool _storeSessionNumber = false;
    std::thread _writer;
    std::thread _uplink;
    mutable std::mutex _cursorMutex;
    bool _uplinkFailing = false;
};

}  // namespace sdk::analytics
