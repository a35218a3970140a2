// Renderer: the window or off-screen target, the Render hook, screenshots, and the lists of
// enabled drawables and cameras.
//
//  1. state and lists        2. the frame's drawing        3. window / headless set-up
//  4. screenshots            5. the window on the desktop (whole screen, place and size)
#include "engine/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Drawable.h"
#include "engine/render/PngWriter.h"
#include "engine/render/RenderInternal.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// ---- 1. state and lists --------------------------------------------------------------------

struct TimedShot {
    double time_sec;
    std::string path;
};

// The module's one set of data, shared by all the functions below. window and offscreen are never
// both set. In a headless run renderer stays null until the first frame that is really drawn, so
// code that uses it must allow for null.
struct State {
    bool initialized = false;
    bool headless = false;
    bool ownsVideo = false;
    RendererConfig config;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* offscreen = nullptr;
    int hookId = 0;
    bool fullscreen = false;
    WindowPlacement windowed;           // the place to come back to from the whole screen

    std::vector<Drawable*> drawables;   // enable order
    std::vector<Drawable*> sorted;      // this frame's draw order (reused)
    // Handed out by listDrawable and never reused. Disabling and enabling a drawable again gives
    // it a higher number, which puts it after its equals in the draw order.
    uint64_t nextSubmission = 1;
    std::vector<Camera*> cameras;       // enable order

    std::vector<std::string> shots;     // due on the next rendered frame
    std::vector<TimedShot> timedShots;
    // Filled by collectDueShots and emptied by saveShots, or by renderFrame when there is no
    // target to draw on.
    std::vector<std::string> dueNow;    // reused

    RenderBatch batch;
    RenderStats last;

    std::vector<std::pair<int, std::function<void()>>> overlays;
    int nextOverlay = 1;
};

// Never destroyed: textures and drawables that outlive main() still ask it questions.
State& S() {
    static auto* s = new State();
    return *s;
}

}  // namespace

namespace detail {

// There is no check for duplicates: a drawable listed twice would be drawn twice, and
// unlistDrawable takes out one entry per call.
uint64_t listDrawable(Drawable* d) {
    S().drawables.push_back(d);
    return S().nextSubmission++;
}

void unlistDrawable(Drawable* d) {
    auto& v = S().drawables;
    if (auto it = std::find(v.begin(), v.end(), d); it != v.end()) v.erase(it);
}

void listCamera(Camera* c) { S().cameras.push_back(c); }

// Erasing keeps the order of the others, which matters because Camera::main falls back on the
// front of the list.
void unlistCamera(Camera* c) {
    auto& v = S().cameras;
    if (auto it = std::find(v.begin(), v.end(), c); it != v.end()) v.erase(it);
}

SDL_Renderer* liveRenderer() { return S().renderer; }

}  // namespace detail

// The earliest enabled camera with the tag wins, then the earliest enabled one of any tag. With
// null, drawFrame leaves out the world but still draws the canvas layers.
Camera* Camera::main() {
    for (Camera* c : S().cameras)
        if (c->gameObject().tag() == "MainCamera") return c;
    return S().cameras.empty() ? nullptr : S().cameras.front();
}

// ---- 2. the frame's drawing ----------------------------------------------------------------

