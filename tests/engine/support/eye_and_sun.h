#pragma once

#include <glm/glm.hpp>

#include "engine/scene/world.h"

namespace engine::test {

// What most of the renderer's GL tests look at their scene with: a camera tagged "MainCamera" at `eye`
// looking at the origin, and a directional light shining down from the side.
void AddEyeAndSun(World& world, glm::vec3 eye, float shadowStrength);

}  // namespace engine::test
