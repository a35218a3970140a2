// The player's settings: reading with checks, storing, the window switches.
#include "progress/PlayerSettings.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/store/SettingsStore.h"

namespace {

// Keeps one in-memory copy of the settings in front of the engine's settings store. Getters and
// setters run load() first, which fills the copy from the store once, putting defaults in place of
// damaged or out-of-range values, and then does nothing until reload() resets the copy. Setters
// change the copy before the store, and some also pass the change on to the renderer, the mixer or
// the key input.
struct Values {
    bool loaded = false;
    bool hitSounds = true;
    bool pressTimestamps = false;
    int audioOffset_ms = 0;
    int visualOffset_ms = 0;
    bool fullscreen = false;
    bool firstRunHintSeen = false;
    std::optional<engine::WindowPlacement> placement;
    std::string audioDevice;
    engine::Keys::PlayKeys playKeys = engine::Keys::defaultPlayKeys();
};

// Built on the first call, so code running during static initialization can use it whatever the
// order of the source files.
Values& V() {
    static Values v;
    return v;
}

void warnDefault(const char* key, const std::string& why, const std::string& fallback) {
    engine::Log::warning(std::string("Settings: \"") + key + "\" " + why + "; using " + fallback);
}

// An int in [lo, hi]; a damaged or out-of-range value gives the default with one warning.
int readInt(const char* key, int fallback, int lo, int hi) {
    const engine::SettingsStore& store = engine::SettingsStore::shared();
    // A key that was never stored is normal, so it gives the default without a warning.
    if (!store.hasKey(key)) return fallback;
    const int value = store.getInt(key, INT_MIN);
    // One sentinel could be a real stored value, so two are tried: only when each call hands back
    // its own fallback is there no readable int. A stored INT_MIN comes back from both calls and
    // goes on to the range check.
    if (value == INT_MIN && store.getInt(key, INT_MAX) == INT_MAX) {
        warnDefault(key, "is not a whole number", std::to_string(fallback));
        return fallback;
    }
    // Out of range means the default, not the nearest limit: a stored audio offset of 700 reads as
    // 0, while the setter would clamp 700 to 500.
    if (value < lo || value > hi) {
        warnDefault(key, "holds " + std::to_string(value) + ", outside " + std::to_string(lo) + " … " +
                             std::to_string(hi),
                    std::to_string(fallback));
        return fallback;
    }
    return value;
}

// Switches are stored as 0 or 1; a stored 2 is out of range and gives the fallback with a warning.
bool readBool(const char* key, bool fallback) { return readInt(key, fallback ? 1 : 0, 0, 1) == 1; }

engine::Keys::PlayKeys readPlayKeys() {
    const engine::Keys::PlayKeys defaults = engine::Keys::defaultPlayKeys();
    engine::Keys::PlayKeys keys = defaults;
    for (int i = 0; i < engine::Keys::kPlayKeyCount; ++i) {
        const char* key = PlayerSettings::kPlayKeys[i];
        keys[i] = readInt(key, defaults[i], 1, 511);
        bool usable = !engine::Keys::reserved(keys[i]);
        // Compares with the earlier slots only, which is enough to find any duplicate by the last
        // slot. Stored X, Z, X fails at the third key, and all three defaults are returned, since
        // replacing one key could clash with another.
        for (int j = 0; j < i; ++j) usable = usable && keys[j] != keys[i];
        if (!usable) {
            warnDefault(key, "holds a key the menus keep or another play key has", "Space, Z and X");
            return defaults;
        }
    }
    return keys;
}

// Only reads: a rejected value stays in the store until a setter replaces it, so the next load
// warns about it again.
void load() {
    Values& v = V();
    if (v.loaded) return;
    v.loaded = true;
    v.hitSounds = readBool(PlayerSettings::kHitSounds, true);
    v.pressTimestamps = readBool(PlayerSettings::kPressTimestamps, false);
    const int max = PlayerSettings::kMaxOffset_ms;
    v.audioOffset_ms = readInt(PlayerSettings::kAudioOffset, 0, -max, max);
    v.visualOffset_ms = readInt(PlayerSettings::kVisualOffset, 0, -max, max);
    v.fullscreen = readBool(PlayerSettings::kFullscreen, false);
    v.firstRunHintSeen = readBool(PlayerSettings::kFirstRunHintSeen, false);
    v.placement.reset();
    const engine::SettingsStore& store = engine::SettingsStore::shared();
    if (store.hasKey(PlayerSettings::kWindowPlacement)) {
        const std::string text = store.getString(PlayerSettings::kWindowPlacement);
        v.placement = PlayerSettings::parsePlacement(text);
        if (!v.placement) warnDefault(PlayerSettings::kWindowPlacement, "holds '" + text + "', not x,y,w,h", "the default place");
    }
    v.audioDevice = store.getString(PlayerSettings::kAudioDevice);
    if (v.audioDevice.size() > PlayerSettings::kMaxDeviceName) {
        warnDefault(PlayerSettings::kAudioDevice, "is longer than any output's name", "the system default");
        v.audioDevice.clear();
    }
    v.playKeys = readPlayKeys();
}

void storeInt(const char* key, int value) {
    engine::SettingsStore::shared().setInt(key, value);
    PlayerSettings::OnChanged.raise();
}

}  // namespace