namespace {

void drawWorld(State& s, Camera& camera) {
    const Color bg = camera.backgroundColor();
    // Without blending the fill replaces what is there, and it goes straight to SDL, ahead of the
    // world geometry the batch sends later.
    SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(s.renderer, Color32::from(bg).r, Color32::from(bg).g, Color32::from(bg).b, 255);
    const SDL_Rect field{0, 0, Renderer::kLogicalWidth, Renderer::kLogicalHeight};
    SDL_RenderFillRect(s.renderer, &field);

    s.sorted.clear();
    for (Drawable* d : s.drawables)
        if (!d->drawnByUi()) s.sorted.push_back(d);
    // Queue decides first, then sorting order, then age. A drawable with queue 3000, order 0,
    // submission 7 comes before one with 3000, 1, 2. The numbers from listDrawable all differ, so
    // with them no two entries tie and it does not matter that std::sort is not stable.
    std::sort(s.sorted.begin(), s.sorted.end(), [](const Drawable* a, const Drawable* b) {
        if (a->renderQueue() != b->renderQueue()) return a->renderQueue() < b->renderQueue();
        if (a->sortingOrder() != b->sortingOrder()) return a->sortingOrder() < b->sortingOrder();
        return a->submissionIndex() < b->submissionIndex();
    });
    const CameraView view = camera.view();
    for (Drawable* d : s.sorted) d->drawClipped(s.batch, view);
    // Counts the drawables handed to the batch, whether or not they ended up visible.
    s.batch.stats().drawables = static_cast<int>(s.sorted.size());
}

// The order here is the layering: clear, world, canvas, overlays. The flush after the world sends
// its waiting geometry before any canvas layer runs, and dropping the clip at the end keeps it
// from reaching the next frame. The statistics are copied before the overlays, so overlay drawing
// is not in them.
void drawFrame(State& s) {
    s.batch.begin(s.renderer);
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);  // the letterbox bars
    if (Camera* camera = Camera::main()) drawWorld(s, *camera);
    s.batch.flush();
    detail::drawCanvasLayers(s.batch);
    s.batch.end();
    s.batch.setClip(nullptr);
    s.last = s.batch.stats();
    if (!s.overlays.empty()) {
        // A logical size of 0 × 0 turns SDL's scaling off, so overlays draw in output pixels. The
        // clip is cleared in case a callback left one, and the logical size must come back because
        // readFrame and the next frame rely on it. Callbacks must not add or remove overlays, as
        // the loop walks the live vector.
        SDL_RenderSetLogicalSize(s.renderer, 0, 0);
        for (auto& [id, draw] : s.overlays) draw();
        SDL_RenderSetClipRect(s.renderer, nullptr);
        SDL_RenderSetLogicalSize(s.renderer, Renderer::kLogicalWidth, Renderer::kLogicalHeight);
    }
}

// ---- 3. window / headless set-up -----------------------------------------------------------

// Whether a graphics device is there to accelerate drawing. Without one, SDL's "accelerated"
// renderer is OpenGL emulated on the CPU (Mesa's llvmpipe under a virtual X server or a
// remote desktop): a shader compiler and some 100 MiB to draw what SDL's own software
// renderer draws, the same way our headless screenshots are drawn, with less CPU.
bool hasGraphicsDevice() {
#ifdef __linux__
    // With the error code, a missing /dev/dri gives an empty loop instead of an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("render") || name.starts_with("card")) return true;
    }
    // Some drivers have a device node of their own, so an empty /dev/dri does not settle it.
    return std::filesystem::exists("/dev/nvidia0", ec);
#else
    return true;
#endif
}

// On failure this returns with whatever it had already made still in the state; init then calls
// shutdown, which frees it.
bool openWindow(State& s) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::error(std::string("Cannot start SDL video: ") + SDL_GetError());
            return false;
        }
        // Remembered so that shutdown stops the video subsystem only if it was started here, not
        // under another user of it.
        s.ownsVideo = true;
    }
    // SDL reads this hint when a texture is created, so it has to be set before the first one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    int w = s.config.windowWidth, h = s.config.windowHeight;
    // The first window fits the screen it opens on (the first one).
    if (SDL_Rect usable; SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const WindowPlacement fit = Renderer::firstWindow(w, h, {usable.x, usable.y, usable.w, usable.h});
        x = fit.x, y = fit.y, w = fit.width, h = fit.height;
    }
    // A remembered place replaces both position and size from firstWindow. If it is rejected, the
    // fitted values above stay in force.
    if (const auto& p = s.config.placement) {
        if (Renderer::placementOnScreen(*p)) {
            x = p->x, y = p->y, w = p->width, h = p->height;
        } else {
            Log::warning("The remembered window place (" + std::to_string(p->x) + ", " + std::to_string(p->y) + ", " +
                         std::to_string(p->width) + " x " + std::to_string(p->height) +
                         ") is off every screen; opening the window in the middle");
        }
    }
    s.window = SDL_CreateWindow(s.config.title.c_str(), x, y, w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!s.window) {
        Log::error(std::string("Cannot open the window: ") + SDL_GetError());
        return false;
    }
    const Uint32 vsync = s.config.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    // SDL_RENDER_DRIVER in the environment still chooses, as SDL documents.
    if (!hasGraphicsDevice() && !SDL_getenv("SDL_RENDER_DRIVER")) {
        Log::info("No graphics device: drawing with SDL's software renderer");
        // Its frames go to the window as they are, not through an emulated OpenGL texture.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    }
    // Also reached when the software attempt above failed. The chain is software without a device,
    // then accelerated, then software again, and only a null after all of them is an error.
    if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!s.renderer) {
        Log::warning(std::string("No accelerated renderer (") + SDL_GetError() + "), using the software one");
        s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!s.renderer) {
        Log::error(std::string("Cannot make a renderer for the window: ") + SDL_GetError());
        return false;
    }
    SDL_RenderSetLogicalSize(s.renderer, Renderer::kLogicalWidth, Renderer::kLogicalHeight);
    // The result is not checked: if the switch fails, the game goes on in its window.
    if (s.config.fullscreen) Renderer::setFullscreen(true);
    return true;
}

