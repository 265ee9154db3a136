/*
 * Creates the pool nodes, then starts the catalogue, the object manager and the resource manager,
 * going on after a failed catalogue so that only the return value tells.
 */
#include "resources/framework_boot.h"

#include "engine/scene/world.h"
#include "resources/asset_bundle_manager.h"
#include "resources/object_manager.h"
#include "resources/resource_manager.h"

namespace cubefill {

bool InitResourceFramework(engine::Component* root, FrameworkNodes* nodes) {
    engine::World& world = root->GetWorld();
    FrameworkNodes made;
    made.objectPool = world.CreateNode("ObjectPool");
    made.sceneTrs = world.CreateNode("SceneTrs", made.objectPool);
    made.recyclePoolTrs = world.CreateNode("RecyclePoolTrs", made.objectPool);
    made.recyclePoolTrs->SetActive(false);
    made.objectPool->SetKeptAcrossLoads(true);

    bool catalogue = AssetBundleManager::Instance()->LoadAssetBundleConfig();
    // The recycle node comes first; both arguments are plain Node pointers, so a swap would still
    // compile.
    ObjectManager::Instance()->Init(made.recyclePoolTrs, made.sceneTrs);
    ResourceManager::Instance()->Init(root);
    if (nodes) *nodes = made;
    return catalogue;
}

}  // namespace cubefill
