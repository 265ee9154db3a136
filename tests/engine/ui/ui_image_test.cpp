/*
 * Checks the geometry and draw data that UI images produce under the fixture's canvas. The mesh
 * tests call BuildMesh and measure the triangles in the image's local space, by total area and by
 * bounds, since neither figure alone pins down a shape. The later tests call CollectDrawList on
 * the whole canvas and look at order, screen-pixel positions, colour and clip rectangles. The
 * tests run no frame: they change a property and collect again, so the results must reflect the
 * current state when asked for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ui/canvas_group.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/mask.h"
#include "engine/ui/ui_fixture.h"

using namespace engine;
using ui_test::UiWorld;

namespace {

// Four bytes per pixel, all 255. The images take the raw pointer from get(), so the test has to
// keep the returned unique_ptr alive for as long as it measures or collects them.
std::unique_ptr<Sprite> MakeSprite(int w, int h) {
    return std::make_unique<Sprite>("test.png", w, h,
                                    std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 255));
}

// Sums half the absolute cross product of each vertex triple, so winding does not matter.
// Overlapping triangles count twice, which lets an area check catch a mesh that covers the same
// spot more than once.
float Area(const std::vector<UIVertex>& tris) {
    float area = 0.0f;
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        const glm::vec2 a = tris[i].position, b = tris[i + 1].position, c = tris[i + 2].position;
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

// Lower-left corner of the bounding box. An empty mesh leaves the start value 1e9, far outside the
// rects used here, so a bounds check on it fails.
glm::vec2 MinOf(const std::vector<UIVertex>& v) {
    glm::vec2 m(1e9f);
    for (const auto& x : v) m = glm::min(m, x.position);
    return m;
}
glm::vec2 MaxOf(const std::vector<UIVertex>& v) {
    glm::vec2 m(-1e9f);
    for (const auto& x : v) m = glm::max(m, x.position);
    return m;
}

}  // namespace

TEST_F(UiWorld, SetNativeSizeUsesSpritePixels) {
    auto sprite = MakeSprite(64, 32);
    Image* img = MakeImage(canvasNode, "img", {0, 0}, {10, 10});
    auto* rt = img->Rect();
    rt->SetAnchors({0, 0}, {1, 1});  // stretched: the native size collapses the anchors first

    // With the anchors on the canvas corners, the size delta of 10 is added to the canvas size,
    // giving 1090 x 1930. Without a sprite both this size and the anchors must survive the call.
    const glm::vec2 stretched = rt->GetRect().Size();
    img->SetNativeSize();
    EXPECT_EQ(rt->GetRect().Size(), stretched) << "no sprite, no change";
    EXPECT_EQ(rt->AnchorMax(), glm::vec2(1, 1));

    img->sprite = sprite.get();
    img->SetNativeSize();
    EXPECT_EQ(rt->AnchorMax(), rt->AnchorMin());
    EXPECT_EQ(rt->GetRect().Size(), glm::vec2(64, 32));

    // The native size shrinks as pixels per unit grow: at 200, the 64 x 32 sprite measures 32 x
    // 16.
    sprite->SetPixelsPerUnit(200.0f);
    img->SetNativeSize();
    EXPECT_EQ(rt->GetRect().Size(), glm::vec2(32, 16));
}

TEST_F(UiWorld, FillAmountIsClamped) {
    Image* img = MakeImage(canvasNode, "img", {0, 0}, {10, 10});
    EXPECT_FLOAT_EQ(img->FillAmount(), 1.0f);
    // NaN needs its own rule, because comparisons with it are false and a plain clamp would let it
    // through; it counts as 0. Infinity clamps to 1 like other large values.
    const std::pair<float, float> cases[] = {
        {-1.0f, 0.0f}, {0.3f, 0.3f}, {2.0f, 1.0f}, {std::nanf(""), 0.0f}, {INFINITY, 1.0f}};
    for (auto [in, out] : cases) {
        img->SetFillAmount(in);
        EXPECT_FLOAT_EQ(img->FillAmount(), out) << "input " << in;
    }
}

TEST_F(UiWorld, FilledImagesCoverTheirFillAmount) {
    Image* img = MakeImage(canvasNode, "img", {0, 0}, {200, 100});
    img->type = ImageType::Filled;
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        glm::vec2 min, max;  // bounds of the drawn part in local space (rect is -100..100 x -50..50)
    };
    // For example, a quarter filled from the left is 0.25 * 200 = 50 wide, so it spans x -100 to
    // -50. Its right-hand twin has the same area, and only the bounds tell them apart.
    const Case cases[] = {
        {FillMethod::Horizontal, fill_origin::kLeft, 0.25f, {-100, -50}, {-50, 50}},
        {FillMethod::Horizontal, fill_origin::kRight, 0.25f, {50, -50}, {100, 50}},
        {FillMethod::Vertical, fill_origin::kBottom, 0.5f, {-100, -50}, {100, 0}},
        {FillMethod::Vertical, fill_origin::kTop, 0.5f, {-100, 0}, {100, 50}},
        // Clockwise from the bottom, a quarter turn sweeps towards the left: the lower-left quarter.
        {FillMethod::Radial360, fill_origin::kRadialBottom, 0.25f, {-100, -50}, {0, 0}},
        {FillMethod::Radial360, fill_origin::kRadialTop, 0.25f, {0, 0}, {100, 50}},
        {FillMethod::Radial360, fill_origin::kRadialRight, 0.5f, {-100, -50}, {100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.method) << " origin " << c.origin);
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->SetFillAmount(c.amount);
        std::vector<UIVertex> mesh;
        img->BuildMesh(mesh);
        EXPECT_NEAR(Area(mesh), c.amount * 200 * 100, 1.0f);
        EXPECT_NEAR(MinOf(mesh).x, c.min.x, 1e-3f);
        EXPECT_NEAR(MinOf(mesh).y, c.min.y, 1e-3f);
        EXPECT_NEAR(MaxOf(mesh).x, c.max.x, 1e-3f);
        EXPECT_NEAR(MaxOf(mesh).y, c.max.y, 1e-3f);
    }

    // Radial fills at every eighth of a turn cover exactly that share; anticlockwise mirrors clockwise.
    img->fillMethod = FillMethod::Radial360;
    img->fillOrigin = fill_origin::kRadialBottom;
    // An eighth of a turn reaches the corner of the rect, not a true 45 degrees. From the bottom
    // centre that is the triangle (0, 0), (0, -50), (-100, -50) with area 2500, which is 0.125 *
    // 20000; a true 45 degree cut would cover just 1250 of this 200 x 100 rect.
    for (float amount : {0.125f, 0.375f, 0.625f, 0.875f, 1.0f}) {
        for (bool clockwise : {true, false}) {
            img->fillClockwise = clockwise;
            img->SetFillAmount(amount);
            std::vector<UIVertex> mesh;
            img->BuildMesh(mesh);
            EXPECT_NEAR(Area(mesh), amount * 200 * 100, 1.0f) << amount << (clockwise ? " cw" : " ccw");
        }
    }
    img->fillClockwise = false;
    img->SetFillAmount(0.25f);
    std::vector<UIVertex> ccw;
    img->BuildMesh(ccw);
    EXPECT_NEAR(MinOf(ccw).x, 0, 1e-3f) << "anticlockwise from the bottom sweeps to the right";

    // A zero fill adds no vertices at all, rather than triangles without area.
    img->SetFillAmount(0.0f);
    std::vector<UIVertex> empty;
    img->BuildMesh(empty);
    EXPECT_TRUE(empty.empty());
}

TEST_F(UiWorld, ImageUvsFollowTheFillAndTheSpriteRowsTopDown) {
    Image* img = MakeImage(canvasNode, "img", {0, 0}, {200, 100});
    img->type = ImageType::Filled;
    img->fillMethod = FillMethod::Horizontal;
    img->SetFillAmount(0.5f);
    std::vector<UIVertex> mesh;
    img->BuildMesh(mesh);
    // The texture coordinate depends on the position in the full rect, so a partial fill crops the
    // picture instead of squeezing it: at x = 0 u is 0.5, filled or not.
    for (const UIVertex& v : mesh) {
        EXPECT_NEAR(v.uv.x, (v.position.x + 100) / 200, 1e-5f);
        EXPECT_NEAR(v.uv.y, 1.0f - (v.position.y + 50) / 100, 1e-5f) << "v = 0 at the top row";
    }
}

TEST_F(UiWorld, PreserveAspectFitsTheSpriteInsideTheRect) {
    auto wide = MakeSprite(200, 100);
    Image* img = MakeImage(canvasNode, "img", {0, 0}, {100, 100});
    img->sprite = wide.get();
    img->preserveAspect = true;
    std::vector<UIVertex> mesh;
    img->BuildMesh(mesh);
    // The 200 x 100 sprite is scaled by 0.5 to fit the width, which leaves 100 x 50 centred in the
    // square.
    EXPECT_EQ(MinOf(mesh), glm::vec2(-50, -25));
    EXPECT_EQ(MaxOf(mesh), glm::vec2(50, 25));

    // The spare height of 50 is shared out by the pivot: half of it lies below at pivot 0.5, none
    // at pivot 0. The rect itself now runs from y = 0 to 100.
    img->Rect()->SetPivot({0.5f, 0.0f});  // placed by the pivot: flush with the bottom
    mesh.clear();
    img->BuildMesh(mesh);
    EXPECT_EQ(MinOf(mesh), glm::vec2(-50, 0));
    EXPECT_EQ(MaxOf(mesh), glm::vec2(50, 50));
}

TEST_F(UiWorld, DrawListIsInDrawOrderInScreenPixels) {
    auto sprite = MakeSprite(4, 4);
    Image* back = MakeImage(canvasNode, "back", {0, 0}, {400, 400});
    Image* child = MakeImage(back->GetNode(), "child", {0, 0}, {100, 100});
    Image* front = MakeImage(canvasNode, "front", {300, 0}, {100, 100});
    child->sprite = sprite.get();

    auto items = CollectDrawList(canvas);
    // The order is depth first: a parent, then its children, then the next sibling. So child comes
    // before front, although front sits directly under the canvas.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].graphic, back);
    EXPECT_EQ(items[1].graphic, child);
    EXPECT_EQ(items[2].graphic, front);
    EXPECT_EQ(items[1].sprite, sprite.get());
    EXPECT_EQ(items[0].sprite, nullptr);
    // Corner 0 is the bottom left and corner 2 the top right: 540 - 50 = 490 and 960 - 50 = 910.
    EXPECT_EQ(items[1].corners[0], glm::vec2(490, 910));
    EXPECT_EQ(items[1].corners[2], glm::vec2(590, 1010));
    EXPECT_EQ(MinOf(items[1].vertices), glm::vec2(490, 910));
    EXPECT_EQ(MaxOf(items[1].vertices), glm::vec2(590, 1010));
    EXPECT_FALSE(items[1].clip.has_value());

    // At half resolution the same layout lands on half the pixels.
    world.GetScreen().width = 540;
    world.GetScreen().height = 960;
    // No frame runs after the resize, so collecting has to bring the layout up to date itself. The
    // scale becomes 0.5, and 490 turns into 245.
    items = CollectDrawList(canvas);
    EXPECT_EQ(MinOf(items[1].vertices), glm::vec2(245, 455));
    EXPECT_EQ(MaxOf(items[1].vertices), glm::vec2(295, 505));
}

TEST_F(UiWorld, DrawListAppliesGroupsMasksAndSkipsTheInvisible) {
    Node* panel = MakeNode(canvasNode, "panel", {0, 0}, {600, 600});
    auto* group = panel->AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    Image* maskImg = MakeImage(panel, "mask", {0, 0}, {200, 200});
    auto* mask = maskImg->GetNode()->AddComponent<Mask>();
    // Spans x 50 to 250 around the centre while the mask ends at 100, so part of it stays visible
    // and the item is kept.
    Image* clipped = MakeImage(maskImg->GetNode(), "clipped", {150, 0}, {200, 50});
    clipped->color = {1, 1, 1, 0.8f};
    Image* hidden = MakeImage(canvasNode, "transparent", {0, 0}, {10, 10});
    hidden->color.a = 0.0f;
    Image* empty = MakeImage(canvasNode, "emptyFill", {0, 0}, {10, 10});
    empty->type = ImageType::Filled;
    empty->SetFillAmount(0.0f);
    Image* off = MakeImage(canvasNode, "inactive", {0, 0}, {10, 10});
    off->GetNode()->SetActive(false);
    Image* disabled = MakeImage(canvasNode, "disabled", {0, 0}, {10, 10});
    disabled->SetEnabled(false);

    auto items = CollectDrawList(canvas);
    // The four images after the panel each drop out for a different reason: zero alpha, an empty
    // mesh, an inactive node and a disabled component.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].graphic, maskImg);
    EXPECT_FALSE(items[0].clip.has_value()) << "a mask does not clip its own graphic";
    EXPECT_FLOAT_EQ(items[0].color.a, 0.5f);
    EXPECT_EQ(items[1].graphic, clipped);
    // The group's alpha multiplies the image's own: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(items[1].color.a, 0.4f);
    ASSERT_TRUE(items[1].clip.has_value());
    EXPECT_EQ(*items[1].clip, (UIRect{440, 860, 200, 200}));

    mask->showMaskGraphic = false;
    items = CollectDrawList(canvas);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].graphic, clipped);
    EXPECT_TRUE(items[0].clip.has_value()) << "a hidden mask graphic still clips";

    // Nested masks clip to the overlap; disjoint ones clip everything away.
    mask->showMaskGraphic = true;
    maskImg->GetNode()->SetParent(panel, false);
    // Covers x 590 to 690 on the screen, and the outer mask ends at 640, so the overlap is 50 wide
    // and 100 high. This node has a mask but no image, so it clips without adding an item.
    Node* inner = MakeNode(maskImg->GetNode(), "inner", {100, 0}, {100, 100});
    inner->AddComponent<Mask>();
    clipped->GetNode()->SetParent(inner, false);
    RectTransform::Of(clipped->GetNode())->SetAnchoredPosition({0, 0});
    items = CollectDrawList(canvas);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(*items[1].clip, (UIRect{590, 910, 50, 100}));
    // The inner mask now starts at x = 890, past the outer one's edge at 640. With an empty
    // overlap the clipped image is left out of the list, and only the outer mask's graphic
    // remains.
    RectTransform::Of(inner)->SetAnchoredPosition({400, 0});
    items = CollectDrawList(canvas);
    EXPECT_EQ(items.size(), 1u) << "nothing of the clipped image can show";
}

TEST_F(UiWorld, ButtonTintReachesTheDrawList) {
    Image* img = MakeImage(canvasNode, "img", {0, 0}, {10, 10});
    img->color = {0.5f, 1, 1, 1};
    // The tint is kept apart from the image's colour and multiplied in per channel, alpha
    // included: red becomes 0.5 * 0.5 = 0.25.
    img->SetTint({0.5f, 0.5f, 0.5f, 0.5f});
    auto items = CollectDrawList(canvas);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].color, glm::vec4(0.25f, 0.5f, 0.5f, 0.5f));
}