// The headless target is made the first time a frame is drawn.
bool ensureOffscreen(State& s) {
    if (s.renderer) return true;
    s.offscreen = SDL_CreateRGBSurfaceWithFormat(0, s.config.offscreenWidth, s.config.offscreenHeight, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
    // The renderer draws straight into the surface's memory, so the surface must outlive it;
    // shutdown frees them in that order.
    if (s.offscreen) s.renderer = SDL_CreateSoftwareRenderer(s.offscreen);
    if (!s.renderer) {
        Log::error(std::string("Cannot make the off-screen renderer: ") + SDL_GetError());
        if (s.offscreen) SDL_FreeSurface(s.offscreen);
        s.offscreen = nullptr;
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_RenderSetLogicalSize(s.renderer, Renderer::kLogicalWidth, Renderer::kLogicalHeight);
    return true;
}

// ---- 4. screenshots ------------------------------------------------------------------------

// The rendered frame as a surface: the off-screen target, or the window's play field.
SDL_Surface* readFrame(State& s, bool& owned) {
    owned = false;
    if (s.offscreen) return s.offscreen;
    SDL_Rect viewport;
    float sx = 1, sy = 1;
    SDL_RenderGetViewport(s.renderer, &viewport);
    SDL_RenderGetScale(s.renderer, &sx, &sy);
    // The viewport is in logical units, so the scale turns it into device pixels, rounded to the
    // nearest: 1001 units at scale 0.5 give 500.5 + 0.5, cut to 501.
    const int w = std::max(1, static_cast<int>(viewport.w * sx + 0.5f));
    const int h = std::max(1, static_cast<int>(viewport.h * sy + 0.5f));
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    if (SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out->pixels, out->pitch) != 0) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    owned = true;
    return out;
}

void saveShots(State& s) {
    bool owned = false;
    SDL_Surface* frame = readFrame(s, owned);
    for (const std::string& path : s.dueNow) {
        // A missing frame fails every path with SDL's reason; a failed write is logged and the
        // next path is still tried.
        std::string why = frame ? std::string() : SDL_GetError();
        if (!frame || !writePng(frame, path, why)) {
            Log::error("Cannot save the screenshot " + path + ": " + why);
        } else {
            Log::info("Screenshot saved: " + path);
        }
    }
    if (owned) SDL_FreeSurface(frame);
    s.dueNow.clear();
}

// Moves the screenshots due this frame into dueNow; true when there are any.
bool collectDueShots(State& s) {
    if (s.shots.empty() && s.timedShots.empty()) return false;
    for (auto& p : s.shots) s.dueNow.push_back(std::move(p));
    s.shots.clear();
    // On the unscaled clock: a paused game (time scale 0) still has its frames saved.
    const double now = Time::unscaledTimeAsDouble();
    std::erase_if(s.timedShots, [&](TimedShot& t) {
        // The small slack absorbs rounding in a summed clock: a shot for 2.0 is due when the clock
        // reads 1.9999999995. A shot is taken on the first frame at or after its time, not at the
        // exact moment.
        if (t.time_sec > now + 1e-9) return false;
        s.dueNow.push_back(std::move(t.path));
        return true;
    });
    return !s.dueNow.empty();
}

}  // namespace

// Calling it again while running shuts down first, which also drops waiting screenshots; ones
// requested before the first start are kept. A headless start creates no target, leaving that to
// ensureOffscreen.
bool Renderer::init(const RendererConfig& config) {
    State& s = S();
    if (s.initialized) shutdown();
    s.config = config;
    s.headless = config.headless;
    s.last = {};
    if (!s.headless && !openWindow(s)) {
        shutdown();
        return false;
    }
    s.initialized = true;
    s.hookId = Engine::addHook(FramePhase::Render, [] { renderFrame(); });
    return true;
}

