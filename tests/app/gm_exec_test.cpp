// Console commands given on the command line (--gm-exec T=COMMAND) in a headless run: each runs
// at its frame time through the command registry, in the order given, with its result in the
// log as a warning, and the same line gives the same output on every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/game_process.h"
#include "tests/engine/store_fixtures.h"

namespace {

// The console's lines of a run's output, in order: each "Execute:" line and the result after it.
std::vector<std::string> consoleLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    bool resultNext = false;
    for (std::string line; std::getline(in, line);) {
        if (resultNext) lines.push_back(line);
        resultNext = line.find("[main] Execute:") != std::string::npos;
        if (resultNext) lines.push_back(line);
    }
    return lines;
}

TEST(GmExec, CommandsRunAtTheirTimesInOrderWithTheirResultsLogged) {
    bktest::TempDir dir;
    const std::string args = "--headless --seconds 2 --data-dir " + (dir.path() / "data").string() +
                             " --gm-exec '1.5=help nothing' --gm-exec '0.5=quality 1' --gm-exec '0.5=checkquality'"
                             " --gm-exec '1=bogus (checkquality)' --gm-exec '9=quality 2'";
    const bk_test::GameRun first = bk_test::runGameMerged(args);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(consoleLines(first.out), (std::vector<std::string>{
                                           "[info] [main] Execute:quality 1",
                                           "[warning] [main] Quality now set to: Low (1)",
                                           "[info] [main] Execute:checkquality",
                                           "[warning] [main] Low (1)",
                                           "[info] [main] Execute:bogus (checkquality)",
                                           "[warning] [main] ERROR: Unknown command \"bogus\"",
                                           "[info] [main] Execute:help nothing",
                                           "[warning] [main] Command \"nothing\" not found.",
                                       }));
    const bk_test::GameRun second = bk_test::runGameMerged(args);
    EXPECT_EQ(consoleLines(second.out), consoleLines(first.out));
}

}  // namespace
