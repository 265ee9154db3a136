// A UI animated over a still scene is drawn only when it has moved a visible step (a pixel) from the
// picture shown, and then only in its own rectangle; a change that stops short of a step is drawn
// exactly once nothing changes any more. Skips when no GL context can be made.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/support/eye_and_sun.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "support/offscreen.h"

namespace engine {
namespace {

constexpr int kSize = 160;
constexpr int kBadge = 40;  // the pulsing square, centred; 48 px at its largest

// A lit cube on a floor and, over it, a square that pulses like a START label: 1 to 1.2 and back,
// 0.75 s each way, without end.
class VisibleStepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world_.GetClock().UseSimulatedTime(1.0 / 60.0);
        test::AddEyeAndSun(world_, {0, 6, -4}, 0.75f);
        for (const auto& [kind, at, size] :
             {std::tuple{"plate", glm::vec3(0, -0.05f, 0), glm::vec3(8, 1, 8)},
              std::tuple{"rounded_cube", glm::vec3(0, 0.5f, 0), glm::vec3(1)}}) {
            Node* n = world_.CreateNode(kind);
            n->SetPosition(at);
            n->SetLocalScale(size);
            materials_.push_back(std::make_unique<Material>("m", "standard", glm::vec4(0.6f, 0.7f, 0.9f, 1)));
            auto* r = n->AddComponent<MeshRenderer>();
            r->SetMesh(kind);
            r->SetSharedMaterial(materials_.back().get());
        }
        Node* canvas = world_.CreateNode("Canvas");
        canvas->AddComponent<Canvas>()->referenceResolution = {kSize, kSize};
        badge_ = world_.CreateNode("badge", canvas);
        badge_->AddComponent<Image>()->color = {0.9f, 0.3f, 0.2f, 1.0f};
        RectTransform* rect = RectTransform::Of(badge_);
        rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        rect->SetSizeDelta({kBadge, kBadge});

        ASSERT_NO_FATAL_FAILURE(view_.Open(world_, kSize, kSize));
        if (IsSkipped()) return;
        world_.RunFrames(3);
        pulse_ = Tweens::Sequence()
                     .Append(Tweens::Scale(badge_, 1.2f, 0.75f))
                     .Append(Tweens::Scale(badge_, 1.0f, 0.75f))
                     .SetLoops(-1);
        world_.RunFrames(2);
    }
    void TearDown() override { view_.Close(); }

    World world_;
    std::vector<std::unique_ptr<Material>> materials_;
    Node* badge_ = nullptr;
    SequenceHandle pulse_;
    test_support::OffscreenView view_;
    Renderer& renderer_ = view_.Renderer();
};

TEST_F(VisibleStepTest, APulseIsDrawnOncePerPixelItMovesAndOnlyInItsOwnRectangle) {
    const int64_t drawn0 = renderer_.FramesDrawn(), held0 = renderer_.FramesHeld();
    const long largest = (kBadge * 12 / 10 + 2) * (kBadge * 12 / 10 + 2);  // the square at 1.2, a pixel more
    int drawnFrames = 0, waits = 0;
    for (int i = 0; i < 60; ++i) {  // a second of simulated frames
        const int64_t before = renderer_.FramesDrawn();
        world_.Step();
        EXPECT_FALSE(world_.IsStill()) << "frame " << i << ": the pulse goes on";
        if (renderer_.FramesDrawn() == before) {
            // Held: the loop is told when the next pixel is due (but for the frame after a turn of the
            // pulse, which runs at the display's rate).
            if (world_.SecondsUntilVisibleChange() > 1.0 / 60.0) ++waits;
            continue;
        }
        ++drawnFrames;
        const RenderStats& stats = renderer_.Stats();
        EXPECT_TRUE(stats.sceneReused) << "frame " << i;
        EXPECT_GT(stats.composedPixels, 0u) << "frame " << i;
        EXPECT_LE(static_cast<long>(stats.composedPixels), largest) << "frame " << i;
    }
    // Each edge moves 4 px a way: 1.5 s a pulse draws a frame per pixel, not 60 a second.
    EXPECT_EQ(renderer_.FramesDrawn() - drawn0, drawnFrames);
    EXPECT_GE(drawnFrames, 4);
    EXPECT_LE(drawnFrames, 12);
    EXPECT_EQ(renderer_.FramesHeld() - held0, 60 - drawnFrames);
    EXPECT_GE(waits, 30) << "the loop may sleep after most held frames";
}

TEST_F(VisibleStepTest, AChangeThatStopsShortOfAPixelIsDrawnExactlyInTheNextFrame) {
    // Run until a frame is held back, then stop the pulse there: the picture shown is behind by less
    // than a pixel.
    int64_t held = renderer_.FramesHeld();
    for (int i = 0; i < 60 && renderer_.FramesHeld() == held; ++i) world_.Step();
    ASSERT_GT(renderer_.FramesHeld(), held);
    pulse_.Kill();
    const int64_t drawn = renderer_.FramesDrawn();
    world_.Step();  // nothing changes any more: the held picture is drawn as it stands
    EXPECT_EQ(renderer_.FramesDrawn(), drawn + 1);
    const Image8 shown = renderer_.CaptureShownFrame();
    ASSERT_FALSE(shown.rgba.empty());
    world_.Step();
    EXPECT_TRUE(world_.IsStill());
    EXPECT_EQ(renderer_.FramesDrawn(), drawn + 1) << "and then left alone";
    // What a renderer drawing the whole frame from scratch gives.
    renderer_.Settings().partialRedraw = false;
    world_.Step();
    const Image8 exact = renderer_.CaptureShownFrame();
    EXPECT_EQ(shown.rgba, exact.rgba);
}

TEST_F(VisibleStepTest, WithoutAStepEveryChangeIsDrawn) {
    renderer_.Settings().visibleStep = 0.0f;
    const int64_t drawn0 = renderer_.FramesDrawn(), held0 = renderer_.FramesHeld();
    world_.RunFrames(60);
    EXPECT_EQ(renderer_.FramesDrawn() - drawn0, 60);
    EXPECT_EQ(renderer_.FramesHeld(), held0);
}

}  // namespace
}  // namespace engine
