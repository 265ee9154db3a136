// The rect fitters: a play area narrowed to at most 9:16 and centred on wide screens, full-screen on tall
// ones, and a backdrop under it that covers the whole screen; both follow a resize in the layout of the
// very frame that sees it, before that frame's pointer events are hit-tested.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_fitter.h"
#include "engine/ui/ui_fixture.h"

using namespace engine;
using ui_test::UiWorld;

namespace {

void ExpectNear(glm::vec2 actual, glm::vec2 expected, const char* what, float eps = 0.05f) {
    EXPECT_NEAR(actual.x, expected.x, eps) << what;
    EXPECT_NEAR(actual.y, expected.y, eps) << what;
}

struct ScreenCase {
    int width, height;
    // The play area on screen, pixels.
    float areaX0, areaX1;
};

class RectFitterTest : public UiWorld {
  protected:
    void SetUp() override {
        canvas->screenMatchMode = Canvas::ScreenMatchMode::Expand;
        world.CreateNode("EventSystem")->AddComponent<EventSystem>();
        area = world.CreateNode("PlayArea", canvasNode);
        area->AddComponent<AspectLimitFitter>()->maxAspect = 9.0f / 16.0f;
        // A button in the play area's top-right corner, and a backdrop that must reach past the area.
        corner = world.CreateNode("corner", area);
        auto* rt = RectTransform::Of(corner);
        rt->SetAnchors({1, 1}, {1, 1});
        rt->SetPivot({1, 1});
        rt->SetSizeDelta({100, 100});
        rt->SetAnchoredPosition({0, 0});
        corner->AddComponent<Image>();
        corner->AddComponent<Button>()->onClick.AddListener([this] { ++clicks; });
        backdrop = world.CreateNode("backdrop", area);
        RectTransform::Of(backdrop)->SetSizeDelta({10, 10});
        backdrop->AddComponent<CanvasFillFitter>();
    }
    void Resize(int w, int h) {
        world.GetScreen().width = w;
        world.GetScreen().height = h;
    }
    static std::array<glm::vec3, 4> Corners(Node* node) { return RectTransform::Of(node)->GetWorldCorners(); }

    Node* area = nullptr;
    Node* corner = nullptr;
    Node* backdrop = nullptr;
    int clicks = 0;
};

TEST_F(RectFitterTest, ThePlayAreaIsAtMostNineBySixteenAndTheBackdropCoversTheScreen) {
    const ScreenCase cases[] = {
        {540, 960, 0, 540},
        {360, 780, 0, 360},
        {1080, 2340, 0, 1080},
        {768, 1024, 96, 672},
        {1280, 800, 415, 865},
        {1920, 1080, 656.25f, 1263.75f},
        {2560, 1080, 976.25f, 1583.75f},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Resize(c.width, c.height);
        world.Step();
        const auto a = Corners(area);
        ExpectNear(glm::vec2(a[0]), {c.areaX0, 0}, "play area bottom-left");
        ExpectNear(glm::vec2(a[2]), {c.areaX1, static_cast<float>(c.height)}, "play area top-right");
        // The corner button keeps to the play area's corner, at the UI's scale.
        const auto k = Corners(corner);
        ExpectNear(glm::vec2(k[2]), {c.areaX1, static_cast<float>(c.height)}, "corner button");
        EXPECT_NEAR(k[2].x - k[0].x, 100.0f * canvas->ScaleFactor(), 0.05f);
        const auto b = Corners(backdrop);
        ExpectNear(glm::vec2(b[0]), {0, 0}, "backdrop bottom-left");
        ExpectNear(glm::vec2(b[2]), {static_cast<float>(c.width), static_cast<float>(c.height)},
                   "backdrop top-right");
    }
}

TEST_F(RectFitterTest, APressInTheFrameOfAResizeHitsTheButtonWhereItNowIs) {
    Resize(540, 960);
    world.Step();
    // Rotated to landscape: the corner button moves from the screen's corner to the play area's.
    Resize(1920, 1080);
    const glm::vec2 now{1263.75f - 20.0f, 1080.0f - 20.0f};
    world.GetInput().QueuePointerDown(now);
    world.Step();
    world.GetInput().QueuePointerUp(now);
    world.Step();
    EXPECT_EQ(clicks, 1);
    // The screen's own corner, where the button was before, is background now.
    world.GetInput().QueuePointerDown({1900, 1060});
    world.Step();
    world.GetInput().QueuePointerUp({1900, 1060});
    world.Step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(RectFitterTest, NoLimitFillsTheParentAndARemovedFitterLeavesTheRectAlone) {
    Resize(1920, 1080);
    area->GetComponent<AspectLimitFitter>()->maxAspect = 0.0f;
    world.Step();
    ExpectNear(glm::vec2(Corners(area)[2]), {1920, 1080}, "no limit");
    world.Destroy(area->GetComponent<AspectLimitFitter>());
    world.Step();
    EXPECT_EQ(RectTransform::Of(area)->Fitter(), nullptr);
    Resize(1080, 1920);
    world.Step();
    ExpectNear(glm::vec2(Corners(area)[2]), {1080, 1920}, "still stretched by its anchors");
}

}  // namespace
