// The keyboard by key position and game pads: what each key does (the play keys as the
// pointer without a place, the menu keys, key repeat only where it helps), play keys the
// player chose, the next key handed to the settings page, scripted keys and the wheel, and a
// game controller plugged in, used and pulled out (SDL's virtual joystick).
#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/input/GamePads.h"
#include "engine/input/Keys.h"
#include "engine/input/ScriptedInput.h"
#include "engine_fixture.h"

using namespace engine;

namespace {

// Feeds key, script and game pad events into real engine frames and reads from Input what each
// frame made of them. Presses and releases show only in the frame they land in, so the tests read
// them right after that frame and before running another. KeysTest starts and ends with Keys
// reset, since that state is static and would carry over between tests. GamePadTest adds an SDL
// virtual joystick, whose changes reach GamePads as SDL events during a frame's input phase.
class KeysTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Keys::reset();
    }
    void TearDown() override {
        Keys::reset();
        // A test that stops early can leave scripted events unplayed; they must not reach the next
        // test.
        ScriptedInput::clear();
        EngineTest::TearDown();
    }
    // What one frame with this key pressed (and then released, on the next frame) shows.
    struct Seen {
        bool pointerDown = false, atPosition = false, pointerUp = false;
        unsigned keys = 0;
    };
    // Runs two frames, one for the press and one for the release. The press is read between them
    // because the second frame replaces it. With repeat set, only the key down is marked as a
    // repeat.
    static Seen tap(Scancode key, bool repeat = false) {
        Seen seen;
        runFrameWithInput([&] { Keys::keyDown(key, 0, repeat); }, kFrame);
        seen.pointerDown = Input::pointerDown();
        seen.atPosition = Input::pointerDownAtPosition();
        // Key number k sets bit k, so one number holds every key seen. Key::Pause has to stay the
        // last key: one added after it would go unnoticed here.
        for (int k = 0; k <= static_cast<int>(Key::Pause); ++k)
            if (Input::keyPressed(static_cast<Key>(k))) seen.keys |= 1u << k;
        runFrameWithInput([&] { Keys::keyUp(key); }, kFrame);
        seen.pointerUp = Input::pointerUp();
        return seen;
    }
    static unsigned bit(Key k) { return 1u << static_cast<int>(k); }
};

TEST_F(KeysTest, EachKeyDoesItsOneThing) {
    const struct {
        SDL_Scancode key;
        bool plays;
        unsigned keys;
    } cases[] = {
        {SDL_SCANCODE_SPACE, true, 0},   {SDL_SCANCODE_Z, true, 0},
        {SDL_SCANCODE_X, true, 0},       {SDL_SCANCODE_Q, false, 0},
        {SDL_SCANCODE_ESCAPE, false, bit(Key::Back)},
        {SDL_SCANCODE_F11, false, bit(Key::Fullscreen)},
        {SDL_SCANCODE_UP, false, bit(Key::Up)},        {SDL_SCANCODE_DOWN, false, bit(Key::Down)},
        {SDL_SCANCODE_LEFT, false, bit(Key::Left)},    {SDL_SCANCODE_RIGHT, false, bit(Key::Right)},
        {SDL_SCANCODE_TAB, false, bit(Key::Next)},     {SDL_SCANCODE_RETURN, false, bit(Key::Confirm)},
        {SDL_SCANCODE_KP_ENTER, false, bit(Key::Confirm)},
    };
    // The masks are compared whole, so a key that also triggers a second action fails. Q expects
    // nothing at all, as it is not a play key until a player chooses it.
    for (const auto& c : cases) {
        const Seen seen = tap(c.key);
        EXPECT_EQ(seen.pointerDown, c.plays) << SDL_GetScancodeName(c.key);
        EXPECT_EQ(seen.pointerUp, c.plays) << SDL_GetScancodeName(c.key);
        EXPECT_FALSE(seen.atPosition) << "a key has no place on the screen: " << SDL_GetScancodeName(c.key);
        EXPECT_EQ(seen.keys, c.keys) << SDL_GetScancodeName(c.key);
    }
    // Shift goes down in a frame of its own and stays down through both frames of the Tab tap,
    // which turns Next into Previous.
    runFrameWithInput([] { Keys::keyDown(SDL_SCANCODE_RSHIFT); }, kFrame);
    EXPECT_EQ(tap(SDL_SCANCODE_TAB).keys, bit(Key::Previous));
    runFrameWithInput([] { Keys::keyUp(SDL_SCANCODE_RSHIFT); }, kFrame);
    EXPECT_EQ(tap(SDL_SCANCODE_TAB).keys, bit(Key::Next));
    // The system's key repeat walks a menu, and never steps back twice.
    EXPECT_EQ(tap(SDL_SCANCODE_DOWN, true).keys, bit(Key::Down));
    EXPECT_EQ(tap(SDL_SCANCODE_ESCAPE, true).keys, 0u);
}

