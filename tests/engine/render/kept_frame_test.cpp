// The kept frame's decisions, without a GPU: whether the kept picture stands, when the view counts as
// moving, when a UI change is held back, which pixels a camera pass draws again and where the frame is
// composed again. A wrong answer here shows on screen as a stale patch or a frame drawn for nothing.
#include "engine/render/kept_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

constexpr glm::ivec2 kScreen{540, 960};

class KeptFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world_.GetScreen().width = kScreen.x;
        world_.GetScreen().height = kScreen.y;
        Node* eye = world_.CreateNode("Main Camera");
        eye->SetPosition({0, 12, -8});
        eye->SetEulerAngles({55, 0, 0});
        camera_ = eye->AddComponent<Camera>();
        for (int i = 0; i < 3; ++i)
            cubes_.push_back(AddCube({-2.0f + 2.0f * static_cast<float>(i), 0.5f, 0}));
    }
    Node* AddCube(glm::vec3 at, const std::string& shader = "standard") {
        materials_.push_back(std::make_unique<Material>("m", shader, glm::vec4(0.5f, 0.6f, 0.7f, 1)));
        Node* n = world_.CreateNode("cube");
        n->SetPosition(at);
        auto* r = n->AddComponent<MeshRenderer>();
        r->SetMesh("cube");
        r->SetSharedMaterial(materials_.back().get());
        return n;
    }
    // One frame as the renderer takes it: gathered, compared, and (unless the kept picture stood) drawn
    // with this signature and kept.
    SceneComparison Frame(uint64_t signature, bool mayReuse = true) {
        kept_.Gather(world_, true);
        const SceneComparison c = kept_.Compare(true, signature, mayReuse);
        if (!c.reuse) kept_.SceneDrawn(signature, signature != 0);
        kept_.Advance();
        return c;
    }
    glm::mat4 ViewProjection() const { return camera_->ProjectionMatrix() * camera_->ViewMatrix(); }

    World world_;
    Camera* camera_ = nullptr;
    std::vector<std::unique_ptr<Material>> materials_;
    std::vector<Node*> cubes_;
    KeptFrame kept_;
};

TEST_F(KeptFrameTest, TheKeptPictureStandsOnlyForTheSameViewWithNothingChanged) {
    EXPECT_FALSE(Frame(7).sameView) << "nothing is kept yet";
    const SceneComparison still = Frame(7);
    EXPECT_TRUE(still.sameView);
    EXPECT_TRUE(still.reuse);
    EXPECT_FALSE(kept_.Changes().Any());

    cubes_[1]->SetPosition({0, 1.5f, 0});
    const SceneComparison moved = Frame(7);
    EXPECT_TRUE(moved.sameView);
    EXPECT_FALSE(moved.reuse);
    EXPECT_EQ(kept_.Changes().changed.size(), 2u) << "where the cube was and where it is";
    EXPECT_TRUE(Frame(7).reuse) << "the moved cube is the kept picture's now";

    struct Case {
        const char* what;
        uint64_t signature;
        bool mayReuse;
    };
    for (const Case& c : {Case{"another view", 9, true}, Case{"a view that cannot be known", 0, true},
                          Case{"a frame that may not reuse it", 8, false}}) {
        SCOPED_TRACE(c.what);
        Frame(8);
        EXPECT_FALSE(Frame(c.signature, c.mayReuse).sameView);
    }
    Frame(9);
    kept_.Forget();  // the buffers were made again
    EXPECT_FALSE(Frame(9).sameView);
    kept_.Gather(world_, false);
    EXPECT_FALSE(kept_.Compare(false, 9, true).sameView) << "no picture kept";
}

TEST_F(KeptFrameTest, AViewMovesFromItsSecondChangedFrameInARowAndAStillFrameEndsTheMotion) {
    struct Step {
        uint64_t signature;
        bool moving;
    };
    // 1: the first frame; then still, changed once, changing on, standing, changed once again; views
    // that cannot be known (0) move as changed ones do.
    const std::vector<Step> steps = {{1, false}, {1, false}, {2, false}, {3, true}, {4, true},
                                     {4, false}, {5, false}, {1, true},  {0, true}, {0, true}};
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(kept_.Moving(true, steps[i].signature), steps[i].moving);
        kept_.SceneDrawn(steps[i].signature, steps[i].signature != 0);
    }
    kept_.Stood();  // a frame left alone
    EXPECT_FALSE(kept_.Moving(true, 6));
    EXPECT_FALSE(kept_.Moving(false, 7)) << "without a kept picture nothing moves";
    EXPECT_FALSE(kept_.Moving(false, 8));
}

