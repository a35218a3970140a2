// The weighted pick: one draw in [0, sum), then walk the weights until it is used up.
#include "utils/MathUtils.h"

#include "engine/core/Log.h"

namespace Tessaly::MathUtils {

int RandomSelectWithWeight(const std::vector<int>& weights) {
    int sum = 0;
    for (int w : weights) sum += w;
    int r = engine::Random::range(0, sum);
    for (size_t i = 0; i < weights.size(); ++i) {
        r -= weights[i];
        if (r < 0) return static_cast<int>(i);
    }
    engine::Log::info("Should not be happening");
    return 0;
}

}  // namespace Tessaly::MathUtils
