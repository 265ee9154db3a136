/*
 * Creates the camera, light and root nodes of the starting scene in the given world and hands back
 * the root component.
 */
#include "game/start_scene.h"

#include "camera/camera_adaptation.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/render/light.h"
#include "engine/scene/world.h"
#include "game/game_root.h"

namespace cubefill {

GameRoot* BuildStartScene(engine::World& world) {
    // Tested before any node is created, so a refused call leaves the world without a second
    // camera or light.
    if (GameRoot::FindIn(world)) {
        engine::Log::Error("the start scene is built already; a second one is not made");
        return nullptr;
    }

    // The camera and the light come first: the root's first frame looks them up by name.
    engine::Node* camera = world.CreateNode("Main Camera");
    camera->SetTag("MainCamera");
    camera->SetPosition({0.0f, 20.0f, -2.5f});
    camera->SetEulerAngles({kCameraPitch, 0.0f, 0.0f});
    camera->AddComponent<engine::Camera>();
    camera->AddComponent<CameraAdaptation>();

    engine::Node* light = world.CreateNode("Directional Light");
    light->SetEulerAngles({50.0f, -30.0f, 0.0f});
    light->AddComponent<engine::Light>();

    engine::Node* root = world.CreateNode("GameRoot");
    // Set on the root alone; the camera and light are not marked to outlast a load.
    root->SetKeptAcrossLoads(true);
    return root->AddComponent<GameRoot>();
}

}  // namespace cubefill