TEST(UiHoldTest, AChangeShortOfAVisibleStepIsHeldAndTheNextStepIsDueAtTheLastFramesPace) {
    constexpr double kDelta = 1.0 / 60.0;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float fromShown, fromLast;
        double delta;
        bool mayHold, hold;
        double next;  // < 0: none said
    };
    const std::vector<Case> cases = {
        {"a quarter step, a quarter a frame", 0.25f, 0.25f, kDelta, true, true, 3 * kDelta},
        {"a step and a half: drawn", 1.5f, 0.5f, kDelta, true, false, 2 * kDelta},
        {"not allowed to hold", 0.25f, 0.25f, kDelta, false, false, 4 * kDelta},
        {"the UI stood since the last frame", 0.25f, 0.0f, kDelta, true, true, kNoVisibleChange},
        {"graphics came or went", kInf, kInf, kDelta, true, false, -1},
        {"no frame length known", 0.25f, 0.25f, 0.0, true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UiHold d = DecideUiHold(c.fromShown, c.fromLast, 1.0f, c.delta, c.mayHold);
        EXPECT_EQ(d.hold, c.hold);
        ASSERT_EQ(d.nextVisibleChange.has_value(), c.next >= 0);
        if (c.next >= 0) {
            EXPECT_NEAR(*d.nextVisibleChange, c.next, 1e-9);
        }
    }
}

TEST_F(KeptFrameTest, ACameraPassDrawsOnlyTheChangedPixelsWhenNothingElseOnScreenCanDiffer) {
    auto pass = [&](const SceneChanges* changes, const ShadowProjection& sp = {}) {
        RenderQueue queue;
        queue.Build(world_, camera_);
        return kept_.CameraRegion(queue, sp, {0, -1, 0}, 1.5f, ViewProjection(), kScreen, changes);
    };
    SceneChanges changes;
    Bounds box;
    box.Add({-0.5f, 0, -0.5f});
    box.Add({0.5f, 1, 0.5f});
    changes.changed.push_back(box);

    EXPECT_FALSE(pass(nullptr)) << "no changes given: all of it";
    const std::optional<PixelRect> region = pass(&changes);
    ASSERT_TRUE(region);
    EXPECT_FALSE(region->Empty());
    EXPECT_LT(region->Area(), static_cast<long>(kScreen.x) * kScreen.y / 10) << "a cube's worth";

    AddCube({4, 0.5f, 0}, "unlit");  // a batch of another shader: the draw order is not the kept one's
    EXPECT_FALSE(pass(&changes));
    EXPECT_TRUE(pass(&changes)) << "and the next pass keeps the new order";

    ShadowProjection other;
    other.valid = true;
    other.viewProjection = glm::mat4(2.0f);
    EXPECT_FALSE(pass(&changes, other)) << "another light projection moves every shadow edge";
    EXPECT_TRUE(pass(&changes, other));

    Bounds most;
    most.Add({-20, 0, -10});
    most.Add({20, 1, 30});
    SceneChanges wide;
    wide.changed.push_back(most);
    EXPECT_FALSE(pass(&wide, other)) << "most of the screen: drawn whole";
}

TEST_F(KeptFrameTest, AFrameIsComposedAgainOnlyWhereTheSceneOrTheUiChanged) {
    const PixelRect whole{0, 0, kScreen.x, kScreen.y};
    const PixelRect scene{10, 10, 50, 40}, ui{100, 200, 140, 260};
    const PixelRect both{10, 10, 140, 260};
    EXPECT_EQ(kept_.Recompose(whole, scene, ui, true), whole) << "nothing composed yet";
    kept_.Composed();
    EXPECT_EQ(kept_.Recompose(whole, scene, ui, true), whole) << "no valid scene kept";
    kept_.SceneDrawn(3, true);
    EXPECT_EQ(kept_.Recompose(whole, scene, ui, true), both);
    EXPECT_EQ(kept_.Recompose(whole, PixelRect{}, ui, true), ui);
    EXPECT_TRUE(kept_.Recompose(whole, PixelRect{}, PixelRect{}, true).Empty());
    EXPECT_EQ(kept_.Recompose(whole, scene, ui, false), whole) << "partial redraw off";
    kept_.SceneDrawn(4, false);  // drawn smaller: it stands in for nothing
    EXPECT_EQ(kept_.Recompose(whole, scene, ui, true), whole);
    kept_.SceneDrawn(5, true);
    kept_.Forget();
    EXPECT_EQ(kept_.Recompose(whole, scene, ui, true), whole);
}

}  // namespace
}  // namespace engine
