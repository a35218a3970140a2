/*
 * Turns SDL's event queue into calls on the engine's input, pause and quit functions, each press
 * and release carrying its age in seconds. `collectEvents` moves waiting events into a fixed
 * buffer between frames, and `pumpEvents` replays that buffer and then drains what SDL still
 * holds, so events keep their order. Both paths meet in `handle`, which offers the event to the
 * registered observers first and dispatches it only if none of them kept it. The buffer, its count
 * and the frame instant are plain globals without locks, so these calls belong on one thread.
 */
#include "engine/platform/Platform.h"

#include <SDL.h>

#include <array>
#include <chrono>
#include <string>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/GamePads.h"
#include "engine/input/Input.h"
#include "engine/input/Keys.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

// Events read between frames, with the moment they were read. A full buffer leaves the rest
// in SDL's queue for the frame to read (stamped by SDL).
struct Collected {
    SDL_Event event;
    Clock::time_point readAt;
};
std::array<Collected, 256> g_collected;
// Only slots below this count hold events: `collectEvents` appends, and `pumpEvents` sets it back
// to 0 after replaying them.
size_t g_collectedCount = 0;

// Window pixels → logical 1080 × 1920 pixels through the renderer's letterbox.
Vec2 toLogical(Uint32 windowId, float x, float y, bool normalized) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    // An event may name a window SDL no longer knows, so the one under the mouse stands in. With
    // neither, the coordinates go back unchanged, still 0 to 1 if they came normalized.
    if (!window) window = SDL_GetMouseFocus();
    if (!window) return {x, y};
    if (normalized) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        // A normalized x of 0.5 in a window 1280 wide becomes 640 before the renderer maps it.
        x *= static_cast<float>(w);
        y *= static_cast<float>(h);
    }
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    if (!renderer) return {x, y};
    float lx = 0, ly = 0;
    SDL_RenderWindowToLogical(renderer, static_cast<int>(x), static_cast<int>(y), &lx, &ly);
    return {lx, ly};
}