// Also cleans up after a failed start, so each resource is tested first. The order matters:
// textures go while their renderer still exists, and the renderer goes before the surface or
// window it draws on. Listed drawables, cameras and overlays stay for the next init.
void Renderer::shutdown() {
    State& s = S();
    if (s.hookId) Engine::removeHook(s.hookId);
    s.hookId = 0;
    Textures::releaseGpu();
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.offscreen) SDL_FreeSurface(s.offscreen);
    if (s.window) SDL_DestroyWindow(s.window);
    if (s.ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s.renderer = nullptr;
    s.offscreen = nullptr;
    s.window = nullptr;
    s.ownsVideo = false;
    s.fullscreen = false;
    s.initialized = false;
    s.shots.clear();
    s.timedShots.clear();
}

bool Renderer::initialized() { return S().initialized; }
bool Renderer::headless() { return S().headless; }

void Renderer::requestScreenshot(const std::string& path) { S().shots.push_back(path); }

void Renderer::requestScreenshotAt(double time_sec, const std::string& path) {
    S().timedShots.push_back({time_sec, path});
}

bool Renderer::screenshotPending() { return !S().shots.empty() || !S().timedShots.empty(); }

void Renderer::renderFrame() {
    State& s = S();
    if (!s.initialized) return;
    const bool shotDue = collectDueShots(s);
    if (s.headless && !shotDue && !s.config.drawEveryFrame) return;
    if (s.headless && !ensureOffscreen(s)) {
        // The due shots are dropped, not tried again on the next frame.
        s.dueNow.clear();
        return;
    }
    drawFrame(s);
    // Saving comes before presenting, because the back buffer's contents are not defined once it
    // has been presented.
    if (shotDue) saveShots(s);
    if (s.window) SDL_RenderPresent(s.renderer);
}

