// The one shared, seedable random generator (xorshift128). The same seed and the same order
// of draws give the same sequence on every machine: only integer arithmetic and exactly
// rounded float operations are involved.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    static void initState(int32_t seed);
    // Uniform float in [min, max], both ends included.
    static float range(float min, float max);
    // Uniform int in [min, max): the top is excluded (min when max <= min).
    static int range(int min, int max);
    // Uniform float in [0, 1], both ends included.
    static float value();
    // The raw next 32 bits.
    static uint32_t next();

    struct State { uint32_t s0, s1, s2, s3; };
    static State state() { return s_state; }
    static void setState(State s) { s_state = s; }

private:
    static inline State s_state{0x2d7e0e9fu, 0x4b7e7e35u, 0x9cda6b1bu, 0x6c16fd5du};
};

}  // namespace engine
