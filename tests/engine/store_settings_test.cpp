// Settings store: typed values, persistence across process restarts and kills, recovery
// from a damaged file, and the in-memory fallback when the file cannot be opened.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <random>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/store/SettingsStore.h"
#include "tests/engine/store_fixtures.h"

namespace fs = std::filesystem;
using engine::SettingsStore;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<fs::path> backupsIn(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().find(".damaged-") != std::string::npos &&
            entry.path().string().find("-wal") == std::string::npos)
            found.push_back(entry.path());
    }
    return found;
}

// Runs body in a child process and returns its exit status (0 when body returned true).
template <class Body>
int inChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SettingsStore, TypedValuesHasAndDelete) {
    bktest::TempDir dir;
    SettingsStore store(dir / "settings.db");
    ASSERT_FALSE(store.inMemory());

    EXPECT_FALSE(store.hasKey("isMusicOn"));
    EXPECT_EQ(store.getInt("isMusicOn", 1), 1);
    EXPECT_TRUE(store.setInt("isMusicOn", 0));
    EXPECT_TRUE(store.setFloat("volume", 0.35f));
    EXPECT_TRUE(store.setString("name", std::string("Chef \xE2\x99\xAA\0tail", 13)));
    EXPECT_TRUE(store.setString("empty", ""));

    EXPECT_EQ(store.getInt("isMusicOn", 1), 0);
    EXPECT_EQ(store.getFloat("volume"), 0.35f);
    EXPECT_EQ(store.getString("name"), std::string("Chef \xE2\x99\xAA\0tail", 13));
    EXPECT_TRUE(store.hasKey("empty"));
    EXPECT_EQ(store.getString("empty", "fallback"), "");

    // A key read as another type than it was written gives the default, as a missing key does.
    EXPECT_EQ(store.getInt("volume", -7), -7);
    EXPECT_EQ(store.getFloat("isMusicOn", 2.5f), 2.5f);
    EXPECT_EQ(store.getString("isMusicOn", "none"), "none");

    // Overwriting changes the type too.
    EXPECT_TRUE(store.setString("isMusicOn", "on"));
    EXPECT_EQ(store.getString("isMusicOn"), "on");
    EXPECT_EQ(store.getInt("isMusicOn", 9), 9);

    EXPECT_TRUE(store.deleteKey("isMusicOn"));
    EXPECT_FALSE(store.hasKey("isMusicOn"));
    EXPECT_TRUE(store.deleteKey("never-there"));
    EXPECT_TRUE(store.deleteAll());
    EXPECT_FALSE(store.hasKey("volume"));
}

TEST(SettingsStore, ValuesSurviveARestartOfTheProcess) {
    bktest::TempDir dir;
    const fs::path db = dir / "settings.db";
    // One process writes and exits; a later one reads, writes more, exits; this one reads all.
    ASSERT_EQ(inChild([&] {
                  SettingsStore store(db);
                  return store.setInt("coins", 120) && store.setFloat("offset", -12.5f) && store.setString("who", "a");
              }),
              0);
    ASSERT_EQ(inChild([&] {
                  SettingsStore store(db);
                  return store.getInt("coins") == 120 && store.setString("who", "b") && store.deleteKey("offset");
              }),
              0);
    SettingsStore store(db);
    EXPECT_EQ(store.getInt("coins"), 120);
    EXPECT_EQ(store.getString("who"), "b");
    EXPECT_FALSE(store.hasKey("offset"));
}

// A child writes in a loop and reports each write once the setter returned; the parent
// kills it with SIGKILL right after reading a report, while the child is somewhere in its
// next writes. Every reported write must be there, whole, and the file must never need
// recovery.
TEST(SettingsStore, AWriteThatReturnedSurvivesKillDashNine) {
    bktest::TempDir dir;
    const fs::path db = dir / "settings.db";
    std::mt19937 random(1234);
    engine::LogCapture log;

    int last = -1;
    for (int round = 0; round < 20; ++round) {
        int pipeFd[2];
        ASSERT_EQ(pipe(pipeFd), 0);
        const int start = last + 1;
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipeFd[0]);
            SettingsStore store(db);
            for (int i = start;; ++i) {
                const std::string text = "payload-" + std::to_string(i) + std::string(static_cast<size_t>(i % 400), 'x');
                if (!store.setString("text", text) || !store.setInt("counter", i)) _exit(3);
                if (write(pipeFd[1], &i, sizeof i) != sizeof i) _exit(4);
            }
        }
        close(pipeFd[1]);
        const int reports = 1 + static_cast<int>(random() % 15);
        for (int n = 0; n < reports; ++n) ASSERT_EQ(read(pipeFd[0], &last, sizeof last), sizeof last);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(pipeFd[0]);
        ASSERT_TRUE(WIFSIGNALED(status));

        SettingsStore store(db);
        const int counter = store.getInt("counter", -1);
        ASSERT_GE(counter, last) << "round " << round;
        const std::string text = store.getString("text");
        const std::string expected = "payload-" + std::to_string(counter);
        const std::string next = "payload-" + std::to_string(counter + 1);
        EXPECT_TRUE(text.rfind(expected, 0) == 0 || text.rfind(next, 0) == 0) << text.substr(0, 20);
        last = counter;
    }
    EXPECT_TRUE(backupsIn(dir.path()).empty());
    EXPECT_FALSE(log.contains("settings database")) << log.all();
}

