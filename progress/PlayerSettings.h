// The player's own settings, kept in the engine's settings store: hit sounds, press
// timestamps, the audio and visual offsets, the whole-screen switch, the window's place and
// the audio output. (The music and sound switches and levels are the audio controller's,
// under "isMusicOn", "isSoundOn", "musicLevel" and "soundLevel".)
//
// Values are read from the store once and kept: the judgment reads the offsets several times
// a frame. A stored value that is damaged (another type, text that is not a placement) or out
// of range reads as the default, with one warning naming the key. Setters store at once.
//
//   key                  type                  default  range
//   "hitSounds"          int 0/1               1
//   "pressTimestamps"    int 0/1               0        judge presses at their own time
//   "audioOffset_ms"     int                   0        -500 … 500
//   "visualOffset_ms"    int                   0        -500 … 500
//   "fullscreen"         int 0/1               0
//   "windowPlacement"    text "x,y,w,h"        none     (w, h at least 64)
//   "audioDevice"        text                  ""       an output's name; "": the system default
//   "firstRunHintSeen"   int 0/1               0        the how-to-play card before the first song
//   "playKey1".."3"      int scancode          Space, Z, X   keys by position (engine/input/Keys.h)
// The three play keys are read together: one that is damaged, a key kept for the menus, or
// the same key twice gives the three defaults.
#pragma once

#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "engine/input/Keys.h"
#include "engine/render/Renderer.h"

class PlayerSettings {
public:
    static constexpr const char* kHitSounds = "hitSounds";
    static constexpr const char* kPressTimestamps = "pressTimestamps";
    static constexpr const char* kAudioOffset = "audioOffset_ms";
    static constexpr const char* kVisualOffset = "visualOffset_ms";
    static constexpr const char* kFullscreen = "fullscreen";
    static constexpr const char* kWindowPlacement = "windowPlacement";
    static constexpr const char* kAudioDevice = "audioDevice";
    static constexpr std::size_t kMaxDeviceName = 256;
    static constexpr const char* kPlayKeys[engine::Keys::kPlayKeyCount] = {"playKey1", "playKey2", "playKey3"};
    static constexpr const char* kFirstRunHintSeen = "firstRunHintSeen";
    static constexpr int kMaxOffset_ms = 500;

    // Raised after any setter changed a value.
    static inline engine::Event<> OnChanged;

    static bool hitSounds();
    static void setHitSounds(bool on);
    static bool pressTimestamps();
    static void setPressTimestamps(bool on);
    // The audio offset shifts the music clock the judgment reads (positive: the music is
    // heard that much later than it is played); the visual offset shifts when targets are
    // drawn (positive: they are drawn that much ahead). Setters clamp to ±kMaxOffset_ms.
    static int audioOffset_ms();
    static void setAudioOffset_ms(int ms);
    static int visualOffset_ms();
    static void setVisualOffset_ms(int ms);
    static float audioOffset_sec() { return static_cast<float>(audioOffset_ms()) / 1000.0f; }
    static float visualOffset_sec() { return static_cast<float>(visualOffset_ms()) / 1000.0f; }

    static bool firstRunHintSeen();
    static void setFirstRunHintSeen(bool seen);

    static bool fullscreen();
    static void setFullscreen(bool on);
    static std::optional<engine::WindowPlacement> windowPlacement();
    static void setWindowPlacement(const engine::WindowPlacement& placement);

    // The window: puts it on the whole screen or back, and stores the switch (F11 and the
    // settings page); remembers the window's place (at quit).
    static void toggleFullscreen();
    static void applyFullscreen(bool on);
    static void rememberWindow();

    // The audio output the player chose ("" for the system default): kept, and the mixer
    // moves to it at once when a device is open. One no longer there plays on the default
    // and stays chosen, for when it comes back.
    static std::string audioDevice();
    static void setAudioDevice(const std::string& name);
    // The play keys; setting one also makes the engine play with it. A key the menus need is
    // refused (false, with the reason); a key already in another slot trades places with the
    // one it replaces.
    static engine::Keys::PlayKeys playKeys();
    static bool setPlayKey(int slot, engine::Scancode key, std::string& refusal);
    // Hands the stored play keys to the engine (at start).
    static void applyPlayKeys();

    // Reads every value from the store again (a new store, tests).
    static void reload();

    // "x,y,w,h" and back; none for text that is not four whole numbers with w, h ≥ 64.
    static std::string placementText(const engine::WindowPlacement& placement);
    static std::optional<engine::WindowPlacement> parsePlacement(const std::string& text);
};
