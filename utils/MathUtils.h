// Random helpers on the shared generator: a weighted pick of an index and an in-place
// shuffle. Both draw from engine::Random, so a seeded run repeats them exactly.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/core/Random.h"

namespace Tessaly::MathUtils {

// An index picked with probability weight / sum of weights (weights are non-negative). With
// nothing to pick from (all weights 0, or none) it logs "Should not be happening" and gives 0.
int RandomSelectWithWeight(const std::vector<int>& weights);

}  // namespace Tessaly::MathUtils

namespace GenericUtils {

// Fisher–Yates from the back. A seed other than -1 reseeds the shared generator first, so the
// same seed gives the same order.
template <class List>
void Shuffle(List& list, int seed = -1) {
    if (seed != -1) engine::Random::initState(seed);
    int n = static_cast<int>(list.size());
    while (n > 1) {
        const int k = engine::Random::range(0, n);
        n -= 1;
        using std::swap;
        swap(list[static_cast<std::size_t>(k)], list[static_cast<std::size_t>(n)]);
    }
}

}  // namespace GenericUtils
