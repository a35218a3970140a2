#include "engine/render/Quality.h"

#include <algorithm>

#include "engine/render/Renderer.h"

namespace engine {
namespace {

struct Level {
    const char* name;
    float particleDensity;
    bool vsync;
};

constexpr Level kLevels[Quality::kLevelCount] = {
    {"Lowest", 0.25f, false},
    {"Low", 0.5f, false},
    {"Medium", 0.75f, true},
    {"High", 1.0f, true},
};

const Level& at(int level) { return kLevels[std::clamp(level, 0, Quality::kLevelCount - 1)]; }

}  // namespace

void Quality::setLevel(int level) {
    s_level = std::clamp(level, 0, kLevelCount - 1);
    // A level with vsync goes back to what the window was opened with (off while presses are
    // read between frames); a level without turns it off.
    Renderer::setVsync(at(s_level).vsync && Renderer::configuredVsync());
}

const char* Quality::levelName(int level) { return at(level).name; }
float Quality::particleDensity() { return at(s_level).particleDensity; }
bool Quality::vsyncAt(int level) { return at(level).vsync; }

}  // namespace engine
