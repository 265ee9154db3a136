/*
 * Gives a world a tagged camera aimed at the origin and a tilted directional light.
 */
#include "engine/support/eye_and_sun.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/camera/camera.h"
#include "engine/render/light.h"
#include "engine/scene/node.h"

namespace engine::test {

void AddEyeAndSun(World& world, glm::vec3 eye, float shadowStrength) {
    Node* camera = world.CreateNode("Main Camera");
    camera->SetTag("MainCamera");
    camera->SetPosition(eye);
    // Takes a direction, not a target: -eye points from the eye to the origin. The eye must be
    // neither the origin nor on the y axis, where the up vector would be parallel.
    camera->SetRotation(glm::quatLookAtLH(glm::normalize(-eye), glm::vec3(0, 1, 0)));
    camera->AddComponent<Camera>();
    Node* sun = world.CreateNode("Directional Light");
    sun->SetRotation(glm::quatLookAtLH(glm::normalize(glm::vec3(0.8f, -1.4f, 0.5f)), glm::vec3(0, 1, 0)));
    sun->AddComponent<Light>()->shadowStrength = shadowStrength;
}

}  // namespace engine::test
