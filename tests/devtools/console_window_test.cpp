// The console drawn in a real window (SDL's dummy video driver under CTest): the FPS box and
// its "Open GM" button clicked through the window's events, the GM window with a long log and
// its page buttons, the game not seeing a click that the console took, and a full-screen
// advert covering the open console, closed by its own button, the console back after it.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "devtools/ConsoleCommands.h"
#include "devtools/GMCommandMobileConsole.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "sdk/ads/AdOverlay.h"

using namespace Brantle::GMConsole;

namespace {

class ConsoleWindow : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::setEchoToStderr(false);
        engine::World::reset();
        engine::Time::reset();
        engine::Input::reset();
        ConsoleCommands::Clear();
        engine::RendererConfig config;
        config.vsync = false;
        if (!engine::Renderer::init(config)) GTEST_SKIP() << "no window here";
        events = engine::Engine::addHook(engine::FramePhase::Input, [] { engine::Platform::pumpEvents(); });
        console = engine::GameObject::create("GMCommandMobileConsole")->addComponent<GMCommandMobileConsole>();
    }
    void TearDown() override {
        sdk::ads::AdOverlay::reset();
        engine::World::reset();  // the console lets go of the GUI while the window is there
        if (events) engine::Engine::removeHook(events);
        engine::Renderer::shutdown();
        engine::Time::reset();
        ConsoleCommands::Clear();
        engine::Log::setEchoToStderr(true);
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::runFrame(1.0 / 60);
    }
    // A left click at window pixels (x, y), as the desktop sends it: the pointer comes over the
    // spot a frame before the button goes down.
    static void click(int x, int y) {
        SDL_Window* window = engine::Renderer::window();
        SDL_WarpMouseInWindow(window, x, y);
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.windowID = SDL_GetWindowID(window);
        move.motion.x = x;
        move.motion.y = y;
        SDL_PushEvent(&move);
        frames(2);
        for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = SDL_GetWindowID(window);
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
            SDL_PushEvent(&e);
        }
    }
    static ImGuiWindow* window(const char* name) {
        ImGuiWindow* w = ImGui::FindWindowByName(name);
        return w && w->WasActive ? w : nullptr;
    }
    GMCommandMobileConsole* console = nullptr;
    int events = 0;
};

TEST_F(ConsoleWindow, OpenGmOpensTheFullScreenWindowAndTheGameDoesNotSeeTheClick) {
    frames(3);
    ASSERT_NE(window("##fps"), nullptr);
    EXPECT_EQ(window("GM Command Tool"), nullptr);
    const ImGuiWindow* box = window("##fps");
    EXPECT_EQ(box->Pos.x, console->startRect.x);
    EXPECT_EQ(box->Pos.y, console->startRect.y);

    // "Open GM" sits under the FPS text in the box.
    bool gameSawPress = false;
    const int watch = engine::Engine::addHook(engine::FramePhase::Animate, [&] { gameSawPress |= engine::Input::pointerDown(); });
    click(static_cast<int>(console->startRect.x + 25), static_cast<int>(console->startRect.y + 23));
    frames(5);
    engine::Engine::removeHook(watch);
    EXPECT_TRUE(console->IsshowGM());
    EXPECT_FALSE(gameSawPress);
    ASSERT_NE(window("GM Command Tool"), nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(engine::Renderer::window(), &w, &h);
    EXPECT_EQ(window("GM Command Tool")->Size.x, static_cast<float>(w));
    EXPECT_EQ(window("GM Command Tool")->Size.y, static_cast<float>(h));
}

TEST_F(ConsoleWindow, ALongLogDrawsOnePageAtATime) {
    for (int i = 0; i < 10000; ++i) engine::Log::info("line " + std::to_string(i) + std::string(i % 7 == 0 ? 1200 : 40, '.'));
    console->setIsshowGM(true);
    console->isShowLogOption = true;
    frames(3);
    ASSERT_NE(window("GM Command Tool"), nullptr);
    ASSERT_NE(window("Show Log option:"), nullptr);
    EXPECT_GE(console->pageCount(), 10000 / 20);
    console->NextPage();
    frames(2);
    EXPECT_EQ(console->indexPage, 1);
    console->setIsshowGM(false);
    frames(2);
    EXPECT_EQ(window("GM Command Tool"), nullptr);
    EXPECT_NE(window("##fps"), nullptr);
}

TEST_F(ConsoleWindow, AFullScreenAdvertCoversTheOpenConsoleAndItsCloseButtonTakesTheClick) {
    console->setIsshowGM(true);
    frames(3);
    ASSERT_NE(window("GM Command Tool"), nullptr);
    sdk::ads::AdOverlay::Show show;
    show.duration_sec = 0.5;  // an interstitial whose close button shows after half a second
    bool closed = false;
    sdk::ads::AdOverlay::install();
    ASSERT_TRUE(sdk::ads::AdOverlay::open(show, {.clicked = {}, .ended = {}, .closed = [&] { closed = true; }}));
    // A window's adverts count in real time.
    const int guiFrames = ImGui::GetFrameCount();
    for (int i = 0; i < 400 && !sdk::ads::AdOverlay::closeButtonShown(); ++i) {
        frames(1);
        SDL_Delay(5);
    }
    ASSERT_TRUE(sdk::ads::AdOverlay::closeButtonShown());
    EXPECT_EQ(ImGui::GetFrameCount(), guiFrames) << "the advert covers the console: it builds no GUI, so draws none";

    // The close button, in window pixels.
    const engine::Rect r = sdk::ads::AdOverlay::closeButtonRect();
    int w = 0, h = 0;
    SDL_GetWindowSize(engine::Renderer::window(), &w, &h);
    const float scale = std::min(static_cast<float>(w) / 1080, static_cast<float>(h) / 1920);
    const float left = (static_cast<float>(w) - 1080 * scale) / 2, top = (static_cast<float>(h) - 1920 * scale) / 2;
    click(static_cast<int>(left + (r.x + r.width / 2) * scale), static_cast<int>(top + (r.y + r.height / 2) * scale));
    frames(3);
    EXPECT_TRUE(closed) << "the click reached the advert";
    EXPECT_FALSE(sdk::ads::AdOverlay::isOpen());
    frames(2);
    EXPECT_GT(ImGui::GetFrameCount(), guiFrames);
    EXPECT_NE(window("GM Command Tool"), nullptr) << "the console is back, still open";
    EXPECT_TRUE(console->IsshowGM());
}

}  // namespace