struct DamageCase {
    const char* name;
    void (*damage)(const fs::path& db);
};

class SettingsStoreDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(SettingsStoreDamage, IsKeptAsABackupAndAFreshStoreStarts) {
    bktest::TempDir dir;
    const fs::path db = dir / "settings.db";
    GetParam().damage(db);
    const std::string damagedBytes = readAll(db);

    engine::LogCapture log;
    {
        SettingsStore store(db);
        EXPECT_FALSE(store.inMemory());
        EXPECT_TRUE(log.contains("The settings database " + db.string() + " is damaged")) << log.all();
        EXPECT_FALSE(store.hasKey("k0"));
        EXPECT_TRUE(store.setInt("fresh", 1));
    }
    const auto backups = backupsIn(dir.path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(readAll(backups[0]), damagedBytes);
    EXPECT_TRUE(log.contains("kept it as " + backups[0].string()));

    log.clear();
    SettingsStore reopened(db);
    EXPECT_EQ(reopened.getInt("fresh"), 1);
    EXPECT_FALSE(log.contains("damaged"));
}

void writeNotADatabase(const fs::path& db) { std::ofstream(db, std::ios::binary) << std::string(8192, '\x5a'); }

void scribbleOverPages(const fs::path& db) {
    {
        SettingsStore store(db);
        const std::string value(200, 'v');
        for (int i = 0; i < 400; ++i) store.setString(std::string("k").append(std::to_string(i)), value);
    }
    // The middle of the file: b-tree pages, not the header.
    std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(fs::file_size(db) / 2));
    f << std::string(4096, '\xff');
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsStoreDamage,
                         ::testing::Values(DamageCase{"NotADatabase", writeNotADatabase},
                                           DamageCase{"CorruptPage", scribbleOverPages}),
                         [](const auto& info) { return std::string(info.param.name); });

// A write that could not be committed says so, is kept for the session, and goes to the
// file as soon as one can be opened.
TEST(SettingsStore, AnUnopenableFileKeepsWritesInMemoryUntilItCanBeOpened) {
    bktest::TempDir dir;
    const fs::path db = dir / "settings.db";
    fs::create_directories(db);  // a folder where the file should be: unopenable even for root

    engine::LogCapture log;
    SettingsStore store(db);
    EXPECT_TRUE(store.inMemory());
    EXPECT_FALSE(store.fileUnreadable());  // no file: nothing of the player's is unknown
    EXPECT_TRUE(log.contains("Cannot open the settings database " + db.string() + " (Is a directory)")) << log.all();
    EXPECT_TRUE(fs::is_directory(db));  // nothing of the player's is moved or removed
    EXPECT_EQ(store.problem().errnum, EISDIR);

    EXPECT_FALSE(store.setInt("isSoundOn", 0));
    EXPECT_FALSE(store.setString("name", "chef"));
    EXPECT_EQ(store.getInt("isSoundOn", 1), 0);
    EXPECT_TRUE(store.hasKey("name"));
    EXPECT_TRUE(store.hasPendingWrites());
    // Retries with the same cause are not logged again.
    EXPECT_EQ(log.count("Is a directory"), 1) << log.all();

    fs::remove(db);
    EXPECT_TRUE(store.flushPending());
    EXPECT_EQ(store.mode(), SettingsStore::Mode::ReadWrite);
    EXPECT_FALSE(store.problem());
    EXPECT_TRUE(log.contains("takes writes again")) << log.all();
    SettingsStore reopened(db);
    EXPECT_EQ(reopened.getInt("isSoundOn", 1), 0);
    EXPECT_EQ(reopened.getString("name"), "chef");
}

TEST(SettingsStore, SharedStoreFollowsTheWritableFolder) {
    bktest::TempDir dir;
    engine::Paths::setDataDir(dir.path());
    SettingsStore::resetShared();
    EXPECT_TRUE(SettingsStore::shared().setInt("isMusicOn", 0));
    EXPECT_EQ(SettingsStore::shared().path(), dir / "settings.db");
    SettingsStore::resetShared();
    EXPECT_EQ(SettingsStore::shared().getInt("isMusicOn", 1), 0);
    SettingsStore::resetShared();
}