TEST_F(KeysTest, PlayKeysThePlayerChoseReplaceTheOldOnes) {
    runFrameWithInput([] { Keys::keyDown(SDL_SCANCODE_SPACE); }, kFrame);
    ASSERT_TRUE(Input::pointerHeld());
    // Called between frames with Space still down. The check that follows runs no frame, so the
    // hold must end within this call.
    Keys::setPlayKeys({SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E});
    EXPECT_FALSE(Input::pointerHeld()) << "a key held as it stops being a play key lets go";
    EXPECT_FALSE(tap(SDL_SCANCODE_SPACE).pointerDown);
    for (SDL_Scancode k : {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E}) EXPECT_TRUE(tap(k).pointerDown);
    // Two play keys held, one let go: still held.
    runFrameWithInput([] { Keys::keyDown(SDL_SCANCODE_Q); Keys::keyDown(SDL_SCANCODE_W); }, kFrame);
    runFrameWithInput([] { Keys::keyUp(SDL_SCANCODE_Q); }, kFrame);
    EXPECT_TRUE(Input::pointerHeld());
    EXPECT_FALSE(Input::pointerUp());
    // Return and Escape have fixed menu actions, so they are reserved; J has none.
    EXPECT_TRUE(Keys::reserved(SDL_SCANCODE_RETURN));
    EXPECT_TRUE(Keys::reserved(SDL_SCANCODE_ESCAPE));
    EXPECT_FALSE(Keys::reserved(SDL_SCANCODE_J));
    EXPECT_EQ(Keys::name(SDL_SCANCODE_SPACE), "Space");
}

TEST_F(KeysTest, TheNextKeyGoesToWhoAskedAndEscapeKeepsTheOld) {
    // -1 means no answer yet. 0 would not do, because a cancelled capture answers with 0 below.
    Scancode got = -1;
    Keys::captureNext([&](Scancode k) { got = k; });
    EXPECT_FALSE(tap(SDL_SCANCODE_LSHIFT).pointerDown);  // a modifier alone is not the answer
    EXPECT_EQ(got, -1);
    const Seen seen = tap(SDL_SCANCODE_SPACE);
    EXPECT_EQ(got, SDL_SCANCODE_SPACE);
    EXPECT_FALSE(seen.pointerDown) << "the captured key does not also play";
    // got still holds Space from the first capture, so the 0 expected below can only come from
    // this callback.
    Keys::captureNext([&](Scancode k) { got = k; });
    EXPECT_EQ(tap(SDL_SCANCODE_ESCAPE).keys, 0u) << "Escape cancels; it does not step back too";
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(Keys::capturing());
}

TEST_F(KeysTest, ScriptedKeysAndWheelGoThroughTheKeyboardPath) {
    // The process id keeps two test runs at the same time from writing the same file.
    const auto path = std::filesystem::temp_directory_path() / ("bk-keys-" + std::to_string(::getpid()) + ".json");
    std::ofstream(path) << R"([{"t": 0.05, "type": "keydown", "key": "Z"}, {"t": 0.10, "type": "keyup", "key": "Z"},
                               {"t": 0.15, "type": "keydown", "key": "Return"}, {"t": 0.20, "type": "wheel", "dy": -1.5}])";
    ASSERT_TRUE(ScriptedInput::loadFile(path.string()));
    std::filesystem::remove(path);
    // The input phase comes before the clock moves on, so the coming step is added to get the
    // frame's own time. At 60 frames a second the events at 0.05, 0.10, 0.15 and 0.20 s land in
    // frames 3, 6, 9 and 12 of the 15.
    const int hook = Engine::addHook(FramePhase::Input, [] {
        ScriptedInput::apply(Time::timeAsDouble() + Engine::upcomingDelta());
    });
    int downs = 0, ups = 0, confirms = 0;
    float wheel = 0;
    for (int i = 0; i < 15; ++i) {
        Engine::runFrame(kFrame);
        // Counts the frames that show each edge, so a total of 1 also proves that it lasted a
        // single frame. The wheel is summed for the same reason: left standing from frame 12 to 15
        // it would give -6, not -1.5.
        downs += Input::pointerDown() && !Input::pointerDownAtPosition();
        ups += Input::pointerUp();
        confirms += Input::keyPressed(Key::Confirm);
        wheel += Input::wheel().y;
    }
    // The hook belongs to the engine, not to the test, and would go on running in the frames of
    // later tests.
    Engine::removeHook(hook);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(confirms, 1);
    EXPECT_FLOAT_EQ(wheel, -1.5f);
    // Holds although the last event was the wheel, not a key.
    EXPECT_TRUE(Input::keysInUse());
}

