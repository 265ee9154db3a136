#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

// Euler angles in degrees, applied z first, then x, then y: q = qy * qx * qz.
glm::quat EulerToQuat(const glm::vec3& degrees);
// The inverse, each angle in [0, 360).
glm::vec3 QuatToEuler(const glm::quat& q);

}  // namespace engine
