// Renderer: the window (or the off-screen target of a headless run) and the frame's drawing.
//
//   engine::Renderer::init({.headless = false});    // a 540 × 960 window, letterboxed 1080 × 1920
//   ... each frame: engine::Engine::runFrame(dt);   // its Render hook draws and presents
//   engine::Renderer::requestScreenshot("shot.png"); // saved by the next rendered frame
//   engine::Renderer::shutdown();
//
// Windowed: an SDL window (resizable) whose renderer has the 1080 × 1920 logical size, so
// any window shape shows the whole play field with black bars, and SDL reports mouse and
// touch positions in logical pixels. Presents with vsync.
// Headless: no window. Nothing is drawn unless a screenshot is asked for; then the frame is
// drawn by SDL's software renderer into an off-screen surface and saved as PNG.
//
// A frame draws: black bars, the main camera's background, every enabled Drawable through
// the main camera (sorted by sorting order, then enable order), then the Canvas layers.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Screen.h"
#include "engine/render/RenderBatch.h"

struct SDL_Window;
struct SDL_Renderer;

namespace engine {

// Where a window stands on the desktop, in screen pixels: the corner of its frame (where a
// window is put when it is made or moved) and the size of its inner area.
struct WindowPlacement {
    int x = 0, y = 0, width = 540, height = 960;
    bool operator==(const WindowPlacement&) const = default;
};
// The placement of a window whose inner area is `inner`, with a frame that many pixels wide
// above and to the left of it.
WindowPlacement framePlacement(WindowPlacement inner, int borderTop, int borderLeft);

struct RendererConfig {
    bool headless = false;
    std::string title = "Beat Kitchen";
    int windowWidth = 540;      // windowed: the window's first size
    int windowHeight = 960;
    // Windowed: a remembered place and size; one that is off every screen is ignored (with a
    // warning) and the window opens centred at the first size.
    std::optional<WindowPlacement> placement;
    bool fullscreen = false;    // windowed: start on the whole screen
    bool vsync = true;
    int offscreenWidth = 1080;  // headless: the screenshot's size (letterboxed when not 9:16)
    int offscreenHeight = 1920;
    bool drawEveryFrame = false;  // headless: draw off screen every frame, not only for screenshots
};

class Renderer {
public:
    static constexpr int kLogicalWidth = engine::kLogicalWidth;  // the logical screen (engine/core/Screen.h)
    static constexpr int kLogicalHeight = engine::kLogicalHeight;

    // Opens the window (or prepares the headless target) and joins the frame loop's Render
    // phase. Returns false, with the reason logged, when the window cannot be made.
    static bool init(const RendererConfig& config = {});
    // Leaves the frame loop, releases GPU textures, closes the window. Safe to call twice.
    static void shutdown();
    static bool initialized();
    static bool headless();

    // Saves the next rendered frame as a PNG (repeatable; each request is one file).
    static void requestScreenshot(const std::string& path);
    // Saves the first rendered frame whose unscaled time (engine::Time) is at least time_sec.
    static void requestScreenshotAt(double time_sec, const std::string& path);
    static bool screenshotPending();

    // Draws the frame now (the Render hook calls it): windowed, always, then presents;
    // headless, only when a screenshot is due.
    static void renderFrame();

    // The screen's size in pixels: the window's drawable area, or the headless target's size.
    // (0, 0) before init.
    static Vec2 screenSize();
    // The window on the whole screen (desktop resolution) or back in its place. False when
    // there is no window or the system refuses (logged).
    static bool setFullscreen(bool on);
    static bool fullscreen();
    // The window's place and size when it is not on the whole screen (while it is, the place
    // it had before); none when headless.
    static std::optional<WindowPlacement> windowPlacement();
    // Whether a placement shows enough of the window on some screen to grab it.
    static bool placementOnScreen(const WindowPlacement& placement);
    // Presents wait for a 60 Hz display (vsync on, a renderer that honours it, a screen at
    // 59-61 Hz): the display paces the frames.
    static bool vsyncPaces();
    // The first window on a screen whose usable area (without panels and docks) is given:
    // the wanted size, shrunk to at most 90 % of the usable height (and width), kept
    // portrait 9:16, in the middle of the area.
    static WindowPlacement firstWindow(int wantedWidth, int wantedHeight, const WindowPlacement& usableArea);
    // Presents wait for the display's refresh (on by default); off, the frame loop paces
    // itself and can read input between frames.
    static void setVsync(bool on);
    // The screen in device pixels: the window's drawable height (headless, or before a window
    // is open: the off-screen picture's), and how many device pixels one logical unit takes
    // (the letterbox's scale).
    static int screenHeightPixels();
    static float pixelsPerUnit();

    // What the last drawn frame took.
    static const RenderStats& lastFrameStats();
    // SDL objects (the GM console's ImGui backend needs them); null when headless or closed.
    static SDL_Window* window();
    static SDL_Renderer* sdlRenderer();

    // Overlays draw after the canvas layers, before a screenshot is taken and the frame is
    // presented, in window pixels: the renderer's logical size is lifted while they draw (scale
    // 1, the whole window) and set again afterwards. The GM console draws this way. Returns an
    // id for removeOverlay.
    static int addOverlay(std::function<void()> draw);
    static void removeOverlay(int id);

    // Whether the window was opened to wait for the display's refresh (RendererConfig::vsync):
    // what a quality level that allows vsync goes back to.
    static bool configuredVsync();
};

}  // namespace engine
