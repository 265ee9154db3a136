// The UI's place in the frame: pointer events go out before every update whatever the order of
// attachment, and what a frame changes is laid out before it is drawn and before the next hit test,
// once per phase and only where something changed.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_fixture.h"
#include "engine/ui/ui_raycast.h"

using namespace engine;
using ui_test::CanvasToScreen;
using ui_test::PressAndStep;
using ui_test::ReleaseAndStep;

namespace {

// Runs a function in its update: game code at some place in the order of attachment.
class UpdateHook : public Component {
  public:
    std::function<void()> onUpdate;

  protected:
    void Update() override {
        if (onUpdate) onUpdate();
    }
};

// Runs a function when it is destroyed, in the destroy phase.
class DestroyHook : public Component {
  public:
    std::function<void()> onDestroy;

  protected:
    void OnDestroy() override {
        if (onDestroy) onDestroy();
    }
};

// A render-phase system standing in for the renderer: sees the world as it is about to be drawn.
class RenderProbe : public FrameSystem {
  public:
    std::function<void(World&)> onRender;
    void Tick(World& world) override {
        if (onRender) onRender(world);
    }
};

// A 1080 x 1920 screen, so canvas units are pixels and a canvas point p is the screen point p + centre.
struct UiPhases : ::testing::Test {
    UiPhases() {
        world.GetClock().UseSimulatedTime(1.0 / 60.0);
        world.GetScreen().width = 1080;
        world.GetScreen().height = 1920;
        world.AddSystem(FramePhase::Render, &probe);
    }
    ~UiPhases() override { world.RemoveSystem(&probe); }

    Canvas* MakeCanvas(const std::string& name) { return world.CreateNode(name)->AddComponent<Canvas>(); }
    Node* MakeRect(Node* parent, const std::string& name, glm::vec2 centre, glm::vec2 size) {
        Node* n = world.CreateNode(name, parent);
        auto* rt = RectTransform::Of(n);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(centre);
        return n;
    }
    Button* MakeButton(Node* parent, const std::string& name, glm::vec2 centre, glm::vec2 size) {
        Node* n = MakeRect(parent, name, centre, size);
        n->AddComponent<Image>();
        return n->AddComponent<Button>();
    }
    EventSystem* MakeEventSystem() { return world.CreateNode("EventSystem")->AddComponent<EventSystem>(); }

    static glm::vec2 Screen(glm::vec2 canvasPoint) { return CanvasToScreen(canvasPoint); }
    void Down(glm::vec2 canvasPoint) { PressAndStep(world, canvasPoint); }
    void Up(glm::vec2 canvasPoint) { ReleaseAndStep(world, canvasPoint); }

