// A child process saves the game data in a loop while this process kills it with SIGKILL at
// random moments, 200 times. After every kill the save must load, unrepaired, as exactly
// one of the records the child wrote, and never older than the last save it reported done.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "engine/core/Log.h"
#include "tests/progress/progress_fixture.h"

using GameData = GameSave::GameData;

namespace {

// The record a child writes in its n-th save: every field follows n, so a mix of two
// records or a half-written one cannot pass for any record.
GameData recordNumber(int n) {
    GameData d = GameData::NewSave();
    d.dirty = true;
    d.coins = n;
    d.stage = 1 + n % 50;
    d.score = n * 3;
    d.bestScore = n * 7;
    d.selectedItem = std::to_string(n % 8);
    d.lastStageLogged = n - 1;
    d.canContinue = n % 2 == 0;
    d.items = {"0"};
    for (int i = 1; i <= n % 8; ++i) d.items.push_back(std::to_string(i));
    return d;
}

[[noreturn]] void saveForever(int first, int reportFd) {
    for (int n = first;; ++n) {
        GameSave::CurrentGameData() = recordNumber(n);
        GameSave::SaveGameData(false);
        if (write(reportFd, &n, sizeof n) != sizeof n) _exit(2);
    }
}

}  // namespace

TEST_F(ProgressTest, SavesSurviveTwoHundredKills) {
    GameSave::CurrentGameData() = recordNumber(0);
    GameSave::SaveGameData(false);
    engine::LogCapture log;
    std::mt19937 random(20240531);
    int lastLoaded = 0;

    for (int round = 0; round < 200; ++round) {
        // The child opens its own connection: none may be carried across fork.
        engine::SettingsStore::resetShared();
        int reports[2];
        ASSERT_EQ(pipe(reports), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(reports[0]);
            saveForever(lastLoaded + 1, reports[1]);
        }
        close(reports[1]);

        // Let it finish 0..3 saves, then kill it at some point within its next one.
        const int wanted = static_cast<int>(random() % 4);
        int lastReported = lastLoaded;
        for (int i = 0; i < wanted; ++i) ASSERT_EQ(read(reports[0], &lastReported, sizeof lastReported), sizeof(int));
        if (random() % 2) usleep(static_cast<useconds_t>(random() % 1500));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(reports[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the child stopped by itself";

        const GameData& loaded = restart();
        ASSERT_GE(loaded.coins, lastReported) << "round " << round << ": a save reported done was lost";
        ASSERT_EQ(loaded, recordNumber(loaded.coins)) << "round " << round << ": a mixed or half-written record";
        lastLoaded = loaded.coins;
    }
    EXPECT_FALSE(log.contains("cannot be read")) << log.all();
    EXPECT_FALSE(log.contains("GD: new save"));
    EXPECT_FALSE(log.contains("damaged"));
    EXPECT_GT(lastLoaded, 100);  // the children did save along the way
}
