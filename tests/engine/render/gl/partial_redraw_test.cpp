// A frame in which only a few things changed is drawn only where they (and their shadows) changed, over
// the picture kept from the frame before, and the UI only where it changed: such frames must show
// exactly what the same frames drawn in full show. Skips when no GL context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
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

// Cubes on a floor under a slanted light with shadows, a UI badge in a corner.
struct Scene {
    World world;
    std::vector<std::unique_ptr<Material>> materials;
    Node* mover = nullptr;    // steps across the floor, its shadow over the floor and the other cubes
    Node* blinker = nullptr;  // goes and comes back
    Material* moverLook = nullptr;
    Image* badge = nullptr;
    ParticleSystem* sparks = nullptr;  // emitted by hand, straight up at one speed: the same every run

    Material* MakeMaterial(glm::vec4 color) {
        materials.push_back(
            std::make_unique<Material>("m" + std::to_string(materials.size()), "standard", color));
        return materials.back().get();
    }
    Node* AddMesh(const std::string& mesh, glm::vec3 position, Material* material,
                  glm::vec3 scale = glm::vec3(1)) {
        Node* n = world.CreateNode(mesh);
        n->SetPosition(position);
        n->SetLocalScale(scale);
        auto* r = n->AddComponent<MeshRenderer>();
        r->SetMesh(mesh);
        r->SetSharedMaterial(material);
        return n;
    }

    Scene() {
        world.GetClock().UseSimulatedTime(1.0 / 60.0);
        test::AddEyeAndSun(world, {0, 9, -6}, 1.0f);
        AddMesh("plate", {0, -0.05f, 0}, MakeMaterial({0.9f, 0.9f, 0.9f, 1}), {10, 1, 10});
        for (int i = 0; i < 4; ++i)
            AddMesh("rounded_cube", {-2.5f + 1.6f * static_cast<float>(i), 0.5f, 1.0f},
                    MakeMaterial({0.3f + 0.15f * static_cast<float>(i), 0.5f, 0.7f, 1}));
        blinker = AddMesh("cube", {2.0f, 0.5f, -1.5f}, MakeMaterial({0.9f, 0.8f, 0.2f, 1}));
        moverLook = MakeMaterial({0.8f, 0.2f, 0.2f, 1});
        mover = AddMesh("cube", {-3.0f, 1.5f, 0.0f}, moverLook);

        Node* fx = world.CreateNode("sparks");
        fx->SetActive(false);
        sparks = fx->AddComponent<ParticleSystem>();
        sparks->playOnAwake = false;
        sparks->emissionRate = 0;
        sparks->startLifetime = {100, 100};
        sparks->startSpeed = {6, 6};
        sparks->coneAngle = 0;
        sparks->startSize = {0.5f, 0.5f};
        sparks->startColor = {1, 0.8f, 0.2f, 1};
        sparks->colorOverLifeEnd = {1, 1, 1, 1};
        fx->SetActive(true);

        Node* canvas = world.CreateNode("Canvas");
        canvas->AddComponent<Canvas>();
        Node* badgeNode = world.CreateNode("badge", canvas);
        badge = badgeNode->AddComponent<Image>();
        badge->color = {0.2f, 0.9f, 0.3f, 0.8f};
        RectTransform* rect = RectTransform::Of(badgeNode);
        rect->SetAnchors({0, 0}, {0, 0});
        rect->SetPivot({0, 0});
        rect->SetSizeDelta({120, 90});
    }
};

// How a step's frame is expected to be drawn.
enum class Drawn { InPart, UiOnly, InFull, Either };

// One frame's change.
struct Step {
    const char* what;
    std::function<void(Scene&)> change;
    Drawn drawn = Drawn::InPart;
};

std::vector<Step> Steps() {
    std::vector<Step> steps;
    for (int i = 1; i <= 6; ++i)
        steps.push_back({"the cube steps along", [i](Scene& s) {
                             s.mover->SetPosition({-3.0f + 0.9f * static_cast<float>(i), 1.5f, 0.2f * i});
                         }});
    steps.push_back({"the cube is recoloured", [](Scene& s) {
                         s.moverLook->SetColor({0.2f, 0.3f, 0.9f, 1});
                     }});
    // Lifted, it reaches out of what the light's projection was fitted to: whether that is refitted
    // (and the frame drawn in full) is the fit's business; the picture must be right either way.
    steps.push_back({"the cube lifts",
                     [](Scene& s) {
                         s.mover->SetPosition({2.4f, 2.2f, 1.2f});
                     },
                     Drawn::Either});
    steps.push_back({"the cube moves on, lifted", [](Scene& s) {
                         s.mover->SetPosition({2.0f, 2.2f, 0.8f});
                     }});
    steps.push_back({"the camera moves",
                     [](Scene& s) {
                         Node* eye = Camera::Main(s.world)->GetNode();
                         eye->SetPosition(eye->Position() + glm::vec3(0.2f, 0, 0));
                     },
                     Drawn::InFull});
    steps.push_back({"another cube goes", [](Scene& s) { s.blinker->SetActive(false); }});
    steps.push_back({"and comes back", [](Scene& s) { s.blinker->SetActive(true); }});
    steps.push_back({"the badge changes colour",
                     [](Scene& s) {
                         s.badge->SetTint({1, 0.5f, 0.5f, 1});
                     },
                     Drawn::UiOnly});
    steps.push_back({"the badge grows",
                     [](Scene& s) {
                         RectTransform::Of(s.badge->GetNode())->SetSizeDelta({150, 110});
                     },
                     Drawn::UiOnly});
    steps.push_back({"the cube turns", [](Scene& s) {
                         s.mover->SetRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
                     }});
    steps.push_back({"sparks appear over the floor", [](Scene& s) {
                         for (float x : {-1.5f, -0.5f, 0.5f}) {
                             s.sparks->GetNode()->SetPosition({x, 0.6f, -0.5f});
                             s.sparks->Emit(1);
                         }
                     }});
    steps.push_back({"the sparks rise", [](Scene&) {}});
    steps.push_back({"and rise on", [](Scene&) {}});
    steps.push_back({"the sparks are gone", [](Scene& s) { s.sparks->Clear(); }});
    return steps;
}

