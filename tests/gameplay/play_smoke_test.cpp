// A first run of the real play field: a song starts, its targets come, autoplay finishes it.
#include "tests/gameplay/play_fixture.h"

namespace play_test {
namespace {

TEST_F(PlayTest, SongStartsAndTargetsAreBuilt) {
    open(kTaps);
    ASSERT_TRUE(gc());
    EXPECT_EQ(gc()->state, GameState::Playing);
    ASSERT_TRUE(untilPlaying());
    EXPECT_EQ(gc()->enemies.size(), 4u);
    EXPECT_EQ(gc()->enemyStep(), 0);
    const double b = best();
    frames(30);
    EXPECT_NEAR(best(), b, 1e-3) << "best fire time must stay put while the music plays";
}

}  // namespace
}  // namespace play_test
