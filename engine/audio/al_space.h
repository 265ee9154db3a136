#pragma once

#include <glm/glm.hpp>

namespace engine {

// OpenAL's space is right-handed with -z forward; the world is left-handed with +z forward. Mirroring z
// maps one onto the other, so a sound on the listener's right (+x) is heard on the right.
inline glm::vec3 ToOpenAlSpace(const glm::vec3& v) {
    return {v.x, v.y, -v.z};
}

}  // namespace engine
