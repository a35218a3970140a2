// A file dropped onto the window: SDL's drop event (pushed into its queue here, as the desktop
// puts it there, with the dummy video driver) reaches Platform::OnFileDropped with the path when
// the frame's events are read.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"

namespace {

class FileDropTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::setHeadless(false);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        sub = engine::Platform::OnFileDropped.subscribe([this](const std::string& path) { dropped.push_back(path); });
    }
    void TearDown() override {
        sub.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    std::vector<std::string> dropped;
    engine::Subscription sub;
};

TEST_F(FileDropTest, TheDesktopsDropEventArrivesWithItsPath) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup("/home/player/Music/my song.mp3");  // SDL's event owns an SDL string
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_TRUE(dropped.empty()) << "nothing arrives before the frame reads its events";
    engine::Platform::pumpEvents();
    EXPECT_EQ(dropped, std::vector<std::string>{"/home/player/Music/my song.mp3"});
}

TEST_F(FileDropTest, PushFileDropGoesThroughTheSameEventQueue) {
    engine::Platform::pushFileDrop("/tmp/a.ogg");
    engine::Platform::pushFileDrop("/tmp/b.flac");
    EXPECT_TRUE(dropped.empty());
    engine::Platform::pumpEvents();
    EXPECT_EQ(dropped, (std::vector<std::string>{"/tmp/a.ogg", "/tmp/b.flac"}));
}

TEST_F(FileDropTest, ARunWithoutAWindowHearsADropAtOnce) {
    engine::Engine::setHeadless(true);
    engine::Platform::pushFileDrop("/tmp/c.wav");
    engine::Engine::setHeadless(false);
    EXPECT_EQ(dropped, std::vector<std::string>{"/tmp/c.wav"});
}

}  // namespace
