/*
 * Draws integers and floats from one shared generator, seeded from the clock on first use; Seed
 * restarts its sequence.
 */
#include "engine/core/random.h"

#include <chrono>

namespace engine {

std::mt19937& Random::Generator() {
    static std::mt19937 generator(
        static_cast<uint32_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return generator;
}

void Random::Seed(uint32_t seed) {
    Generator().seed(seed);
}

int Random::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    // The distribution includes both ends, hence hi - 1: Range(0, 3) gives 0, 1 or 2.
    return std::uniform_int_distribution<int>(lo, hi - 1)(Generator());
}

float Random::Range(float lo, float hi) {
    if (hi <= lo) return lo;
    float t = std::uniform_real_distribution<float>(0.0f, 1.0f)(Generator());
    return lo + (hi - lo) * t;
}

}  // namespace engine
