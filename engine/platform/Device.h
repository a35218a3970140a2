// What the game asks of the device, answered with desktop values: model, name, type,
// operating system, system language, the application's bundle id, version and product name.
// The advertising id, kept in the settings store, is engine/store/AdvertisingId.h.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {

class Device {
public:
    // The machine's product name when the firmware tells it, else "PC".
    static std::string model();
    // The host name.
    static std::string name();
    // "Desktop".
    static std::string type();
    // e.g. "Linux 6.1.0-13-amd64 Debian GNU/Linux 12 (bookworm) 64bit".
    static std::string operatingSystem();
    // The language of the user's locale by its English name ("English", "French", …), or
    // "Unknown" when the locale does not say (C, POSIX, unset).
    static std::string systemLanguage();

    // The display's density in dots per inch (vertical), as the window's display reports it.
    // A headless run has no display, and many desktop displays do not say: then 160, the
    // baseline density of phone screens. None, with the reason in `why`, would say that the
    // density cannot be read at all: the desktop always answers.
    static std::optional<float> displayDpi(std::string* why = nullptr);

    static std::string bundleId();
    static std::string appVersion();
    static std::string productName();
    // Build settings may name the application differently; empty values are ignored.
    static void setApplication(const std::string& bundle_id, const std::string& version, const std::string& product);
};

}  // namespace engine