// The comma operator finishes load() before the copy is read; the other getters rely on the same
// order.
bool PlayerSettings::hitSounds() { return load(), V().hitSounds; }
void PlayerSettings::setHitSounds(bool on) {
    // Loading first matters in each setter: a load that came later would overwrite the copy with
    // what the store holds.
    load();
    V().hitSounds = on;
    storeInt(kHitSounds, on ? 1 : 0);
}

bool PlayerSettings::pressTimestamps() { return load(), V().pressTimestamps; }
void PlayerSettings::setPressTimestamps(bool on) {
    load();
    V().pressTimestamps = on;
    // Input is read between frames only while presents do not wait for the display.
    if (engine::Renderer::initialized() && !engine::Renderer::headless()) {
        engine::Renderer::setVsync(!on);
        engine::Platform::setCollectBetweenFrames(on);
    }
    storeInt(kPressTimestamps, on ? 1 : 0);
}

int PlayerSettings::audioOffset_ms() { return load(), V().audioOffset_ms; }
void PlayerSettings::setAudioOffset_ms(int ms) {
    load();
    V().audioOffset_ms = std::clamp(ms, -kMaxOffset_ms, kMaxOffset_ms);
    // Stores the clamped value, so the next load finds it in range.
    storeInt(kAudioOffset, V().audioOffset_ms);
}

int PlayerSettings::visualOffset_ms() { return load(), V().visualOffset_ms; }
void PlayerSettings::setVisualOffset_ms(int ms) {
    load();
    V().visualOffset_ms = std::clamp(ms, -kMaxOffset_ms, kMaxOffset_ms);
    storeInt(kVisualOffset, V().visualOffset_ms);
}

bool PlayerSettings::firstRunHintSeen() { return load(), V().firstRunHintSeen; }
void PlayerSettings::setFirstRunHintSeen(bool seen) {
    load();
    V().firstRunHintSeen = seen;
    storeInt(kFirstRunHintSeen, seen ? 1 : 0);
}

bool PlayerSettings::fullscreen() { return load(), V().fullscreen; }
void PlayerSettings::setFullscreen(bool on) {
    load();
    V().fullscreen = on;
    storeInt(kFullscreen, on ? 1 : 0);
}

std::optional<engine::WindowPlacement> PlayerSettings::windowPlacement() { return load(), V().placement; }
void PlayerSettings::setWindowPlacement(const engine::WindowPlacement& placement) {
    load();
    // An unchanged placement is not written again; an empty one never equals a placement, so the
    // first is stored.
    if (V().placement == placement) return;
    V().placement = placement;
    engine::SettingsStore::shared().setString(kWindowPlacement, placementText(placement));
}

