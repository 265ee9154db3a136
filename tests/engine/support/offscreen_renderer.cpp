/*
 * Opens an offscreen window, starts a renderer on it and hooks that into a world's render phase;
 * Close undoes this in reverse order. world_ is set only once everything has started, so it also
 * serves as the open flag that makes Close do nothing after a failed Open or an earlier Close.
 */
#include "engine/support/offscreen_renderer.h"

#include <cstdlib>
#include <glm/gtc/quaternion.hpp>

#include "engine/camera/camera.h"
#include "engine/render/light.h"
#include "engine/scene/node.h"

namespace engine::test {

bool OffscreenRenderer::Open(World& world, int size) {
    // SDL reads this when its video starts, so it must be set before the window opens.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions options;
    options.offscreen = true;
    options.msaaSamples = 0;
    options.width = size;
    options.height = size;
    if (!window_.Open(world, options)) {
        skip_ = window_.LastError();
        return false;
    }
    if (!renderer_.Init(window_)) {
        // world_ is still null, so Close() would return early; the window has to be closed here.
        window_.Close();
        return false;
    }
    world_ = &world;
    world.AddSystem(FramePhase::Render, &renderer_);
    return true;
}

void OffscreenRenderer::Close() {
    if (!world_) return;
    world_->RemoveSystem(&renderer_);
    renderer_.Shutdown();
    window_.Close();
    world_ = nullptr;
}

void AddEyeAndSun(World& world, glm::vec3 eye, float shadowStrength) {
    Node* camera = world.CreateNode("Main Camera");
    camera->SetTag("MainCamera");
    camera->SetPosition(eye);
    camera->SetRotation(glm::quatLookAtLH(glm::normalize(-eye), glm::vec3(0, 1, 0)));
    camera->AddComponent<Camera>();
    Node* sun = world.CreateNode("Directional Light");
    sun->SetRotation(glm::quatLookAtLH(glm::normalize(glm::vec3(0.8f, -1.4f, 0.5f)), glm::vec3(0, 1, 0)));
    sun->AddComponent<Light>()->shadowStrength = shadowStrength;
}

}  // namespace engine::test
