// Desktop device description (the advertising id is engine/store/AdvertisingId.cpp).
#include "engine/platform/Device.h"

#include <SDL.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Describes the machine by asking the kernel's files, libc, SDL and the environment afresh on each
// call, and gives a fixed fallback where a lookup fails. The bundle id, version and product name
// come from the three strings below instead. This mutex guards them: setApplication writes them
// and three getters copy them out. They start with built-in values, so the getters also work
// before setApplication has run.
std::mutex g_appMutex;
std::string g_bundleId = "com.beatkitchen.game";
std::string g_version = "1.0.0";
std::string g_product = "Beat Kitchen";

// A file that cannot be opened leaves the line empty, so callers see a missing file and a blank
// one alike.
std::string firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

// PRETTY_NAME from /etc/os-release, without its quotes.
std::string distribution() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        std::string value = line.substr(12);
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        // An 8-character "Debian" with its quotes becomes substr(1, 6).
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

}  // namespace

std::string Device::model() {
    const std::string product = firstLine("/sys/devices/virtual/dmi/id/product_name");
    return product.empty() ? "PC" : product;
}

std::string Device::name() {
    char host[256] = {};
    // One byte less than the buffer is offered, so the last zero stays and even a cut-off name is
    // terminated.
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return "localhost";
    return host;
}

std::string Device::type() { return "Desktop"; }

std::optional<float> Device::displayDpi(std::string* /*why*/) {
    constexpr float kHeadlessDpi = 160;
    if (Engine::headless() || SDL_WasInit(SDL_INIT_VIDEO) == 0) return kHeadlessDpi;
    SDL_Window* window = SDL_GetKeyboardFocus();
    if (!window) window = SDL_GetMouseFocus();
    int display = 0;
    // SDL answers with a negative index on failure, which becomes display 0, the same as with no
    // focused window.
    if (window) display = std::max(0, SDL_GetWindowDisplayIndex(window));
    float vertical = 0;
    // Written as !(vertical > 0) so that a NaN is turned away along with zero and negative values.
    if (SDL_GetDisplayDPI(display, nullptr, nullptr, &vertical) != 0 || !(vertical > 0)) {
        // Many desktop displays (a virtual one, some X servers) do not say: the baseline.
        static bool told = false;
        if (!told) Log::info(std::string("The display does not report its density (") + SDL_GetError() + "): 160 dpi is used");
        told = true;
        return kHeadlessDpi;
    }
    return vertical;
}

std::string Device::operatingSystem() {
    utsname u{};
    std::string text = uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : "Linux";
    if (const std::string distro = distribution(); !distro.empty()) text += " " + distro;
    // Pointer size tells the width of this build, not of the kernel: a 32-bit build on a 64-bit
    // system says 32bit.
    return text + (sizeof(void*) == 8 ? " 64bit" : " 32bit");
}

std::string Device::systemLanguage() {
    static constexpr std::pair<std::string_view, const char*> kLanguages[] = {
        {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},    {"be", "Belarusian"}, {"bg", "Bulgarian"},
        {"ca", "Catalan"},   {"zh", "Chinese"},    {"cs", "Czech"},     {"da", "Danish"},     {"nl", "Dutch"},
        {"en", "English"},   {"et", "Estonian"},   {"fo", "Faroese"},   {"fi", "Finnish"},    {"fr", "French"},
        {"de", "German"},    {"el", "Greek"},      {"he", "Hebrew"},    {"hu", "Hungarian"},  {"is", "Icelandic"},
        {"id", "Indonesian"}, {"it", "Italian"},   {"ja", "Japanese"},  {"ko", "Korean"},     {"lv", "Latvian"},
        {"lt", "Lithuanian"}, {"nb", "Norwegian"}, {"no", "Norwegian"}, {"pl", "Polish"},     {"pt", "Portuguese"},
        {"ro", "Romanian"},  {"ru", "Russian"},    {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"},
        {"sk", "Slovak"},    {"sl", "Slovenian"},  {"es", "Spanish"},   {"sv", "Swedish"},    {"th", "Thai"},
        {"tr", "Turkish"},   {"uk", "Ukrainian"},  {"vi", "Vietnamese"}};
    const char* locale = nullptr;
    // The order is POSIX precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. A
    // variable set to nothing counts as unset.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    if (!locale) return "Unknown";
    // "de_DE.UTF-8" gives "de" and so German; "C" stays one letter, matches no entry and ends as
    // "Unknown".
    const std::string_view code = std::string_view(locale).substr(0, 2);
    for (const auto& [prefix, language] : kLanguages) {
        if (code == prefix) return language;
    }
    return "Unknown";
}

std::string Device::bundleId() {
    // The returned copy is made before the lock is let go, so a concurrent setApplication cannot
    // change it halfway.
    std::lock_guard lock(g_appMutex);
    return g_bundleId;
}

std::string Device::appVersion() {
    std::lock_guard lock(g_appMutex);
    return g_version;
}

std::string Device::productName() {
    std::lock_guard lock(g_appMutex);
    return g_product;
}

void Device::setApplication(const std::string& bundle_id, const std::string& version, const std::string& product) {
    std::lock_guard lock(g_appMutex);
    if (!bundle_id.empty()) g_bundleId = bundle_id;
    if (!version.empty()) g_version = version;
    if (!product.empty()) g_product = product;
}

}  // namespace engine
