#include "engine/tween/shake.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// A stateless hash (splitmix32 finaliser) so point i of a shake can be computed on demand.
float Hash01(uint32_t seed, uint32_t i, uint32_t axis) {
    uint32_t x = seed ^ (i * 0x9E3779B9u) ^ (axis * 0x85EBCA6Bu);
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return static_cast<float>(x >> 8) / static_cast<float>(1u << 24);
}

// Shake point i (1..n): directions alternate, each tilted by up to `randomness` degrees per axis.
glm::vec3 ShakePoint(const ShakePattern& p, int i, int n) {
    if (i <= 0 || i > n) return glm::vec3(0);
    float fade = p.fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(n + 1) : 1.0f;
    float firstSign = Hash01(p.seed, 0, 3) < 0.5f ? -1.0f : 1.0f;
    float sign = (i % 2 == 1) ? firstSign : -firstSign;
    glm::vec3 out;
    for (int a = 0; a < 3; ++a) {
        float tilt =
            p.randomness * (2 * Hash01(p.seed, static_cast<uint32_t>(i), static_cast<uint32_t>(a)) - 1);
        out[a] = p.strength[a] * fade * sign * std::cos(glm::radians(tilt));
    }
    return out;
}

}  // namespace

int ShakePointCount(const ShakePattern& pattern) {
    float shakes =
        std::round(std::max(0.0f, pattern.duration) * static_cast<float>(std::max(1, pattern.vibrato)));
    return std::max(1, static_cast<int>(std::min(shakes, 100000.0f)));
}

glm::vec3 ShakeOffset(const ShakePattern& pattern, float progress) {
    if (!(progress > 0) || progress >= 1) return glm::vec3(0);
    const int n = ShakePointCount(pattern);
    // n points and the two zero ends make n + 1 equal segments.
    float pos = progress * static_cast<float>(n + 1);
    int seg = std::min(static_cast<int>(pos), n);
    float u = pos - static_cast<float>(seg);
    float smooth = u * u * (3 - 2 * u);
    glm::vec3 a = ShakePoint(pattern, seg, n);
    glm::vec3 b = ShakePoint(pattern, seg + 1, n);
    return a + (b - a) * smooth;
}

}  // namespace engine
