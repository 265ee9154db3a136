// The renderer leaves a frame alone when nothing on screen changed, and draws the one after a change,
// whether it came through a setter or a public field. Skips when no GL context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/platform/frame_loop.h"
#include "engine/platform/window.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

class RenderRedrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowOptions options;
        options.offscreen = true;
        options.width = 64;
        options.height = 64;
        if (!window_.Open(world_, options)) GTEST_SKIP() << "no OpenGL ES context: " << window_.LastError();
        ASSERT_TRUE(renderer_.Init(window_));
        world_.AddSystem(FramePhase::Render, &renderer_);
        world_.GetClock().UseSimulatedTime(1.0 / 60.0);
        Node* eye = world_.CreateNode("camera");
        eye->SetPosition({0, 0, -5});
        camera_ = eye->AddComponent<Camera>();
        cube_ = world_.CreateNode("cube");
        auto* r = cube_->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(&material_);
    }
    void TearDown() override {
        world_.RemoveSystem(&renderer_);
        renderer_.Shutdown();
        window_.Close();
    }

    World world_;
    Window window_;
    Renderer renderer_;
    Material material_{"red", "unlit", {1, 0, 0, 1}};
    Camera* camera_ = nullptr;
    Node* cube_ = nullptr;
};

TEST_F(RenderRedrawTest, UnchangedFramesAreLeftAloneAndChangedOnesDrawn) {
    world_.RunFrames(5);
    EXPECT_EQ(renderer_.FramesDrawn(), 1);
    EXPECT_EQ(renderer_.FramesSkipped(), 4);

    cube_->SetLocalPosition({1, 0, 0});
    world_.RunFrames(3);
    EXPECT_EQ(renderer_.FramesDrawn(), 2) << "a setter's change";

    camera_->backgroundColor = {0, 1, 0, 1};
    world_.Step();
    EXPECT_EQ(renderer_.FramesDrawn(), 3) << "a public field's change";
    EXPECT_FALSE(world_.IsStill()) << "what changed a field may go on changing it";
    world_.RunFrames(2);
    EXPECT_TRUE(world_.IsStill());

    material_.SetColor({0, 0, 1, 1});
    world_.RunFrames(3);
    EXPECT_EQ(renderer_.FramesDrawn(), 4) << "a shared material's colour";

    renderer_.Settings().shadows = false;
    world_.RunFrames(2);
    EXPECT_EQ(renderer_.FramesDrawn(), 5) << "the renderer's own settings";
    EXPECT_EQ(renderer_.FramesSkipped(), 4 + 2 + 2 + 2 + 1);
}

TEST_F(RenderRedrawTest, AScreenshotOfASkippedFrameShowsTheScene) {
    camera_->backgroundColor = {0, 0, 1, 1};
    world_.RunFrames(3);
    ASSERT_GT(renderer_.FramesSkipped(), 0);
    Image8 image = renderer_.CaptureFrame();
    ASSERT_EQ(image.width, 64);
    const uint8_t* corner = image.At(0, 0);
    EXPECT_EQ(corner[2], 255) << "the background, drawn again for the capture";
    const uint8_t* middle = image.At(32, 32);
    EXPECT_EQ(middle[0], 255) << "the red cube";
}

TEST_F(RenderRedrawTest, WhileOnlyTheUiChangesTheCamerasPictureIsKept) {
    camera_->backgroundColor = {0, 0, 1, 1};
    Node* canvas = world_.CreateNode("Canvas");
    canvas->AddComponent<Canvas>();
    Node* badge = world_.CreateNode("badge", canvas);
    auto* image = badge->AddComponent<Image>();
    image->color = {0, 1, 0, 1};
    RectTransform* rect = RectTransform::Of(badge);
    rect->SetAnchors({0, 0}, {0, 0});
    rect->SetPivot({0, 0});
    rect->SetSizeDelta({200, 200});  // the bottom-left corner in canvas units
    world_.RunFrames(2);
    EXPECT_FALSE(renderer_.Stats().sceneReused) << "the first picture is drawn";
    const Image8 first = renderer_.CaptureFrame();

    image->color = {1, 1, 0, 1};
    world_.Step();
    EXPECT_TRUE(renderer_.Stats().sceneReused);
    EXPECT_EQ(renderer_.Stats().meshDrawCalls, 0);
    const Image8 recoloured = renderer_.CaptureFrame();
    ASSERT_EQ(recoloured.width, 64);
    const uint8_t* corner = recoloured.At(1, 62);  // rows from the top: the bottom-left corner
    EXPECT_EQ(corner[0], 255);
    EXPECT_EQ(corner[1], 255) << "the new UI colour";
    size_t same = 0;
    for (int y = 0; y < 40; ++y)  // the top rows hold no UI
        for (int x = 0; x < 64; ++x)
            same += std::equal(first.At(x, y), first.At(x, y) + 4, recoloured.At(x, y));
    EXPECT_EQ(same, 40u * 64u) << "the kept picture is the one drawn before";

    cube_->SetLocalPosition({1.5f, 0, 0});
    world_.Step();
    EXPECT_FALSE(renderer_.Stats().sceneReused) << "the cube moved";
    EXPECT_GT(renderer_.Stats().meshDrawCalls, 0);
    camera_->backgroundColor = {1, 0, 1, 1};
    world_.Step();
    EXPECT_FALSE(renderer_.Stats().sceneReused) << "a camera field changed";
    material_.SetColor({0, 1, 1, 1});
    world_.Step();
    EXPECT_FALSE(renderer_.Stats().sceneReused) << "a material changed";
    const Image8 last = renderer_.CaptureFrame();
    EXPECT_EQ(last.At(0, 0)[0], 255) << "the magenta background";
    EXPECT_EQ(last.At(0, 0)[1], 0);
}

TEST_F(RenderRedrawTest, TheFrameLoopRunsItsFramesOffscreenWithoutWaiting) {
    FrameLoopOptions options;
    options.frames = 30;
    FrameLoopStats stats = RunFrameLoop(world_, window_, options);
    EXPECT_EQ(stats.frames, 30);
    EXPECT_EQ(stats.sleeps, 0) << "offscreen frames are never paced";
    EXPECT_EQ(renderer_.FramesDrawn(), 1);
}

}  // namespace
}  // namespace engine
