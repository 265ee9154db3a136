// While the view moves (from its second frame in a row) the cameras draw at a fraction of the screen
// and the picture is scaled up, the UI always at full resolution; the first frame in which nothing moves is
// drawn at full resolution on its own (nothing needs to ask for it) and is exactly the frame a renderer
// without scaling shows. Skips when no GL context can be made.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/support/eye_and_sun.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "support/offscreen.h"

namespace engine {
namespace {

constexpr int kSize = 160;
constexpr int kBadge = 40;  // an opaque UI square in the bottom-left corner, kBadge px a side

struct Shown {
    Image8 image;
    RenderStats stats;
    int64_t drawn = 0;
};

// Cubes on a floor under a slanted light; the camera pans for `moves` frames, then stands two frames.
// scale: RenderSettings::motionResolution. Skips the test when no GL context can be made.
void Pan(float scale, int moves, std::vector<Shown>& shown) {
    World world;
    world.GetClock().UseSimulatedTime(1.0 / 60.0);
    std::vector<std::unique_ptr<Material>> materials;
    auto mesh = [&](const char* kind, glm::vec3 at, glm::vec3 size, glm::vec4 color) {
        Node* n = world.CreateNode(kind);
        n->SetPosition(at);
        n->SetLocalScale(size);
        materials.push_back(std::make_unique<Material>("m", "standard", color));
        auto* r = n->AddComponent<MeshRenderer>();
        r->SetMesh(kind);
        r->SetSharedMaterial(materials.back().get());
    };
    test::AddEyeAndSun(world, {0, 9, -6}, 1.0f);
    Node* eye = Camera::Main(world)->GetNode();
    mesh("plate", {0, -0.05f, 0}, {10, 1, 10}, {0.9f, 0.9f, 0.9f, 1});
    for (int i = 0; i < 4; ++i)
        mesh("rounded_cube", {-2.5f + 1.6f * static_cast<float>(i), 0.5f, 1.0f}, glm::vec3(1),
             {0.3f + 0.15f * static_cast<float>(i), 0.5f, 0.7f, 1});
    Node* canvas = world.CreateNode("Canvas");
    canvas->AddComponent<Canvas>()->referenceResolution = {kSize, kSize};
    Node* badgeNode = world.CreateNode("badge", canvas);
    badgeNode->AddComponent<Image>()->color = {0.1f, 0.8f, 0.3f, 1.0f};
    RectTransform* rect = RectTransform::Of(badgeNode);
    rect->SetAnchors({0, 0}, {0, 0});
    rect->SetPivot({0, 0});
    rect->SetSizeDelta({kBadge, kBadge});

    test_support::OffscreenView view;
    view.Open(world, kSize, kSize);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    Renderer& renderer = view.Renderer();
    renderer.Settings().motionResolution = scale;
    world.RunFrames(3);
    auto record = [&] {
        shown.push_back({renderer.CaptureShownFrame(), renderer.Stats(), renderer.FramesDrawn()});
    };
    for (int i = 0; i < moves; ++i) {
        eye->SetPosition(eye->Position() + glm::vec3(0.15f, 0, 0.05f));
        world.Step();
        record();
    }
    for (int i = 0; i < 2; ++i) {  // nothing changes and nothing asks for a frame
        world.Step();
        record();
    }
    view.Close();
}

// Pixels that differ at all, inside [x0, x1) x [y0, y1) (rows from the top).
int Differing(const Image8& a, const Image8& b, int x0 = 0, int y0 = 0, int x1 = kSize, int y1 = kSize) {
    if (a.width != b.width || a.height != b.height || a.rgba.empty()) return -1;
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t at = (static_cast<size_t>(y) * a.width + x) * 4;
            for (size_t c = 0; c < 3; ++c)
                if (a.rgba[at + c] != b.rgba[at + c]) {
                    ++count;
                    break;
                }
        }
    return count;
}

TEST(MotionResolutionTest, MovingFramesAreDrawnSmallerAndTheFirstStillFrameIsTheFullResolutionFrame) {
    constexpr int kMoves = 5;
    std::vector<Shown> scaled, full;
    ASSERT_NO_FATAL_FAILURE(Pan(0.5f, kMoves, scaled));
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(Pan(1.0f, kMoves, full));
    ASSERT_EQ(scaled.size(), static_cast<size_t>(kMoves + 2));
    ASSERT_EQ(full.size(), scaled.size());
    const size_t screen = static_cast<size_t>(kSize) * kSize;

    // The first frame of the motion is a view changed once, for all the renderer can tell: full size.
    EXPECT_FLOAT_EQ(scaled[0].stats.sceneScale, 1.0f);
    EXPECT_EQ(Differing(scaled[0].image, full[0].image), 0);
    for (int i = 1; i < kMoves; ++i) {
        SCOPED_TRACE("moving frame " + std::to_string(i));
        EXPECT_FLOAT_EQ(scaled[i].stats.sceneScale, 0.5f);
        EXPECT_EQ(scaled[i].stats.redrawnPixels, screen / 4) << "a quarter of the pixels drawn";
        EXPECT_FLOAT_EQ(full[i].stats.sceneScale, 1.0f);
        // Softer than the full-resolution picture, but the same picture.
        const int differ = Differing(scaled[i].image, full[i].image);
        EXPECT_GT(differ, 0);
        EXPECT_LT(differ, static_cast<int>(screen) * 6 / 10);
        // The UI is drawn over the scaled picture at full resolution: the badge is the same square.
        EXPECT_EQ(Differing(scaled[i].image, full[i].image, 0, kSize - kBadge, kBadge, kSize), 0);
    }
    // The view stands: drawn without being asked for, at full resolution, exactly the unscaled frame.
    const Shown& still = scaled[kMoves];
    EXPECT_EQ(still.drawn, scaled[kMoves - 1].drawn + 1);
    EXPECT_FLOAT_EQ(still.stats.sceneScale, 1.0f);
    EXPECT_FALSE(still.stats.sceneReused);
    EXPECT_EQ(Differing(still.image, full[kMoves].image), 0);
    // And then the frame is left alone, as any still frame is.
    EXPECT_EQ(scaled[kMoves + 1].drawn, still.drawn);
    EXPECT_EQ(Differing(scaled[kMoves + 1].image, full[kMoves + 1].image), 0);
}

}  // namespace
}  // namespace engine