struct Frame {
    Image8 image;
    RenderStats stats;
};

// The whole run in a window and renderer of its own, so both runs start from the same state. Skips
// the test when no GL context can be made.
void RunSteps(bool partial, std::vector<Frame>& frames) {
    Scene scene;
    test_support::OffscreenView view;
    view.Open(scene.world, kSize, kSize);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    Renderer& renderer = view.Renderer();
    renderer.Settings().partialRedraw = partial;
    // Every frame at full resolution: a camera move drawn smaller is the motion test's business.
    renderer.Settings().motionResolution = 1.0f;
    scene.world.RunFrames(2);
    frames.push_back({renderer.CaptureFrame(), renderer.Stats()});
    for (const Step& step : Steps()) {
        step.change(scene);
        scene.world.Step();
        const RenderStats stats = renderer.Stats();  // of the step's frame, before the capture
        frames.push_back({renderer.CaptureFrame(), stats});
    }
    view.Close();
}

// Pixels whose channels differ by more than one level.
int Differing(const Image8& a, const Image8& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int count = 0;
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(static_cast<int>(a.rgba[i + c]) - static_cast<int>(b.rgba[i + c])) > 1) {
                ++count;
                break;
            }
    return count;
}

TEST(PartialRedrawTest, FramesDrawnOnlyWhereTheyChangedEqualTheSameFramesDrawnInFull) {
    std::vector<Frame> partial, full;
    ASSERT_NO_FATAL_FAILURE(RunSteps(true, partial));
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(RunSteps(false, full));
    ASSERT_EQ(full.size(), partial.size());
    const std::vector<Step> steps = Steps();
    const size_t screen = static_cast<size_t>(kSize) * kSize;
    for (size_t i = 1; i < partial.size(); ++i) {
        const Step& step = steps[i - 1];
        SCOPED_TRACE(step.what);
        EXPECT_EQ(Differing(partial[i].image, full[i].image), 0);
        EXPECT_FALSE(full[i].stats.partialRedraw);
        if (step.drawn == Drawn::UiOnly) {
            EXPECT_TRUE(partial[i].stats.sceneReused);
            EXPECT_GT(partial[i].stats.composedPixels, 0u);
            EXPECT_LT(partial[i].stats.composedPixels, screen / 2) << "only around the badge";
        } else if (step.drawn == Drawn::InFull) {
            EXPECT_FALSE(partial[i].stats.partialRedraw);
            EXPECT_EQ(partial[i].stats.composedPixels, screen);
        } else if (step.drawn == Drawn::InPart) {
            EXPECT_TRUE(partial[i].stats.partialRedraw);
            EXPECT_GT(partial[i].stats.redrawnPixels, 0u);
            EXPECT_LT(partial[i].stats.redrawnPixels, screen * 7 / 10);
            EXPECT_LE(partial[i].stats.composedPixels, screen * 7 / 10);
        }
        // The pictures do change from step to step, or the comparison would show nothing.
        EXPECT_GT(Differing(partial[i].image, partial[i - 1].image), 0);
    }
}

TEST(PartialRedrawTest, AFrameThatChangesNothingComposesNothing) {
    Scene scene;
    test_support::OffscreenView view;
    ASSERT_NO_FATAL_FAILURE(view.Open(scene.world, kSize, kSize));
    if (IsSkipped()) return;
    Renderer& renderer = view.Renderer();
    scene.world.RunFrames(2);
    const Image8 before = renderer.CaptureFrame();
    // Asked to draw though nothing changed (a pointer event, say): the kept picture is shown as it is.
    scene.world.RequestRedraw();
    scene.world.Step();
    EXPECT_TRUE(renderer.Stats().sceneReused);
    EXPECT_EQ(renderer.Stats().composedPixels, 0u);
    EXPECT_EQ(Differing(renderer.CaptureFrame(), before), 0);
}

}  // namespace
}  // namespace engine
