// The light's depth map is drawn again only when what it holds changed, and then only where changed
// casters fall while it holds the last frame's casters from the same view; a map kept past a change
// shows as shadows left behind. The GL part skips when no GL context can be made.
#include "engine/render/gl/shadow_map.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <vector>

#include "engine/render/gl/gpu_cache.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/gl/scene_pass.h"
#include "engine/render/mesh_library.h"
#include "engine/scene/world.h"
#include "support/offscreen.h"

namespace engine::gl {
namespace {

constexpr int kMap = 1024;

Bounds Box(glm::vec3 centre) {
    Bounds b;
    b.Add(centre - glm::vec3(0.5f));
    b.Add(centre + glm::vec3(0.5f));
    return b;
}

// A light looking straight down at a 20 x 20 area, depth 0..1.
ShadowProjection LightView(float half = 10.0f) {
    ShadowProjection sp;
    sp.valid = true;
    sp.view = glm::lookAtLH(glm::vec3(0, 10, 0), glm::vec3(0), glm::vec3(0, 0, 1));
    sp.projection = glm::orthoLH_ZO(-half, half, -half, half, 0.1f, 20.0f);
    sp.viewProjection = sp.projection * sp.view;
    return sp;
}

// Cubes at the given places, one batch of the built-in cube.
std::vector<ShadowBatch> Casters(const std::vector<glm::vec3>& at,
                                 std::shared_ptr<const MeshData> mesh = MeshLibrary::Get("cube")) {
    ShadowBatch b;
    b.mesh = std::move(mesh);
    for (const glm::vec3& p : at) b.models.push_back(glm::translate(glm::mat4(1.0f), p));
    return {b};
}

SceneChanges Moved(glm::vec3 from, glm::vec3 to) {
    SceneChanges c;
    c.changed = c.changedCasters = {Box(from), Box(to)};
    return c;
}

TEST(ShadowMapContentsTest, TheMapIsDrawnAgainWhereChangedCastersFallWhileItHoldsTheLastFramesView) {
    ShadowMapContents map;
    const std::vector<ShadowBatch> still = Casters({{0, 0.5f, 0}, {3, 0.5f, 0}});
    const std::vector<ShadowBatch> moved = Casters({{0, 0.5f, 0}, {3, 0.5f, 2}});
    const SceneChanges change = Moved({3, 0.5f, 0}, {3, 0.5f, 2});
    const long whole = static_cast<long>(kMap) * kMap;

    ShadowMapContents::Update u = map.Next(LightView(), still, nullptr, 1, kMap);
    EXPECT_FALSE(u.reuse);
    EXPECT_FALSE(u.region) << "the first frame draws it all";
    EXPECT_TRUE(map.Next(LightView(), still, &change, 2, kMap).reuse)
        << "the same casters from the same view";

    u = map.Next(LightView(), moved, &change, 3, kMap);
    EXPECT_FALSE(u.reuse);
    ASSERT_TRUE(u.region);
    EXPECT_FALSE(u.region->Empty());
    EXPECT_LT(u.region->Area(), whole / 20) << "around the one cube, before and after";
    EXPECT_EQ(map.Models().size(), 2u);
    EXPECT_EQ(map.Models()[1][3], glm::vec4(3, 0.5f, 2, 1)) << "the map holds the moved casters now";

    // A frame between that drew nothing (a frame left alone) leaves the map in step; a frame skipped
    // without a word does not: what changed in it is not known.
    map.Stood(4);
    EXPECT_TRUE(map.Next(LightView(), still, &change, 5, kMap).region);
    EXPECT_FALSE(map.Next(LightView(), moved, &change, 7, kMap).region);

    EXPECT_FALSE(map.Next(LightView(12.0f), still, &change, 8, kMap).region) << "another view: all of it";
    SceneChanges everywhere = change;
    everywhere.changedCasters.push_back(Box({-11.5f, 0.5f, -11.5f}));
    everywhere.changedCasters.push_back(Box({11.5f, 0.5f, 11.5f}));
    EXPECT_FALSE(map.Next(LightView(12.0f), moved, &everywhere, 9, kMap).region) << "most of the map";
    EXPECT_FALSE(map.Next(LightView(12.0f), still, nullptr, 10, kMap).region) << "no changes told";

    map.Forget();  // made again: it holds nothing
    EXPECT_FALSE(map.Next(LightView(12.0f), still, &change, 11, kMap).reuse);
    // The same places with another mesh (made at whatever address) are other casters.
    auto other = std::make_shared<MeshData>(*MeshLibrary::Get("cube"));
    EXPECT_FALSE(
        map.Next(LightView(12.0f), Casters({{0, 0.5f, 0}, {3, 0.5f, 0}}, other), &change, 12, kMap).reuse);
}

TEST(ShadowMapTest, UpdatesDrawTheCastersOnlyWhenTheMapMustChange) {
    World world;
    test_support::OffscreenView view;  // for its GL context
    ASSERT_NO_FATAL_FAILURE(view.Open(world, 32, 32));
    if (IsSkipped()) return;
    RenderSettings settings;
    ScenePass pass(settings);
    pass.Init();
    ASSERT_TRUE(pass.ShadowProgramReady());
    GpuCache cache;
    ShadowMap map;
    ASSERT_TRUE(map.Ensure(100));
    EXPECT_EQ(map.Size(), 256) << "clamped to the smallest size";
    ASSERT_TRUE(map.Ensure(kMap));
    ASSERT_NE(map.Texture(), 0u);

    const std::vector<ShadowBatch> still = Casters({{0, 0.5f, 0}, {3, 0.5f, 0}});
    RenderStats first;
    map.Update(LightView(), still, nullptr, 1, pass, cache, first, 0);
    EXPECT_FALSE(first.shadowMapReused);
    EXPECT_EQ(first.shadowMapTexels, static_cast<size_t>(kMap) * kMap);
    EXPECT_EQ(first.shadowDrawCalls, 1);

    RenderStats again;
    map.Update(LightView(), still, nullptr, 2, pass, cache, again, 0);
    EXPECT_TRUE(again.shadowMapReused);
    EXPECT_EQ(again.shadowDrawCalls, 0);

    const SceneChanges change = Moved({3, 0.5f, 0}, {3, 0.5f, 2});
    RenderStats part;
    map.Update(LightView(), Casters({{0, 0.5f, 0}, {3, 0.5f, 2}}), &change, 3, pass, cache, part, 0);
    EXPECT_GT(part.shadowMapTexels, 0u);
    EXPECT_LT(part.shadowMapTexels, static_cast<size_t>(kMap) * kMap / 20);
    EXPECT_EQ(part.shadowDrawCalls, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    ASSERT_TRUE(map.Ensure(512));  // made again at another size: nothing kept
    RenderStats remade;
    map.Update(LightView(), Casters({{0, 0.5f, 0}, {3, 0.5f, 2}}), &change, 4, pass, cache, remade, 0);
    EXPECT_EQ(remade.shadowMapTexels, 512u * 512u);
    map.Release();
    pass.Release();
    cache.Release();
}

}  // namespace
}  // namespace engine::gl
