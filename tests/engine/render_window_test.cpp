// The window on the desktop: a remembered place is used only when enough of the window shows
// on a screen to be grabbed; one off every screen gives the default place. (The dummy video
// driver of the tests has one 1024 × 768 screen.)
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/render/Renderer.h"

namespace {

TEST(WindowPlacement, OnScreenOnlyWhenEnoughOfTheWindowShows) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Rect screen;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
    struct Case {
        const char* name;
        engine::WindowPlacement p;
        bool on;
    };
    const Case cases[] = {
        {"inside", {100, 100, 540, 960}, true},
        {"partly off the right, grabbable", {screen.w - 100, 50, 540, 960}, true},
        {"a sliver at the right edge", {screen.w - 20, 50, 540, 960}, false},
        {"far off every screen", {5000, 5000, 540, 960}, false},
        {"above the screen", {100, -2000, 540, 960}, false},
        {"too small to be a window", {100, 100, 10, 10}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::Renderer::placementOnScreen(c.p), c.on) << c.name;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

// A window made at its remembered place puts its frame there: the place remembered is the
// frame's corner, so the window comes back where it was (not 20 px lower and 1 px to the right,
// a title bar and a border, at every start).
TEST(WindowPlacement, TheFramesCornerIsRemembered) {
    const engine::WindowPlacement inner{101, 220, 540, 960};
    EXPECT_EQ(engine::framePlacement(inner, 20, 1), (engine::WindowPlacement{100, 200, 540, 960}));
    EXPECT_EQ(engine::framePlacement(inner, 0, 0), inner) << "no frame (a window manager without decorations)";
    EXPECT_EQ(engine::framePlacement(inner, -5, -5), inner) << "a border size that makes no sense changes nothing";
}