std::string PlayerSettings::audioDevice() { return load(), V().audioDevice; }
void PlayerSettings::setAudioDevice(const std::string& name) {
    load();
    // The same limit as in load(), counted in bytes: a longer name is ignored and the earlier
    // choice stays.
    if (name.size() > kMaxDeviceName) return;
    V().audioDevice = name;
    engine::SettingsStore::shared().setString(kAudioDevice, name);
    engine::Mixer& mixer = engine::Mixer::get();
    if (mixer.mode() == engine::MixerMode::Device || mixer.mode() == engine::MixerMode::NoDevice)
        mixer.switchDevice(name);
    OnChanged.raise();
}

// The renderer goes first: if it refuses the change, the stored switch keeps its old value.
void PlayerSettings::applyFullscreen(bool on) {
    // Headless runs have no window to change; the switch is still the player's choice.
    if (engine::Renderer::initialized() && !engine::Renderer::headless() && !engine::Renderer::setFullscreen(on)) return;
    setFullscreen(on);
}

void PlayerSettings::toggleFullscreen() { applyFullscreen(!fullscreen()); }

void PlayerSettings::rememberWindow() {
    if (const auto placement = engine::Renderer::windowPlacement()) setWindowPlacement(*placement);
}

engine::Keys::PlayKeys PlayerSettings::playKeys() { return load(), V().playKeys; }

bool PlayerSettings::setPlayKey(int slot, engine::Scancode key, std::string& refusal) {
    load();
    if (slot < 0 || slot >= engine::Keys::kPlayKeyCount) return false;
    if (engine::Keys::reserved(key)) {
        const std::string name = engine::Keys::name(key);
        refusal = (name.empty() ? std::string("That key") : name) + " is kept for the menus: choose another";
        return false;
    }
    engine::Keys::PlayKeys keys = V().playKeys;
    // The old key must be handed over before the slot is overwritten. With Space, Z, X, putting X
    // in slot 0 gives slot 2 Space, then slot 0 X: X, Z, Space.
    for (int i = 0; i < engine::Keys::kPlayKeyCount; ++i)
        if (i != slot && keys[i] == key) keys[i] = keys[slot];  // the two trade places
    keys[slot] = key;
    V().playKeys = keys;
    // A trade changes two slots, so all are written; storing just one would leave a duplicate that
    // readPlayKeys() rejects.
    for (int i = 0; i < engine::Keys::kPlayKeyCount; ++i) engine::SettingsStore::shared().setInt(kPlayKeys[i], keys[i]);
    engine::Keys::setPlayKeys(keys);
    OnChanged.raise();
    return true;
}

void PlayerSettings::applyPlayKeys() { engine::Keys::setPlayKeys(playKeys()); }

// Refreshes the copy only: it raises no OnChanged and leaves the window, mixer and engine keys as
// they are.
void PlayerSettings::reload() {
    V() = Values{};
    load();
}

std::string PlayerSettings::placementText(const engine::WindowPlacement& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.width) + "," +
           std::to_string(p.height);
}

std::optional<engine::WindowPlacement> PlayerSettings::parsePlacement(const std::string& text) {
    int values[4] = {};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        const auto [next, ec] = std::from_chars(at, end, values[i]);
        // Also catches numbers too large for an int. Negative positions pass, so
        // "-1200,40,960,540" is valid, but a space before a number is not.
        if (ec != std::errc()) return std::nullopt;
        at = next;
        if (i < 3) {
            if (at == end || *at != ',') return std::nullopt;
            ++at;
        }
    }
    // Text left after the fourth number, as in "0,0,640,480px", makes the whole placement invalid.
    if (at != end || values[2] < 64 || values[3] < 64) return std::nullopt;
    return engine::WindowPlacement{values[0], values[1], values[2], values[3]};
}
