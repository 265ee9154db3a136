#pragma once

#include <cstdint>
#include <glm/glm.hpp>

namespace engine {

// The path of a rotation shake: a zig-zag of random offsets (degrees, per Euler axis) that starts and ends
// at zero. The shake points come from the seed, so the path is fixed once the seed is drawn and costs no
// storage.
struct ShakePattern {
    float duration = 0;
    glm::vec3 strength{0};  // the largest offset on each axis, in degrees
    int vibrato = 10;       // shakes per second
    float randomness = 90;  // degrees by which each shake's direction may differ from a plain back-and-forth
    bool fadeOut = true;    // strength falls linearly to zero over the shake
    uint32_t seed = 0;
};

// Number of random shake points: vibrato per second, at least one.
int ShakePointCount(const ShakePattern& pattern);

// The offset at progress p in [0, 1] (clamped); exactly zero at both ends.
glm::vec3 ShakeOffset(const ShakePattern& pattern, float progress);

}  // namespace engine
