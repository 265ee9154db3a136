// The data folder the build made from content/ (CUBEFILL_DATA_DIR), started the way the game starts.
#include <gtest/gtest.h>

#include "content_fixture.h"
#include "engine/render/mesh_renderer.h"
#include "resources/asset_bundle_manager.h"
#include "resources/crc32.h"
#include "resources/object_manager.h"

using namespace cubefill;

#ifndef CUBEFILL_DATA_DIR
#error "link the suite with cubefill_test_data (tools/CMakeLists.txt) for CUBEFILL_DATA_DIR"
#endif

namespace {

// The pool counts objects by the CRC32 of this key, so both lookups below use the same string.
constexpr const char* kCube = "Assets_puzzle/Prefabs/Base/fang";

class BuiltDataTest : public ContentFixture {};

// Takes the cube, alters it, releases it and takes it again. Getting the same pointer back
// matters: a newly built node would have default values anyway and prove nothing about the reset.
TEST_F(BuiltDataTest, TheSquareCubeComesBackFromItsPoolAsTheSameNodeReset) {
    ASSERT_TRUE(StartFramework(CUBEFILL_DATA_DIR)) << "no catalogue in " << CUBEFILL_DATA_DIR;
    ObjectManager* objects = ObjectManager::Instance();

    engine::Node* cube = objects->InstantiateObject(kCube);
    ASSERT_NE(cube, nullptr);
    auto* renderer = cube->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->Mesh(), "cube");
    ASSERT_NE(renderer->GetSharedMaterial(), nullptr);
    // The offline data is the recorded state that a reused node is put back to.
    ASSERT_NE(objects->FindOfflineData(cube), nullptr);

    // Used as the board uses it: placed, scaled, given a plain child.
    cube->SetLocalPosition({4, 1, -3});
    cube->SetLocalScale(glm::vec3(1.2f));
    // This child is not part of the template, so the reset has to destroy it.
    engine::Node* extra = world.CreateNode("extra", cube);
    objects->ReleaseResource(cube);
    // A released cube is parked under the pool's node rather than destroyed.
    EXPECT_EQ(cube->Parent(), recyclePool);
    EXPECT_EQ(objects->PooledCount(CRC32::GetCRC32(kCube)), 1u);

    engine::Node* again = objects->InstantiateObject(kCube);
    EXPECT_EQ(again, cube);
    // Taking the cube out empties the pool again.
    EXPECT_EQ(objects->PooledCount(CRC32::GetCRC32(kCube)), 0u);
    EXPECT_EQ(cube->LocalPosition(), glm::vec3(0.0f));
    EXPECT_EQ(cube->LocalScale(), glm::vec3(1.0f));
    EXPECT_TRUE(extra->IsDestroyed());
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
}

}  // namespace
