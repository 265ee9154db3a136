/*
 * Checks rect layout against hand-computed numbers: how anchors, pivot, size delta and anchored
 * position become a node's local position and screen corners, and how the canvas scale follows the
 * screen size. The fixture's 1080 x 1920 screen gives scale 1, so a canvas point plus (540, 960)
 * is its world point in pixels. Most tests change a rect, a node or the screen and read the result
 * back, some directly and some after a step or a canvas layout. The later tests change the screen
 * or the canvas settings themselves, so their expected values are divided or multiplied by the
 * scale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/epsilon.hpp>

#include "engine/scene/euler.h"
#include "engine/ui/ui_fixture.h"

using namespace engine;
using ui_test::UiWorld;

namespace {

// Compares each axis on its own, so a failure names the axis that is off. Callers pass a wider eps
// where values in the thousands have gone through a scale that floats can't hold exactly.
void ExpectNear(glm::vec2 actual, glm::vec2 expected, const char* what, float eps = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, eps) << what;
    EXPECT_NEAR(actual.y, expected.y, eps) << what;
}

struct RectCase {
    const char* name;
    // The inputs. Size is the anchor box plus sizeDelta: "stretch with margins" spans the whole
    // canvas, so 1080 - 20 by 1920 - 40 gives 1060 x 1880.
    glm::vec2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
    // The expected results: localPosition is measured from the canvas centre, worldMin and
    // worldMax in screen pixels. In "stretched left half, pivot right" the anchor box runs from x
    // -540 to 0 and pivot 1 picks its right end, so anchored 5 gives local x 5, and the 540 wide
    // rect ends at pixel 545.
    glm::vec2 localPosition, size, worldMin, worldMax;
};

// Under the 1080 x 1920 canvas (its rect is -540..540 x -960..960 around its pivot).
const RectCase kRectCases[] = {
    {"centre",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {100, 50},
     {10, 20},
     {10, 20},
     {100, 50},
     {500, 955},
     {600, 1005}},
    {"bottom-left corner",
     {0, 0},
     {0, 0},
     {0, 0},
     {100, 50},
     {0, 0},
     {-540, -960},
     {100, 50},
     {0, 0},
     {100, 50}},
    {"top-right corner inset",
     {1, 1},
     {1, 1},
     {1, 1},
     {100, 50},
     {-10, -10},
     {530, 950},
     {100, 50},
     {970, 1860},
     {1070, 1910}},
    {"stretch with margins",
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {-20, -40},
     {0, 0},
     {0, 0},
     {1060, 1880},
     {10, 20},
     {1070, 1900}},
    {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 200}, {0, 0}, {0, 960}, {1080, 200}, {0, 1720}, {1080, 1920}},
    {"pivot top-left at centre",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 1},
     {100, 100},
     {0, 0},
     {0, 0},
     {100, 100},
     {540, 860},
     {640, 960}},
    {"stretched left half, pivot right",
     {0, 0},
     {0.5f, 1},
     {1, 0.5f},
     {0, 0},
     {5, 0},
     {5, 0},
     {540, 1920},
     {5, 0},
     {545, 1920}},
};

}  // namespace

TEST_F(UiWorld, RectLayoutFollowsAnchorsPivotAndSize) {
    for (const RectCase& c : kRectCases) {
        SCOPED_TRACE(c.name);
        Node* n = world.CreateNode(c.name, canvasNode);
        auto* rt = RectTransform::Of(n);
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchored);

        // No step or layout call comes between the setters and these reads, so the results must
        // hold at once.
        ExpectNear(glm::vec2(n->LocalPosition()), c.localPosition, "local position");
        ExpectNear(rt->GetRect().Size(), c.size, "rect size");
        // The pivot is the origin of the rect's own space. The top bar, pivot (0.5, 1) and size
        // 1080 x 200, has its min at (-540, -200).
        ExpectNear(rt->GetRect().Min(), -c.pivot * c.size, "rect min is relative to the pivot");
        // The corners run clockwise from the bottom left: 0 bottom-left, 1 top-left, 2 top-right,
        // 3 bottom-right.
        const auto corners = rt->GetWorldCorners();
        ExpectNear(glm::vec2(corners[0]), c.worldMin, "bottom-left corner");
        ExpectNear(glm::vec2(corners[2]), c.worldMax, "top-right corner");
        ExpectNear(glm::vec2(corners[1]), {c.worldMin.x, c.worldMax.y}, "top-left corner");
        ExpectNear(glm::vec2(corners[3]), {c.worldMax.x, c.worldMin.y}, "bottom-right corner");
    }
}

TEST_F(UiWorld, NestedRectsUseTheParentRect) {
    Node* panel = MakeNode(canvasNode, "panel", {100, 0}, {400, 200});
    auto* panelRt = RectTransform::Of(panel);
    panelRt->SetPivot(
        {0, 0});  // pivot moves, anchored position kept: the panel's corner is now at its anchor
    Node* child = world.CreateNode("child", panel);
    auto* rt = RectTransform::Of(child);
    rt->SetAnchors({1, 1}, {1, 1});
    rt->SetPivot({1, 1});
    rt->SetSizeDelta({50, 20});
    rt->SetAnchoredPosition({0, 0});
    // Panel spans (640, 960) .. (1040, 1160); the child hugs its top-right corner.
    ExpectNear(glm::vec2(rt->GetWorldCorners()[2]), {1040, 1160}, "child top-right");
    ExpectNear(glm::vec2(rt->GetWorldCorners()[0]), {990, 1140}, "child bottom-left");

    // The width changes around the pivot, here the left edge at pixel 640, so the right edge moves
    // from 1040 to 940. The child isn't touched, yet its corners must follow.
    panelRt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 300);
    EXPECT_FLOAT_EQ(panelRt->GetRect().width, 300);
    ExpectNear(glm::vec2(rt->GetWorldCorners()[2]), {940, 1160}, "child follows the resized parent");
    ExpectNear(rt->AnchoredPosition(), {0, 0}, "anchored position kept");
}

TEST_F(UiWorld, SizeWithCurrentAnchorsAccountsForStretch) {
    Node* n = world.CreateNode("bar", canvasNode);
    auto* rt = RectTransform::Of(n);
    rt->SetAnchors({0.25f, 0.5f}, {0.75f, 0.5f});  // anchor box 540 wide
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 108);
    EXPECT_FLOAT_EQ(rt->GetRect().width, 108);
    // With stretched anchors the size delta is what the anchor box lacks or has too much of, here
    // -432, not the width itself.
    EXPECT_FLOAT_EQ(rt->SizeDelta().x, 108 - 540);
    // The vertical anchors coincide, so their box has no height to subtract. Setting one axis must
    // leave the other's 108 alone.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 36);
    EXPECT_FLOAT_EQ(rt->GetRect().height, 36);
    EXPECT_FLOAT_EQ(rt->GetRect().width, 108);
}

TEST_F(UiWorld, LocalPositionAndAnchoredPositionStayInSync) {
    Node* n = world.CreateNode("n", canvasNode);
    auto* rt = RectTransform::Of(n);
    rt->SetAnchors({0, 0}, {0, 0});  // anchor at the canvas's bottom-left: (-540, -960) in canvas space
    rt->SetAnchoredPosition({100, 200});
    // -540 + 100 and -960 + 200. Whole numbers this small are exact in a float, so plain equality
    // works.
    EXPECT_EQ(n->LocalPosition(), glm::vec3(-440, -760, 0));

    // A direct write of the node's position (a tween) is taken up by the rect.
    n->SetLocalPosition({0, 0, 7});
    ExpectNear(rt->AnchoredPosition(), {540, 960}, "anchored from local");
    EXPECT_FLOAT_EQ(rt->AnchoredPosition3D().z, 7);

    rt->SetAnchoredPosition3D({1, 2, 3});
    EXPECT_EQ(n->LocalPosition(), glm::vec3(-539, -958, 3));

    // Re-parenting keeps the world position; the anchored position is derived again.
    Node* other = MakeNode(canvasNode, "other", {200, 0}, {100, 100});
    // True asks for the world position to be kept, so the local and anchored positions have to
    // change instead.
    n->SetParent(other, true);
    ExpectNear(glm::vec2(n->Position()), {1, 2}, "world position kept");
    // New parent's rect is -50..50; the anchor (0, 0) sits at (-50, -50) of it, at world (690, 910).
    ExpectNear(rt->AnchoredPosition(), glm::vec2(1, 2) - glm::vec2(690, 910), "anchored in the new parent");
}

TEST_F(UiWorld, AnchoredElementsStayAtTheirAnchorsWhenTheScreenChanges) {
    Node* corner = world.CreateNode("corner", canvasNode);
    auto* rt = RectTransform::Of(corner);
    rt->SetAnchors({1, 1}, {1, 1});
    rt->SetPivot({1, 1});
    rt->SetSizeDelta({100, 100});
    rt->SetAnchoredPosition({0, 0});

    world.GetScreen().width = 1920;
    world.GetScreen().height = 1080;
    world.Step();  // the canvas lays itself out in its update

    ExpectNear(glm::vec2(rt->GetWorldCorners()[2]), {1920, 1080}, "still in the top-right corner");
    // Taken from the canvas, so the test holds for whatever match setting the canvas starts with.
    // The 100 unit square covers 100 * scale pixels.
    const float scale = canvas->ScaleFactor();
    ExpectNear(glm::vec2(rt->GetWorldCorners()[0]), glm::vec2(1920, 1080) - glm::vec2(100 * scale),
               "size scales with the canvas");
    ExpectNear(rt->AnchoredPosition(), {0, 0}, "anchored position kept");
}

TEST_F(UiWorld, RotatedAndScaledRectsHitTestInTheirOwnPlane) {
    Node* n = MakeNode(canvasNode, "rotated", {0, 0}, {200, 20});
    n->SetLocalEulerAngles({0, 0, 90});  // now 20 wide and 200 tall on screen
    auto* rt = RectTransform::Of(n);
    // The quarter turn puts this point 90 units along the rect's own x axis, inside its half width
    // of 100. The next point falls 90 along its y axis, far past the half height of 10.
    EXPECT_TRUE(rt->ContainsScreenPoint({540, 960 + 90}));
    EXPECT_FALSE(rt->ContainsScreenPoint({540 + 90, 960}));
    // With zero scale there is no inverse to bring a screen point into the rect's plane. The
    // centre is tested because it is where the collapsed rect still sits.
    n->SetLocalScale({0, 0, 0});  // a popped-out element (scale tween from 0) is hit nowhere
    EXPECT_FALSE(rt->ContainsScreenPoint({540, 960}));
    // Full scale again, so that only the edge-on turn can cause the next miss.
    n->SetLocalScale({1, 1, 1});
    n->SetLocalEulerAngles({90, 0, 0});  // edge-on
    EXPECT_FALSE(rt->ContainsScreenPoint({540, 960}));
}

struct ScaleCase {
    int width, height;
    // 0 takes the width ratio and 1 the height ratio; between them the blend is geometric. At 1920
    // x 1080 the ratios are 1.778 and 0.5625, and 0.5 gives the root of their product, 1, where a
    // plain average would give 1.17.
    float match;
    float scale;
};

TEST_F(UiWorld, CanvasScalesWithTheScreen) {
    const ScaleCase cases[] = {
        {540, 960, 0.0f, 0.5f},
        {1080, 1920, 0.0f, 1.0f},
        {1920, 1080, 0.0f, 1920.0f / 1080.0f},
        {1920, 1080, 1.0f, 0.5625f},
        {1920, 1080, 0.5f, 1.0f},
        {540, 960, 1.0f, 0.5f},
        {1080, 2340, 0.0f, 1.0f},
        {1080, 2340, 1.0f, 2340.0f / 1920.0f},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " match " << c.match);
        world.GetScreen().width = c.width;
        world.GetScreen().height = c.height;
        canvas->matchWidthOrHeight = c.match;
        // Read before UpdateLayout: the scale and the size must follow the new screen and match
        // without a layout pass.
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f);
        ExpectNear(canvas->Size(), glm::vec2(c.width, c.height) / c.scale, "canvas size in units");

        canvas->UpdateLayout();
        // World space under the canvas is screen pixels: the canvas rect covers the screen exactly.
        const auto corners = RectTransform::Of(canvasNode)->GetWorldCorners();
        ExpectNear(glm::vec2(corners[0]), {0, 0}, "canvas bottom-left");
        ExpectNear(glm::vec2(corners[2]), glm::vec2(c.width, c.height), "canvas top-right", 1e-2f);

        // A point off the centre on both axes, so a swapped sign or a missing offset shows. On 540
        // x 960 it is (135, 720), which is (-135, 240) from the centre and (-270, 480) in units at
        // scale 0.5.
        const glm::vec2 screen(c.width * 0.25f, c.height * 0.75f);
        const glm::vec2 local = canvas->ScreenToCanvas(screen);
        ExpectNear(local, (screen - glm::vec2(c.width, c.height) * 0.5f) / c.scale, "screen to canvas",
                   1e-2f);
        ExpectNear(canvas->CanvasToScreen(local), screen, "round trip", 1e-2f);
    }
    canvas->matchWidthOrHeight = 0.0f;
}

struct MatchModeCase {
    int width, height;
    Canvas::ScreenMatchMode mode;
    float scale;
};

// Expand keeps the whole reference rectangle on screen (the smaller ratio), Shrink the larger ratio.
TEST_F(UiWorld, ExpandAndShrinkTakeTheSmallerAndTheLargerRatio) {
    using Mode = Canvas::ScreenMatchMode;
    const MatchModeCase cases[] = {
        {540, 960, Mode::Expand, 0.5f},
        {360, 780, Mode::Expand, 1.0f / 3.0f},
        {768, 1024, Mode::Expand, 1024.0f / 1920.0f},
        {1920, 1080, Mode::Expand, 0.5625f},
        {2560, 1080, Mode::Expand, 0.5625f},
        {360, 780, Mode::Shrink, 780.0f / 1920.0f},
        {1920, 1080, Mode::Shrink, 1920.0f / 1080.0f},
    };
    for (const MatchModeCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " mode " << static_cast<int>(c.mode));
        world.GetScreen().width = c.width;
        world.GetScreen().height = c.height;
        // On 360 x 780 the ratios are 0.333 and 0.406: Expand takes the first, Shrink the second.
        canvas->screenMatchMode = c.mode;
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f);
        // Only Expand promises this. 360 x 780 becomes 1080 x 2340 units, while Shrink on 1920 x
        // 1080 leaves just 607.5 units of height.
        if (c.mode == Mode::Expand) {
            EXPECT_GE(canvas->Size().x, 1080.0f - 1e-2f);
            EXPECT_GE(canvas->Size().y, 1920.0f - 1e-2f);
        }
    }
    // The mode is part of what the layout was made from: changing it lays the canvas out again.
    world.GetScreen().width = 1920;
    world.GetScreen().height = 1080;
    canvas->screenMatchMode = Mode::MatchWidthOrHeight;
    canvas->UpdateLayout();
    EXPECT_TRUE(canvas->LayoutIsCurrent());
    canvas->screenMatchMode = Mode::Expand;
    // The assignment alone must make the layout stale, with no step in between.
    EXPECT_FALSE(canvas->LayoutIsCurrent());
    canvas->UpdateLayout();
    ExpectNear(RectTransform::Of(canvasNode)->GetRect().Size(), {1920.0f / 0.5625f, 1920.0f}, "expanded");
}

TEST_F(UiWorld, CanvasScaleSurvivesDegenerateSettings) {
    world.GetScreen().width = 0;
    world.GetScreen().height = -5;
    // A zero and a NaN would spread through the ratios, and the match value lies outside 0..1. The
    // test fixes no particular scale, only one that is finite and above zero, since sizes are
    // divided by it.
    canvas->referenceResolution = {0, std::nanf("")};
    canvas->matchWidthOrHeight = 7.0f;
    const float scale = canvas->ScaleFactor();
    EXPECT_TRUE(std::isfinite(scale));
    EXPECT_GT(scale, 0.0f);
}

TEST_F(UiWorld, CanvasUnderAMovedParentStillCoversTheScreen) {
    Node* root = world.CreateNode("UIRoot");
    root->SetPosition({5, 6, 7});
    root->SetLocalScale({2, 2, 2});
    root->SetLocalEulerAngles({0, 30, 0});
    // False keeps the local values, so the root's offset, scale and turn would all reach the
    // canvas unless its layout cancels them.
    canvasNode->SetParent(root, false);
    canvas->UpdateLayout();
    const auto corners = RectTransform::Of(canvasNode)->GetWorldCorners();
    ExpectNear(glm::vec2(corners[0]), {0, 0}, "bottom-left");
    ExpectNear(glm::vec2(corners[2]), {1080, 1920}, "top-right", 1e-2f);
}

TEST_F(UiWorld, NodesUnderACanvasGetRectTransforms) {
    Node* plain = world.CreateNode("plain", canvasNode);
    Node* deeper = world.CreateNode("deeper", plain);
    canvas->UpdateLayout();
    // Looked up with GetComponent, so the check is on what the layout pass left there. The deeper
    // node shows that the pass goes below the canvas's direct children.
    EXPECT_NE(plain->GetComponent<RectTransform>(), nullptr);
    EXPECT_NE(deeper->GetComponent<RectTransform>(), nullptr);
    // The node's position is kept as its anchored position.
    Node* placed = world.CreateNode("placed", canvasNode);
    placed->SetLocalPosition({12, 34, 0});
    canvas->UpdateLayout();
    // Local and anchored positions agree here because the new rect is anchored at the canvas
    // centre, the origin of canvas space.
    ExpectNear(placed->GetComponent<RectTransform>()->AnchoredPosition(), {12, 34}, "anchored from local");
    EXPECT_EQ(placed->LocalPosition(), glm::vec3(12, 34, 0));
}