class GamePadTest : public KeysTest {
protected:
    void SetUp() override {
        KeysTest::SetUp();
        // If this fails, gtest skips the test body but still runs TearDown, which then finds
        // device at -1 and detaches nothing.
        ASSERT_TRUE(GamePads::open());
    }
    void TearDown() override {
        // Detached and pumped while GamePads is still open, so that it receives the removal before
        // it closes.
        if (device >= 0) SDL_JoystickDetachVirtual(device);
        pump();
        GamePads::close();
        KeysTest::TearDown();
    }
    // SDL's events of the frame, handed to the pads as the platform does.
    static void pump() {
        // A virtual button or axis takes effect only at an update, so the updates come before the
        // polling. The loop then empties the queue and leaves no event for a later frame.
        SDL_JoystickUpdate();
        SDL_GameControllerUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e)) GamePads::handle(e);
    }
    void plugIn() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // With the controller's own counts, SDL's button and axis constants serve directly as
        // indices on the virtual joystick.
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test pad";
        device = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(device);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        // Delivers the plug-in event at once, so the pad is counted before any frame has run.
        pump();
    }
    void button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
    }
    // A frame in which the pad's state changed as set up by change.
    template <class F>
    void frame(F&& change) {
        // The change is made before the frame, but its events are pumped inside the input phase,
        // so the edges can be read once the frame returns.
        change();
        runFrameWithInput([] { pump(); }, kFrame);
    }
    int device = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(GamePadTest, APadPluggedInTapsStepsBackMovesAndPauses) {
    EXPECT_EQ(GamePads::count(), 0);
    plugIn();
    EXPECT_EQ(GamePads::count(), 1);
    frame([&] { button(SDL_CONTROLLER_BUTTON_A, true); });
    EXPECT_TRUE(Input::pointerDown());
    EXPECT_FALSE(Input::pointerDownAtPosition());
    EXPECT_TRUE(Input::pressedWithoutPosition());
    frame([] {});
    EXPECT_TRUE(Input::pointerHeld()) << "A holds along a slide";
    frame([&] { button(SDL_CONTROLLER_BUTTON_A, false); });
    EXPECT_TRUE(Input::pointerUp());
    const struct {
        SDL_GameControllerButton button;
        Key key;
    } buttons[] = {{SDL_CONTROLLER_BUTTON_B, Key::Back},          {SDL_CONTROLLER_BUTTON_START, Key::Pause},
                   {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::Up},      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::Down},
                   {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Left},  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::Right}};
    for (const auto& b : buttons) {
        frame([&] { button(b.button, true); });
        EXPECT_TRUE(Input::keyPressed(b.key)) << SDL_GameControllerGetStringForButton(b.button);
        EXPECT_FALSE(Input::pointerDown());
        // Released in a frame of its own, so the next button is pressed alone.
        frame([&] { button(b.button, false); });
    }
    // The stick: one step past half way, none while it stays there, another after it came back.
    int downs = 0;
    // Three moves to 30000 give only two steps. 12000 is under half of the 32767 range, yet it
    // does not count as back, so the 30000 after it adds nothing; 0 does count, and the last 30000
    // steps again.
    for (Sint16 y : {Sint16{30000}, Sint16{32000}, Sint16{12000}, Sint16{30000}, Sint16{0}, Sint16{30000}}) {
        frame([&] { SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, y); });
        downs += Input::keyPressed(Key::Down);
    }
    EXPECT_EQ(downs, 2);
}

TEST_F(GamePadTest, APadPulledOutWhileHoldingLetsThePointerGo) {
    plugIn();
    frame([&] { button(SDL_CONTROLLER_BUTTON_A, true); });
    ASSERT_TRUE(Input::pointerHeld());
    // A is never released on the pad: pulling it out has to end the hold by itself.
    SDL_JoystickClose(joystick);
    frame([&] {
        SDL_JoystickDetachVirtual(device);
        // Tells TearDown that there is nothing left to detach.
        device = -1;
    });
    EXPECT_EQ(GamePads::count(), 0);
    EXPECT_FALSE(Input::pointerHeld());
    EXPECT_TRUE(Input::pointerUp());
}

}  // namespace
