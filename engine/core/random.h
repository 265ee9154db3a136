#pragma once

#include <cstdint>
#include <random>

namespace engine {

// The engine's one random generator. Seeded from the clock at start; tests seed it.
class Random {
  public:
    static void Seed(uint32_t seed);
    // lo <= result < hi; returns lo when hi <= lo.
    static int Range(int lo, int hi);
    // lo <= result <= hi.
    static float Range(float lo, float hi);
    // 0 <= result <= 1.
    static float Value() { return Range(0.0f, 1.0f); }
    static std::mt19937& Generator();
};

}  // namespace engine