    World world;
    RenderProbe probe;
};

TEST_F(UiPhases, AClickReachesAnUpdateAttachedBeforeTheEventSystemInTheSameFrame) {
    // The reader comes first in the order of attachment, the event system last.
    auto* reader = world.CreateNode("Reader")->AddComponent<UpdateHook>();
    Canvas* canvas = MakeCanvas("Canvas");
    Button* button = MakeButton(canvas->GetNode(), "Play", {0, 0}, {200, 100});
    MakeEventSystem();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    std::vector<int> seenByUpdate;
    reader->onUpdate = [&] { seenByUpdate.push_back(clicks); };
    world.RunFrames(1);

    Down({10, 0});
    Up({10, 0});
    ASSERT_EQ(clicks, 1);
    // Frames: the first, the press, the release: the release's update already sees the click.
    EXPECT_EQ(seenByUpdate, (std::vector<int>{0, 0, 1}));
}

TEST_F(UiPhases, APanelShownInAnUpdateIsLaidOutBeforeItIsDrawnAndHitNextFrame) {
    Canvas* canvas = MakeCanvas("Canvas");
    MakeEventSystem();
    // The panel is shown, and grown, by an update that comes after the canvas and the event system.
    Node* panel = MakeRect(canvas->GetNode(), "Panel", {0, 0}, {400, 400});
    Button* close = MakeButton(panel, "Close", {0, 0}, {100, 100});
    auto* closeRect = close->GetComponent<RectTransform>();
    closeRect->SetAnchors({1, 1}, {1, 1});  // the panel's top-right corner
    closeRect->SetAnchoredPosition({-50, -50});
    panel->SetActive(false);
    auto* game = world.CreateNode("Game")->AddComponent<UpdateHook>();
    world.RunFrames(2);

    game->onUpdate = [&] {
        panel->SetActive(true);
        RectTransform::Of(panel)->SetSizeDelta({800, 800});
        game->onUpdate = nullptr;
    };
    // What the renderer meets: the node's own transform, read without going through its rect.
    glm::vec3 drawnAt(0.0f);
    bool current = false;
    probe.onRender = [&](World&) {
        drawnAt = close->GetNode()->Position();
        current = canvas->LayoutIsCurrent();
    };
    world.Step();
    EXPECT_TRUE(current);
    EXPECT_FLOAT_EQ(drawnAt.x, Screen({350, 350}).x);
    EXPECT_FLOAT_EQ(drawnAt.y, Screen({350, 350}).y);

    int clicks = 0;
    close->onClick.AddListener([&] { ++clicks; });
    Down({350, 350});
    Up({350, 350});
    EXPECT_EQ(clicks, 1);
}

// What a component changes as it goes (its OnDestroy, in the destroy phase) is laid out before the render.
TEST_F(UiPhases, AChangeMadeWhileDestroyingIsLaidOutBeforeTheRender) {
    Canvas* canvas = MakeCanvas("Canvas");
    Node* panel = MakeRect(canvas->GetNode(), "Panel", {0, 0}, {400, 400});
    Node* badge = MakeRect(panel, "Badge", {0, 0}, {50, 50});
    auto* badgeRect = RectTransform::Of(badge);
    badgeRect->SetAnchors({0, 0}, {0, 0});  // the panel's bottom-left corner
    badgeRect->SetAnchoredPosition({25, 25});
    auto* popup = world.CreateNode("Popup")->AddComponent<DestroyHook>();
    popup->onDestroy = [&] { RectTransform::Of(panel)->SetSizeDelta({1000, 1000}); };
    world.RunFrames(2);

    glm::vec3 drawnAt(0.0f);
    probe.onRender = [&](World&) { drawnAt = badge->Position(); };
    popup->Destroy();
    world.Step();
    EXPECT_FLOAT_EQ(drawnAt.x, Screen({-475, -475}).x);
    EXPECT_FLOAT_EQ(drawnAt.y, Screen({-475, -475}).y);
}

TEST_F(UiPhases, ACanvasIsLaidOutOncePerFrameItChangedInAndNotInAStillOne) {
    Canvas* front = MakeCanvas("Front");
    Canvas* back = MakeCanvas("Back");
    back->sortOrder = -1;
    Button* button = MakeButton(front->GetNode(), "Button", {0, 0}, {200, 200});
    MakeRect(back->GetNode(), "Backdrop", {0, 0}, {1080, 1920})->AddComponent<Image>();
    MakeEventSystem();
    // Game code asking what is under the pointer, and a renderer collecting both canvases, every frame.
    auto* game = world.CreateNode("Game")->AddComponent<UpdateHook>();
    glm::vec2 target(0.0f);
    game->onUpdate = [&] {
        auto* rect = RectTransform::Of(button->GetNode());
        if (rect->AnchoredPosition() != target) rect->SetAnchoredPosition(target);
        for (int i = 0; i < 3; ++i) FirstPickNode(world, Screen({0, 0}));
        IsPointerOverUI(world);
    };
    std::vector<UIDrawItem> items;
    probe.onRender = [&](World& w) {
        size_t end = 0;
        for (Canvas* c : Canvas::RootCanvases(w)) end = CollectDrawList(c, items, end);
    };
    world.RunFrames(3);

    struct Case {
        const char* what;
        glm::vec2 target;
        uint64_t layouts;  // per canvas
    };
    const Case cases[] = {
        {"the button moves", {100, 0}, 1},
        {"it stays where it is", {100, 0}, 0},
        {"it moves back", {0, 0}, 1},
        {"still again", {0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        target = c.target;
        const uint64_t frontBefore = front->LayoutPasses();
        const uint64_t backBefore = back->LayoutPasses();
        world.Step();
        EXPECT_EQ(front->LayoutPasses() - frontBefore, c.layouts);
        // The other canvas is laid out at most as often, never again for its neighbour's layout.
        EXPECT_LE(back->LayoutPasses() - backBefore, c.layouts);
        EXPECT_TRUE(front->LayoutIsCurrent());
        EXPECT_TRUE(back->LayoutIsCurrent());
    }
    EXPECT_EQ(FirstPickNode(world, Screen({0, 0})), button->GetNode());
}

TEST_F(UiPhases, AScreenResizeIsLaidOutBeforeTheFramesHitTests) {
    Canvas* canvas = MakeCanvas("Canvas");
    MakeEventSystem();
    Button* corner = MakeButton(canvas->GetNode(), "Corner", {0, 0}, {100, 100});
    auto* rect = corner->GetComponent<RectTransform>();
    rect->SetAnchors({1, 1}, {1, 1});  // the screen's top-right corner
    rect->SetAnchoredPosition({-50, -50});
    world.RunFrames(2);
    int clicks = 0;
    corner->onClick.AddListener([&] { ++clicks; });

    // The screen grows wider: matching the reference width, the canvas scales by 4/3 and the corner
    // button, 133 pixels wide now, moves with the screen's corner.
    world.GetScreen().width = 1440;
    const uint64_t before = canvas->LayoutPasses();
    world.GetInput().QueuePointerDown({1390, 1870});
    world.Step();
    world.GetInput().QueuePointerUp({1390, 1870});
    world.Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_GE(canvas->LayoutPasses(), before + 1);
}

}  // namespace
