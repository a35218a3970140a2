// DebugLog discards unless switched on, and then writes any value at its level; the
// development log writes at the level asked for only while its switch is on.
#include <gtest/gtest.h>

#include "utils_fixture.h"
#include "utils/DebugLog.h"

namespace log_test {
// Checks two logs by setting their switches, writing values and comparing the captured (level,
// text) pairs in order. The switches are global state, so the fixture puts them back after each
// test and the tests can run in any order. Opaque sits in a named namespace because the log writes
// a value without a stream operator as its type name, and the expected text includes that
// namespace.
struct Opaque {};  // no stream operator
}  // namespace log_test

namespace {

struct Score {
    int points;
    friend std::ostream& operator<<(std::ostream& out, const Score& s) { return out << s.points << " pts"; }
};

// Restores both switches whatever a test did.
class LogSwitches : public ::testing::Test {
protected:
    // Only the debug switch is saved. The development switch is set to on afterwards, the state
    // its own test expects at the start.
    void SetUp() override { _debug = DebugLog::IsEnabled(); }
    void TearDown() override {
        DebugLog::SetEnabled(_debug);
        Development::SetActiveLog(true);
    }
    bool _debug = false;
};

// Uses no fixture: it reads the switch as the program start left it.
TEST(DebugLogStart, DiscardsUnlessBuiltForDevelopment) {
#ifdef BK_DEBUG_LOG
    EXPECT_TRUE(DebugLog::IsEnabled());
#else
    EXPECT_FALSE(DebugLog::IsEnabled()) << "the shipped configuration discards";
#endif
}

TEST_F(LogSwitches, DebugLogIsSilentWhenOff) {
    DebugLog::SetEnabled(false);
    LevelCapture log;
    DebugLog::Log("Animation not found: open");
    DebugLog::LogWarning(3);
    DebugLog::LogError(Score{5});
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(LogSwitches, DebugLogWritesAnyValueAtItsLevelWhenOn) {
    DebugLog::SetEnabled(true);
    LevelCapture log;
    const std::string name = "close";
    DebugLog::Log("Animation not found: " + name);
    DebugLog::LogWarning(42);
    DebugLog::LogError(Score{5});
    // A bool is written as the word "true", not as 1.
    DebugLog::Log(true);
    DebugLog::Log(log_test::Opaque{});
    const std::vector<LevelCapture::Line> expected{
        {engine::LogLevel::Info, "Animation not found: close"},
        {engine::LogLevel::Warning, "42"},
        {engine::LogLevel::Error, "5 pts"},
        {engine::LogLevel::Info, "true"},
        {engine::LogLevel::Info, "log_test::Opaque"},
    };
    EXPECT_EQ(log.lines(), expected);
}

TEST_F(LogSwitches, DevelopmentLogFollowsItsSwitch) {
    EXPECT_TRUE(Development::IsActiveLog()) << "on at start";
    LevelCapture log;
    Development::Log("Load Content In:/songs/a.bin");
    Development::Log("Ads - failed", engine::LogLevel::Warning);
    Development::Log("Ads - broken", engine::LogLevel::Error);
    Development::SetActiveLog(false);
    // Leaves no line behind, so the captured list goes straight from "Ads - broken" to "written
    // again".
    Development::Log("not written");
    Development::SetActiveLog(true);
    Development::Log("written again");
    const std::vector<LevelCapture::Line> expected{
        {engine::LogLevel::Info, "Load Content In:/songs/a.bin"},
        {engine::LogLevel::Warning, "Ads - failed"},
        {engine::LogLevel::Error, "Ads - broken"},
        {engine::LogLevel::Info, "written again"},
    };
    EXPECT_EQ(log.lines(), expected);
}

}  // namespace
