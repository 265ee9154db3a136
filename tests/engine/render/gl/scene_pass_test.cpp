// The scene's GL drawing and the kept frame's buffers on their own: a camera pass draws its batches with
// the camera's clear, only inside the region it is given, into the framebuffer it is given. Skips when no
// GL context can be made.
#include "engine/render/gl/scene_pass.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/render/gl/frame_targets.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "support/offscreen.h"

namespace engine::gl {
namespace {

constexpr int kSize = 64;
const glm::vec4 kBackground{0.2f, 0.3f, 0.4f, 1.0f};
const glm::vec4 kCubeColour{0.9f, 0.1f, 0.2f, 1.0f};

class ScenePassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(view_.Open(world_, kSize, kSize));
        if (IsSkipped()) return;
        Node* eye = world_.CreateNode("camera");
        eye->SetPosition({0, 0, -3});
        camera_ = eye->AddComponent<Camera>();
        camera_->backgroundColor = kBackground;
        Node* cube = world_.CreateNode("cube");
        cube->SetLocalScale(glm::vec3(1.6f));  // the middle of the picture, well inside its edges
        auto* r = cube->AddComponent<MeshRenderer>();
        r->SetMesh("cube");
        r->SetSharedMaterial(&look_);
        pass_.Init();
        bool remade = false;
        ASSERT_TRUE(targets_.EnsureScene({kSize, kSize}, remade));
        EXPECT_TRUE(remade);
        ASSERT_TRUE(targets_.EnsureScene({kSize, kSize}, remade));
        EXPECT_FALSE(remade) << "kept at the same size";
    }
    void TearDown() override {
        if (!view_.IsOpen()) return;
        pass_.Release();
        targets_.Release();
        cache_.Release();
    }
    // One camera pass into the scene buffer; region: only there.
    RenderStats Draw(const PixelRect* region) {
        RenderQueue queue;
        queue.Build(world_, camera_);
        CameraDraw draw;
        draw.camera = camera_;
        draw.queue = &queue;
        draw.uniforms.viewProjection = ZeroToOneToGl() * camera_->ProjectionMatrix() * camera_->ViewMatrix();
        draw.target = targets_.Scene();
        draw.size = {kSize, kSize};
        draw.region = region;
        RenderStats stats;
        pass_.DrawCamera(world_, draw, cache_, stats);
        return stats;
    }
    glm::ivec3 Pixel(int x, int y) {
        glBindFramebuffer(GL_FRAMEBUFFER, targets_.Scene());
        unsigned char px[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return {px[0], px[1], px[2]};
    }
    // Within a level of the colour in every channel (the rasteriser's rounding).
    static ::testing::AssertionResult Near(glm::ivec3 pixel, glm::vec4 colour) {
        const glm::ivec3 want = glm::ivec3(glm::round(glm::vec3(colour) * 255.0f));
        const glm::ivec3 off = glm::abs(pixel - want);
        if (off.x <= 1 && off.y <= 1 && off.z <= 1) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "got (" << pixel.x << ", " << pixel.y << ", " << pixel.z << "), expected (" << want.x
               << ", " << want.y << ", " << want.z << ")";
    }
    void Clear(glm::vec4 c) {
        glBindFramebuffer(GL_FRAMEBUFFER, targets_.Scene());
        glDisable(GL_SCISSOR_TEST);
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    World world_;
    test_support::OffscreenView view_;  // for its GL context
    Material look_{"look", "unlit", kCubeColour};
    Camera* camera_ = nullptr;
    RenderSettings settings_;
    ScenePass pass_{settings_};
    FrameTargets targets_;
    GpuCache cache_;
};

TEST_F(ScenePassTest, ACameraPassClearsAndDrawsItsBatchesIntoTheGivenTarget) {
    const RenderStats stats = Draw(nullptr);
    EXPECT_EQ(stats.meshDrawCalls, 1);
    EXPECT_EQ(stats.instances, 1u);
    EXPECT_EQ(stats.triangles, 12u);
    EXPECT_TRUE(Near(Pixel(kSize / 2, kSize / 2), kCubeColour));
    EXPECT_TRUE(Near(Pixel(1, 1), kBackground));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ScenePassTest, ARegionLimitsThePassToItsPixels) {
    const glm::vec4 before{0.0f, 1.0f, 0.0f, 1.0f};
    Clear(before);
    const PixelRect left{0, 0, kSize / 2, kSize};
    Draw(&left);
    EXPECT_TRUE(Near(Pixel(kSize / 2 - 2, kSize / 2), kCubeColour));
    EXPECT_TRUE(Near(Pixel(1, 1), kBackground)) << "cleared inside the region";
    EXPECT_TRUE(Near(Pixel(kSize / 2 + 2, kSize / 2), before)) << "untouched outside it";
    EXPECT_TRUE(Near(Pixel(kSize - 2, 1), before));
}

}  // namespace
}  // namespace engine::gl