Vec2 Renderer::screenSize() {
    const State& s = S();
    if (!s.initialized) return {};
    if (s.headless) return {static_cast<float>(s.config.offscreenWidth), static_cast<float>(s.config.offscreenHeight)};
    int w = 0, h = 0;
    if (s.renderer) SDL_GetRendererOutputSize(s.renderer, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

// ---- 5. the window on the desktop ----------------------------------------------------------

WindowPlacement framePlacement(WindowPlacement inner, int borderTop, int borderLeft) {
    // An inner area at (100, 130) with a 30-pixel title bar and a 5-pixel left border gives (95,
    // 100). The size stays that of the inner area, and negative borders count as zero.
    inner.x -= std::max(0, borderLeft);
    inner.y -= std::max(0, borderTop);
    return inner;
}

namespace {

WindowPlacement currentPlacement(SDL_Window* window) {
    WindowPlacement p;
    SDL_GetWindowPosition(window, &p.x, &p.y);
    SDL_GetWindowSize(window, &p.width, &p.height);
    // The window is placed by its frame's corner (a window manager puts the frame where it is
    // asked to, the inner area inside it): kept so, it comes back where it was.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0) p = framePlacement(p, top, left);
    return p;
}

}  // namespace

bool Renderer::setFullscreen(bool on) {
    State& s = S();
    if (!s.window) return false;
    if (on == s.fullscreen) return true;
    // Taken before the switch, since afterwards SDL would report the whole-screen geometry.
    if (on) s.windowed = currentPlacement(s.window);
    if (SDL_SetWindowFullscreen(s.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::error(std::string(on ? "Cannot put the window on the whole screen: " : "Cannot leave the whole screen: ") +
                   SDL_GetError());
        return false;
    }
    s.fullscreen = on;
    if (!on) {
        SDL_SetWindowSize(s.window, s.windowed.width, s.windowed.height);
        SDL_SetWindowPosition(s.window, s.windowed.x, s.windowed.y);
    }
    return true;
}

bool Renderer::fullscreen() { return S().fullscreen; }

std::optional<WindowPlacement> Renderer::windowPlacement() {
    State& s = S();
    if (!s.window) return std::nullopt;
    // On the whole screen this is the place to return to, so a caller that stores it never stores
    // the screen's own size.
    return s.fullscreen ? s.windowed : currentPlacement(s.window);
}

bool Renderer::placementOnScreen(const WindowPlacement& p) {
    // At least this much of the window on one screen, so it can be seen and dragged back.
    constexpr int kGrab = 64;
    if (p.width < kGrab || p.height < kGrab) return false;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    const SDL_Rect window{p.x, p.y, p.width, p.height};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds, overlap;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        // The overlap must be large enough on a single display. On a 1920-wide screen starting at
        // 0, a window at x = 1800 shows 120 columns and passes, while one at x = 1870 shows 50 and
        // does not.
        if (SDL_IntersectRect(&window, &bounds, &overlap) && overlap.w >= kGrab && overlap.h >= kGrab) return true;
    }
    return false;
}

WindowPlacement Renderer::firstWindow(int wantedWidth, int wantedHeight, const WindowPlacement& area) {
    constexpr double kShare = 0.9;
    // For a 1080 × 1920 field wanted at full size on a 1920 × 1080 area, h becomes 972 and w = 972
    // · 1080 / 1920 = 546. The window then sits at (687, 54) within the area.
    int h = std::min(wantedHeight, static_cast<int>(area.height * kShare));
    int w = std::min(wantedWidth, h * kLogicalWidth / kLogicalHeight);
    if (w > area.width * kShare) {  // a screen narrower than it is tall
        w = static_cast<int>(area.width * kShare);
        h = w * kLogicalHeight / kLogicalWidth;
    }
    // Keeps both sides at the least size placementOnScreen accepts, even if the area is smaller.
    w = std::max(w, 64), h = std::max(h, 64);
    return {area.x + (area.width - w) / 2, area.y + (area.height - h) / 2, w, h};
}

// True only when presenting waits for a display of about 60 Hz. The range takes in 59, which some
// 59.94 Hz modes report; a 144 Hz display or an unknown rate of 0 gives false.
bool Renderer::vsyncPaces() {
    State& s = S();
    SDL_RendererInfo info;
    if (!s.window || !s.renderer || SDL_GetRendererInfo(s.renderer, &info) != 0) return false;
    if ((info.flags & SDL_RENDERER_SOFTWARE) || !(info.flags & SDL_RENDERER_PRESENTVSYNC)) return false;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(s.window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return false;
    return mode.refresh_rate >= 59 && mode.refresh_rate <= 61;
}

// Changes the live renderer only: configuredVsync still returns the value given to init, while
// vsyncPaces sees the change.
void Renderer::setVsync(bool on) {
    State& s = S();
    if (s.renderer && s.window && SDL_RenderSetVSync(s.renderer, on ? 1 : 0) != 0)
        Log::warning(std::string("Cannot switch the display wait ") + (on ? "on: " : "off: ") + SDL_GetError());
}

int Renderer::screenHeightPixels() {
    State& s = S();
    int w = 0, h = 0;
    if (s.window && s.renderer && SDL_GetRendererOutputSize(s.renderer, &w, &h) == 0 && h > 0) return h;
    return s.config.offscreenHeight > 0 ? s.config.offscreenHeight : kLogicalHeight;
}

float Renderer::pixelsPerUnit() {
    State& s = S();
    int w = 0, h = 0;
    if (!(s.window && s.renderer && SDL_GetRendererOutputSize(s.renderer, &w, &h) == 0 && w > 0 && h > 0)) {
        w = s.config.offscreenWidth > 0 ? s.config.offscreenWidth : kLogicalWidth;
        h = s.config.offscreenHeight > 0 ? s.config.offscreenHeight : kLogicalHeight;
    }
    // The smaller ratio is the one at which the whole field fits, as with the letterbox: 1080 ×
    // 2400 pixels for a 1080 × 1920 field gives min(1, 1.25) = 1.
    return std::min(static_cast<float>(w) / kLogicalWidth, static_cast<float>(h) / kLogicalHeight);
}

const RenderStats& Renderer::lastFrameStats() { return S().last; }

// Overlays run in the order they were added, and before saveShots, so they appear in screenshots.
// The id is what removeOverlay needs; an unknown id there does nothing.
int Renderer::addOverlay(std::function<void()> draw) {
    State& s = S();
    const int id = s.nextOverlay++;
    s.overlays.emplace_back(id, std::move(draw));
    return id;
}

void Renderer::removeOverlay(int id) {
    std::erase_if(S().overlays, [id](const auto& entry) { return entry.first == id; });
}

bool Renderer::configuredVsync() { return S().config.vsync; }
SDL_Window* Renderer::window() { return S().window; }
SDL_Renderer* Renderer::sdlRenderer() { return S().renderer; }

}  // namespace engine
