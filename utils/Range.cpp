// Random picks of the inclusive ranges. The engine's integer draw excludes its top, so the
// top is raised by one; at the largest int the whole draw shifts down by one instead, which
// draws the same way without overflowing.
#include "utils/Range.h"

#include <limits>

#include "engine/core/Random.h"

int Range_Int::Randomize() {
    if (to < std::numeric_limits<int>::max()) current = engine::Random::range(from, to + 1);
    else if (from > std::numeric_limits<int>::min()) current = engine::Random::range(from - 1, to) + 1;
    else current = static_cast<int>(engine::Random::next());  // every int
    return current;
}

float Range_Float::Randomize() {
    current = engine::Random::range(from, to);
    return current;
}
