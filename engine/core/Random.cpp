#include "engine/core/Random.h"

namespace engine {

void Random::initState(int32_t seed) {
    // Knuth's multiplicative spread of one seed over four words, as the common xorshift seeding does.
    uint32_t s = static_cast<uint32_t>(seed);
    s_state.s0 = s;
    s_state.s1 = s_state.s0 * 1812433253u + 1u;
    s_state.s2 = s_state.s1 * 1812433253u + 1u;
    s_state.s3 = s_state.s2 * 1812433253u + 1u;
}

uint32_t Random::next() {
    uint32_t t = s_state.s0 ^ (s_state.s0 << 11);
    s_state.s0 = s_state.s1;
    s_state.s1 = s_state.s2;
    s_state.s2 = s_state.s3;
    s_state.s3 = s_state.s3 ^ (s_state.s3 >> 19) ^ (t ^ (t >> 8));
    return s_state.s3;
}

float Random::value() {
    // 23 random bits over 2^23 - 1 steps: both 0 and 1 can come out.
    return static_cast<float>(next() & 0x7FFFFFu) / 8388607.0f;
}

float Random::range(float min, float max) { return min + (max - min) * value(); }

int Random::range(int min, int max) {
    if (max <= min) return min;
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(next() % span));
}

}  // namespace engine