// The measuring trace (BK_INPUT_TRACE), opened on first use.
FILE* trace() {
    // The initialiser runs once, so the variable is read a single time and a failed open is
    // remembered as null, not retried at every click.
    static FILE* f = [] {
        const char* path = std::getenv("BK_INPUT_TRACE");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    return f;
}
// Set by `pumpEvents` before it handles any event. In a trace line, this instant minus the age
// gives the moment the event was read.
Clock::time_point g_frameInstant;

void traceEdge(bool down, double age_sec) {
    if (FILE* f = trace()) {
        std::fprintf(f, "%s %.6f %.6f\n", down ? "down" : "up",
                     std::chrono::duration<double>(g_frameInstant.time_since_epoch()).count(), age_sec);
        std::fflush(f);
    }
}

std::vector<std::pair<int, Platform::EventObserver>>& observers() {
    static std::vector<std::pair<int, Platform::EventObserver>> o;
    return o;
}
int g_nextObserver = 1;

// True when an observer keeps the event from the game. Only pointer and key events can be
// kept: quitting, focus and file drops always reach the game.
bool observed(const SDL_Event& e) {
    bool kept = false;
    // The observer is called on the left of `||` so that it runs even when an earlier one has kept
    // the event; swapped, the later ones would miss it. Observers must not add or remove observers
    // from inside this call, as the vector is being iterated.
    for (auto& [id, observer] : observers()) kept = observer(e) || kept;
    switch (e.type) {
        case SDL_MOUSEMOTION: case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN: case SDL_FINGERUP: case SDL_FINGERMOTION:
        case SDL_KEYDOWN: case SDL_KEYUP: case SDL_TEXTINPUT: case SDL_TEXTEDITING:
            return kept;
        default: return false;
    }
}

void handle(const SDL_Event& e, double age_sec) {
    if (!observers().empty() && observed(e)) return;
    switch (e.type) {
        case SDL_QUIT: Engine::requestQuit(); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                Engine::setPaused(true);
            // Only regained focus resumes; a window restored without focus stays paused.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Engine::setPaused(false);
            break;
        // With a logical size set, SDL already reports mouse coordinates in logical pixels.
        case SDL_MOUSEMOTION:
            // SDL can also report a touch as mouse events under this id. The finger cases handle
            // touches, so taking these too would count one tap twice.
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                Input::move({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // The pointer moves first, so the press or release takes effect at the event's own
            // position.
            Input::move({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
            if (e.type == SDL_MOUSEBUTTONDOWN) Input::press(PointerSource::Mouse, age_sec);
            else Input::release(PointerSource::Mouse, age_sec);
            traceEdge(e.type == SDL_MOUSEBUTTONDOWN, age_sec);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            Input::move(toLogical(e.tfinger.windowID, e.tfinger.x, e.tfinger.y, true));
            if (e.type == SDL_FINGERDOWN) Input::press(PointerSource::Touch, age_sec);
            if (e.type == SDL_FINGERUP) Input::release(PointerSource::Touch, age_sec);
            break;
        case SDL_DROPFILE:
            if (e.drop.file) {
                // Copied before the free, because the handlers of `OnFileDropped` run after SDL's
                // text is gone.
                const std::string path = e.drop.file;
                SDL_free(e.drop.file);  // SDL hands the text over to us
                Platform::OnFileDropped.raise(path);
            }
            break;
        case SDL_KEYDOWN:
            Keys::keyDown(e.key.keysym.scancode, age_sec, e.key.repeat != 0);
            break;
        case SDL_KEYUP:
            Keys::keyUp(e.key.keysym.scancode, age_sec);
            break;
        // Touchpads scroll in fractions of a notch, in the direction the desktop is set to.
        case SDL_MOUSEWHEEL: Input::addWheel({e.wheel.preciseX, e.wheel.preciseY}); break;
        default:
            GamePads::handle(e);
            break;
    }
}

}  // namespace

void Platform::pushFileDrop(const std::string& path) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || Engine::headless()) {
        OnFileDropped.raise(path);
        return;
    }
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    // Allocated by SDL because `handle` releases it with `SDL_free`, as it does for a real drop.
    e.drop.file = SDL_strdup(path.c_str());
    e.drop.timestamp = SDL_GetTicks();
    // A negative result means the event was not queued, so the text is still ours to free and the
    // drop is raised directly.
    if (SDL_PushEvent(&e) < 0) {
        SDL_free(e.drop.file);
        OnFileDropped.raise(path);
    }
}

void Platform::shutdown() { SDL_Quit(); }

bool Platform::showErrorBox(const std::string& title, const std::string& text) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

bool Platform::showInfoBox(const std::string& title, const std::string& text) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr) == 0;
}

int Platform::addEventObserver(EventObserver observer) {
    // Ids count upwards and are not handed out again, so removing an old id cannot hit a newer
    // observer.
    const int id = g_nextObserver++;
    observers().emplace_back(id, std::move(observer));
    return id;
}

void Platform::removeEventObserver(int id) {
    std::erase_if(observers(), [id](const auto& entry) { return entry.first == id; });
}

void Platform::collectEvents() {
    SDL_PumpEvents();
    // One stamp serves the whole batch, taken right after the pump that brought the events in.
    const Clock::time_point now = Clock::now();
    while (g_collectedCount < g_collected.size()) {
        Collected& slot = g_collected[g_collectedCount];
        // Takes one event off the queue without pumping again, unlike `SDL_PollEvent`, so nothing
        // newer than the stamp is pulled in here. The count grows only after a successful read.
        if (SDL_PeepEvents(&slot.event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) break;
        slot.readAt = now;
        ++g_collectedCount;
    }
}

void Platform::pumpEvents() {
    const Clock::time_point frame = Clock::now();
    g_frameInstant = frame;
    // The collected events left SDL's queue earlier, so they go before the ones still in it. One
    // read 4 ms before this frame gets an age of 0.004.
    for (size_t i = 0; i < g_collectedCount; ++i)
        handle(g_collected[i].event, std::chrono::duration<double>(frame - g_collected[i].readAt).count());
    g_collectedCount = 0;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // SDL's own stamp, in whole milliseconds, of when it read the event.
        const Uint32 age_ms = SDL_GetTicks() - e.common.timestamp;  // modulo 2^32, like the stamp
        // A stamp of 5000 read at tick 5016 gives 0.016. A stamp slightly ahead of the clock wraps
        // to a huge number, and the limit turns that, like any age of a second or more, into 0.
        handle(e, age_ms < 1000 ? age_ms / 1000.0 : 0.0);
    }
}

}  // namespace engine
