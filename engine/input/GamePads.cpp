/*
 * Turns SDL's controller events into engine::Input calls. The opened pads sit in one static State,
 * filled by open() and by later device-added events; handle() finds a pad by its joystick instance
 * id and passes the event to button() or stick(). A acts as one pointer shared by the pads, so it
 * is counted across them, while the other inputs only raise key edges. Unplugging and close() both
 * go through remove().
 */
#include "engine/input/GamePads.h"

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

// The stick counts as pushed past this share of its travel, and as back once under the second.
constexpr Sint16 kStickOn = 16384, kStickOff = 8192;

struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    bool aHeld = false;
    int stickX = 0, stickY = 0;  // -1, 0, 1: where the stick counts as pushed
};

// aHeld equals the number of pads whose own aHeld is true; setA() alone changes either.
struct State {
    bool open = false;
    bool ownsSubsystem = false;
    std::vector<Pad> pads;
    int aHeld = 0;  // pads holding A
};

State& S() {
    static State s;
    return s;
}

Pad* find(SDL_JoystickID id) {
    for (Pad& p : S().pads)
        if (p.id == id) return &p;
    return nullptr;
}

// Input knows a single Pad source, so only the first A down and the last A up reach it: with two
// pads the count goes 1, 2, 1, 0, with a press at the first step and a release at the last.
void setA(Pad& pad, bool down) {
    if (pad.aHeld == down) return;
    pad.aHeld = down;
    State& s = S();
    s.aHeld += down ? 1 : -1;
    if (down && s.aHeld == 1) Input::press(PointerSource::Pad);
    if (!down && s.aHeld == 0) Input::release(PointerSource::Pad);
}

void add(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) {
        Log::warning(std::string("Cannot open the game controller: ") + SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (find(id)) {  // opened at start and announced again
        // SDL counts opens per controller, so this gives back only the extra one and the listed
        // pad stays open.
        SDL_GameControllerClose(c);
        return;
    }
    S().pads.push_back(Pad{c, id});
    const char* name = SDL_GameControllerName(c);
    Log::info(std::string("Game controller connected: ") + (name ? name : "unnamed"));
}

void remove(SDL_JoystickID id) {
    State& s = S();
    for (auto it = s.pads.begin(); it != s.pads.end(); ++it) {
        if (it->id != id) continue;
        // Must come before the erase, or the shared count would keep this pad's A and the pointer
        // would stay held.
        setA(*it, false);
        SDL_GameControllerClose(it->controller);
        s.pads.erase(it);
        Log::info("Game controller disconnected");
        return;
    }
}

// One axis of the stick: an edge when it is pushed past half way, none until it comes back.
void stick(int& pushed, Sint16 value, Key negative, Key positive) {
    // Between the thresholds the old state stays, so jitter gives no repeated edges: 20000 gives 1
    // and a key, 10000 keeps 1, 5000 gives 0, and 20000 then presses again. A swing from 20000
    // straight to -20000 presses the negative key.
    const int now = value >= kStickOn ? 1 : value <= -kStickOn ? -1 : (value > -kStickOff && value < kStickOff) ? 0 : pushed;
    if (now == pushed) return;
    pushed = now;
    if (now != 0) Input::pressKey(now < 0 ? negative : positive);
}

void button(Pad& pad, Uint8 which, bool down) {
    if (which == SDL_CONTROLLER_BUTTON_A) {
        setA(pad, down);
        return;
    }
    if (!down) return;
    switch (which) {
        case SDL_CONTROLLER_BUTTON_B: Input::pressKey(Key::Back); break;
        case SDL_CONTROLLER_BUTTON_START: Input::pressKey(Key::Pause); break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: Input::pressKey(Key::Up); break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: Input::pressKey(Key::Down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: Input::pressKey(Key::Left); break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: Input::pressKey(Key::Right); break;
        default: break;
    }
}

}  // namespace

bool GamePads::open() {
    State& s = S();
    if (s.open) return true;
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            Log::warning(std::string("No game controllers: ") + SDL_GetError());
            return false;
        }
        s.ownsSubsystem = true;
    }
    s.open = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) add(i);
    return true;
}

bool GamePads::handle(const SDL_Event& e) {
    State& s = S();
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // Here which is a device index; in the events below it is an instance id.
            if (s.open) add(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            remove(e.cdevice.which);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (Pad* p = find(e.cbutton.which)) button(*p, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            if (Pad* p = find(e.caxis.which)) {
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stick(p->stickX, e.caxis.value, Key::Left, Key::Right);
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stick(p->stickY, e.caxis.value, Key::Up, Key::Down);
            }
            return true;
        default: return false;
    }
}

int GamePads::count() { return static_cast<int>(S().pads.size()); }

void GamePads::close() {
    State& s = S();
    while (!s.pads.empty()) remove(s.pads.back().id);
    // A subsystem that already ran before open() is left running.
    if (s.ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    s.open = s.ownsSubsystem = false;
}

}  // namespace engine
