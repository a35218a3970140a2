// The graphics quality levels: what the renderer may leave out to keep the frame rate up.
// Each level sets real knobs of the renderer, named and numbered:
//
//   0 "Lowest"   a quarter of the particles,     no vsync
//   1 "Low"      half of the particles,          no vsync
//   2 "Medium"   three quarters of the particles, vsync
//   3 "High"     every particle,                  vsync     (the default)
//
// Particle density thins every burst and every stream of a ParticleSystem (fractions carry
// over, so a stream of one particle a frame at half density emits one every other frame).
// Vsync waits for the display's refresh before presenting; without it the frame loop paces
// itself to the target frame rate. A level with vsync keeps the window's own choice (a player
// who has presses judged at their own time has it off). Main thread.
#pragma once

namespace engine {

class Quality {
public:
    static constexpr int kLevelCount = 4;
    static constexpr int kDefaultLevel = 3;

    static int level() { return s_level; }
    // Clamped to 0 .. kLevelCount - 1; applies the level's knobs at once.
    static void setLevel(int level);
    static const char* levelName(int level);
    // The fraction of particles that are emitted at the current level (0..1].
    static float particleDensity();
    static bool vsyncAt(int level);

private:
    static inline int s_level = kDefaultLevel;
};

}  // namespace engine
