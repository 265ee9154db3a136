/*
 * Drives the event system with queued mouse and touch input, then checks which nodes are hit,
 * which handlers run and in what order. A test places images under the canvas, queues input at a
 * canvas point and steps the world, which dispatches it. Recording components append to one log in
 * the fixture, so an expected list also fixes the order between nodes. Direct raycast queries need
 * no step and see changes to the nodes at once.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/mask.h"
#include "engine/ui/ui_fixture.h"
#include "engine/ui/ui_raycast.h"

using namespace engine;
using ui_test::PressAndStep;
using ui_test::ReleaseAndStep;
using ui_test::UiWorld;

namespace {

// Writes "Kind:node" for every pointer event its node receives.
class PointerLog : public Component, public IPointerHandler {
  public:
    // The log is borrowed and shared by the recorders of a test, which is what makes the order of
    // events across different nodes visible.
    explicit PointerLog(std::vector<std::string>* log) : log_(log) {}
    void OnPointerDown(const PointerEventData& d) override { Add("Down", d); }
    void OnPointerUp(const PointerEventData& d) override { Add("Up", d); }
    void OnPointerClick(const PointerEventData& d) override { Add("Click", d); }
    void OnPointerEnter(const PointerEventData& d) override { Add("Enter", d); }
    void OnPointerExit(const PointerEventData& d) override { Add("Exit", d); }
    PointerEventData last;

  private:
    void Add(const char* kind, const PointerEventData& d) {
        // Overwritten by every event, so after a completed tap it holds the click's data rather
        // than the press's.
        last = d;
        log_->push_back(std::string(kind) + ":" + GetNode()->Name());
    }
    std::vector<std::string>* log_;
};

// Only takes clicks, so down and up bubble past it.
class ClickOnly : public Component, public IPointerClickHandler {
  public:
    int clicks = 0;
    void OnPointerClick(const PointerEventData&) override { ++clicks; }
};

// Fails on every press with a text that the log check in
// AThrowingHandlerIsLoggedAndTheOthersStillRun looks for.
class ThrowingDown : public Component, public IPointerDownHandler {
  public:
    void OnPointerDown(const PointerEventData&) override { throw std::runtime_error("down handler failed"); }
};

struct UiEvents : UiWorld {
    // The event system sits on a root node of its own, outside the canvas, so tests can disable or
    // deactivate it without touching the UI nodes.
    UiEvents() { events = world.CreateNode("EventSystem")->AddComponent<EventSystem>(); }

    PointerLog* Log(Node* n) { return n->AddComponent<PointerLog>(&log); }
    void Down(glm::vec2 canvasPoint) { PressAndStep(world, canvasPoint); }
    void Up(glm::vec2 canvasPoint) { ReleaseAndStep(world, canvasPoint); }
    // Moves the mouse without changing its button, so a press begun earlier stays held. That lets
    // a test drag off a node between Down and Up.
    void Move(glm::vec2 canvasPoint) {
        world.GetInput().QueuePointerMove(Screen(canvasPoint));
        world.Step();
    }
    void Tap(glm::vec2 canvasPoint) {
        Down(canvasPoint);
        Up(canvasPoint);
    }
    // Queries the hit directly, with no input queued and no frame stepped.
    Node* Pick(glm::vec2 canvasPoint) { return FirstPickNode(world, Screen(canvasPoint)); }

    EventSystem* events = nullptr;
    std::vector<std::string> log;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(UiEvents, RaycastOrdersHitsFrontMostFirst) {
    Node* back = MakeImage(canvasNode, "back", {0, 0}, {400, 400})->GetNode();
    Node* child = MakeImage(back, "child", {0, 0}, {100, 100})->GetNode();
    Node* front = MakeImage(canvasNode, "front", {50, 0}, {100, 100})->GetNode();

    // Later siblings are in front; children in front of their parent.
    EXPECT_EQ(RaycastAll(world, Screen({40, 0})), (std::vector<Node*>{front, child, back}));
    // Along x, front covers 0 to 100, child -50 to 50 and back -200 to 200. So 40 lies in all
    // three, -40 misses front, -150 is in back alone and -300 is in none.
    EXPECT_EQ(RaycastAll(world, Screen({-40, 0})), (std::vector<Node*>{child, back}));
    EXPECT_EQ(RaycastAll(world, Screen({-150, 0})), (std::vector<Node*>{back}));
    EXPECT_TRUE(RaycastAll(world, Screen({-300, 0})).empty());

    front->SetSiblingIndex(0);  // now drawn first, behind everything
    EXPECT_EQ(Pick({40, 0}), child);
    // The event system's own query has to agree with the free function.
    EXPECT_EQ(events->FirstPickNode(Screen({40, 0})), child);
}

TEST_F(UiEvents, CanvasesStackBySortOrder) {
    Node* lowNode = MakeImage(canvasNode, "low", {0, 0}, {100, 100})->GetNode();
    Node* overlay = world.CreateNode("Overlay");
    auto* overlayCanvas = overlay->AddComponent<Canvas>();
    Node* highNode = MakeImage(overlay, "high", {0, 0}, {100, 100})->GetNode();
    EXPECT_EQ(Pick({0, 0}), highNode);  // equal orders: hierarchy order
    overlay->SetSiblingIndex(0);
    EXPECT_EQ(Pick({0, 0}), lowNode) << "moved before the other canvas in the hierarchy";
    // RootCanvases lists canvases in draw order, back to front, while RaycastAll lists hits front
    // to back. The canvas that comes last here is therefore the one hit first.
    EXPECT_EQ(Canvas::RootCanvases(world), (std::vector<Canvas*>{overlayCanvas, canvas}));
    overlay->SetAsLastSibling();
    // A canvas inside another draws with it and is not a root of its own.
    MakeNode(canvasNode, "nested", {0, 0}, {10, 10})->AddComponent<Canvas>()->sortOrder = 99;
    // The nested canvas has order 99 but does not appear, so its order has no say among the roots.
    EXPECT_EQ(Canvas::RootCanvases(world), (std::vector<Canvas*>{canvas, overlayCanvas}));
    // The overlay is still the last sibling, so this shows that sort order outranks hierarchy
    // order.
    overlayCanvas->sortOrder = -1;
    EXPECT_EQ(Pick({0, 0}), lowNode);
    EXPECT_EQ(RaycastAll(world, Screen({0, 0})), (std::vector<Node*>{lowNode, highNode}));
    overlay->SetActive(false);
    EXPECT_EQ(RaycastAll(world, Screen({0, 0})), (std::vector<Node*>{lowNode}));
}

TEST_F(UiEvents, RaycastSkipsWhatCannotBeHit) {
    Node* back = MakeImage(canvasNode, "back", {0, 0}, {400, 400})->GetNode();
    Image* top = MakeImage(canvasNode, "top", {0, 0}, {100, 100});
    Node* topNode = top->GetNode();

    // Pairs a change that makes the top graphic unhittable with the step that restores it, so one
    // scene serves all the cases.
    struct Case {
        const char* name;
        std::function<void()> apply, undo;
    };
    auto* group = topNode->AddComponent<CanvasGroup>();
    const Case cases[] = {
        {"not a raycast target", [&] { top->raycastTarget = false; }, [&] { top->raycastTarget = true; }},
        {"graphic disabled", [&] { top->SetEnabled(false); }, [&] { top->SetEnabled(true); }},
        {"node inactive", [&] { topNode->SetActive(false); }, [&] { topNode->SetActive(true); }},
        {"group blocks no raycasts", [&] { group->blocksRaycasts = false; },
         [&] { group->blocksRaycasts = true; }},
        {"node destroyed", [&] { topNode->Destroy(); }, [] {}},
    };
    // The destroyed case has to stay last, because its undo does nothing and the next round would
    // find no top node. No frame is stepped after a change, so even a destroyed node must drop out
    // of hit tests at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Confirms that the previous case's undo worked; otherwise a leftover change could make
        // this case pass for the wrong reason.
        ASSERT_EQ(Pick({0, 0}), topNode);
        c.apply();
        EXPECT_EQ(Pick({0, 0}), back) << "the point falls through to the graphic behind";
        c.undo();
    }
}

TEST_F(UiEvents, CanvasGroupsNestAndCanIgnoreParents) {
    Node* panel = MakeNode(canvasNode, "panel", {0, 0}, {400, 400});
    auto* outer = panel->AddComponent<CanvasGroup>();
    Node* inner = MakeNode(panel, "inner", {0, 0}, {200, 200});
    auto* innerGroup = inner->AddComponent<CanvasGroup>();
    Node* leaf = MakeImage(inner, "leaf", {0, 0}, {100, 100})->GetNode();

    // With blocksRaycasts false the pointer passes through the group, so nothing beneath it is
    // hit, although the inner group still has its default.
    outer->blocksRaycasts = false;
    EXPECT_EQ(Pick({0, 0}), nullptr) << "a group above blocks the whole subtree";
    innerGroup->ignoreParentGroups = true;
    EXPECT_EQ(Pick({0, 0}), leaf) << "a group that ignores its parents starts afresh";

    outer->alpha = 0.5f;
    // Inheritance is switched back on so that the alphas multiply: 0.5 * 0.5 = 0.25. The outer
    // group's blocksRaycasts, still false, reaches the leaf again too.
    innerGroup->ignoreParentGroups = false;
    innerGroup->alpha = 0.5f;
    EXPECT_FLOAT_EQ(ResolveCanvasGroups(leaf).alpha, 0.25f);
    EXPECT_FALSE(ResolveCanvasGroups(leaf).blocksRaycasts);
    // The canvas node has no group on it or above it, which resolves to the default of blocking
    // raycasts.
    EXPECT_TRUE(ResolveCanvasGroups(panel->Parent()).blocksRaycasts);
}

TEST_F(UiEvents, MasksClipHitsToTheirRect) {
    Node* mask = MakeImage(canvasNode, "mask", {0, 0}, {100, 100})->GetNode();
    mask->AddComponent<Mask>();
    Node* inner = MakeNode(mask, "inner", {0, 0}, {50, 50});  // no graphic: only groups the content
    // The mask covers x from -50 to 50. The content, centred at 100 and 300 wide, covers -50 to
    // 250, so 40 lies in both and 120 in the content alone. The plain node in between shows that a
    // mask reaches deeper than its direct children.
    Node* content = MakeImage(inner, "content", {100, 0}, {300, 40})->GetNode();

    EXPECT_EQ(Pick({40, 0}), content) << "inside the mask";
    EXPECT_EQ(Pick({120, 0}), nullptr) << "the part outside the mask is not hit";
    mask->GetComponent<Mask>()->SetEnabled(false);
    EXPECT_EQ(Pick({120, 0}), content) << "a disabled mask clips nothing";
}

TEST_F(UiEvents, ClickNeedsDownAndUpOnTheSameNode) {
    Node* a = MakeImage(canvasNode, "a", {-200, 0}, {100, 100})->GetNode();
    Node* b = MakeImage(canvasNode, "b", {200, 0}, {100, 100})->GetNode();
    Log(a);
    Log(b);

    Tap({-200, 0});
    // The press also brings the pointer to the node, so Enter comes before Down.
    EXPECT_EQ(log, (Strings{"Enter:a", "Down:a", "Up:a", "Click:a"}));

    log.clear();
    // The pointer is still over a from the tap, so no second Enter is logged. Up later goes to a,
    // the node that was pressed, even though the pointer is over b by then.
    Down({-200, 0});
    Move({200, 0});
    Up({200, 0});
    EXPECT_EQ(log, (Strings{"Down:a", "Exit:a", "Enter:b", "Up:a"})) << "released elsewhere: no click";

    log.clear();
    // The pointer starts over b, which covers x from 150 to 250. The press at 0 leaves it, the
    // release at 200 enters it again without an Up, and the last press, at y 600, leaves it once
    // more.
    Down({0, 0});
    Up({200, 0});
    Down({200, 600});
    EXPECT_EQ(log, (Strings{"Exit:b", "Enter:b", "Exit:b"})) << "pressed on nothing: no down, up or click";
}

TEST_F(UiEvents, PressAndReleaseWithinOneFrameClick) {
    Node* a = MakeImage(canvasNode, "a", {0, 0}, {100, 100})->GetNode();
    Log(a);
    // Both edges arrive before a single step. Looking just at the button's state at the end of the
    // frame would miss the press, yet the full sequence is expected.
    world.GetInput().QueuePointerDown(Screen({0, 0}));
    world.GetInput().QueuePointerUp(Screen({0, 0}));
    world.Step();
    EXPECT_EQ(log, (Strings{"Enter:a", "Down:a", "Up:a", "Click:a"}));
}

TEST_F(UiEvents, EventsBubbleToTheNearestHandler) {
    Node* button = MakeNode(canvasNode, "button", {0, 0}, {200, 100});
    auto* clicks = button->AddComponent<ClickOnly>();
    MakeImage(button, "icon", {0, 0}, {50, 50});  // the graphic hit; no handler of its own

    Tap({0, 0});
    EXPECT_EQ(clicks->clicks, 1);
    // The button's rect reaches x = 100 and so contains 80, but the icon ends at 25. A rect
    // without a graphic catches nothing.
    Tap({80, 0});
    EXPECT_EQ(clicks->clicks, 1) << "the button node itself has no graphic, so only the icon is hit";

    // Press on the icon, release on another child of the same button: the click target is the same.
    MakeImage(button, "label", {60, 0}, {40, 40});
    // The icon covers x from -25 to 25 and the label 40 to 80, so press and release hit different
    // graphics. The click still counts because the nearest click handler above both is the same
    // button node.
    Down({0, 0});
    Up({60, 0});
    EXPECT_EQ(clicks->clicks, 2);
}

TEST_F(UiEvents, EnterAndExitFollowTheHoveredChain) {
    Node* panel = MakeImage(canvasNode, "panel", {0, 0}, {600, 300})->GetNode();
    Node* a = MakeImage(panel, "a", {-150, 0}, {100, 100})->GetNode();
    Node* b = MakeImage(panel, "b", {150, 0}, {100, 100})->GetNode();
    Log(panel);
    Log(a);
    Log(b);

    Move({-150, 0});
    // Enter runs from the innermost node outwards: a first, then the panel that holds it.
    EXPECT_EQ(log, (Strings{"Enter:a", "Enter:panel"}));
    log.clear();
    Move({150, 0});
    EXPECT_EQ(log, (Strings{"Exit:a", "Enter:b"})) << "the shared parent is neither left nor entered";
    log.clear();
    // Between a, which ends at -100, and b, which starts at 100, the point is still inside the
    // panel, so the panel gets no event.
    Move({0, 0});
    EXPECT_EQ(log, (Strings{"Exit:b"}));
    log.clear();
    Move({0, 800});
    EXPECT_EQ(log, (Strings{"Exit:panel"}));
    log.clear();
    // Going from one empty spot to another changes no hovered node, so nothing is sent.
    Move({0, 810});
    EXPECT_TRUE(log.empty());
}

TEST_F(UiEvents, HoveredNodeThatDisappearsIsLeftCleanly) {
    Node* a = MakeImage(canvasNode, "a", {0, 0}, {100, 100})->GetNode();
    // Despite its name this is a sibling of the first image, not its parent.
    Node* parent = MakeImage(canvasNode, "parent", {300, 0}, {100, 100})->GetNode();
    Log(parent);
    Move({0, 0});
    // The node goes away while hovered, and the step lets the world process that before the
    // pointer moves on. The move must then work without the old hover target, and the log holds
    // just the new node's Enter.
    a->Destroy();
    world.Step();
    Move({300, 0});
    EXPECT_EQ(log, (Strings{"Enter:parent"}));
}

TEST_F(UiEvents, EventDataCarriesPositionsAndTheNodes) {
    Node* a = MakeImage(canvasNode, "a", {0, 0}, {200, 200})->GetNode();
    auto* rec = Log(a);
    // Enter comes first and Down second, so the recorded data is that of the press.
    Down({10, 20});
    EXPECT_EQ(rec->last.pointerId, PointerEventData::kMousePointerId);
    EXPECT_EQ(rec->last.pressPosition, Screen({10, 20}));
    EXPECT_EQ(rec->last.pointerPress, a);
    EXPECT_EQ(rec->last.pointerCurrentRaycast, a);
    EXPECT_EQ(rec->last.eventSystem, events);
    // The release point is still inside the 200 by 200 image, so Up is followed by Click. The
    // position moves to the release point, while the press position and pressed node are kept from
    // the press.
    Up({30, 40});
    EXPECT_EQ(rec->last.position, Screen({30, 40}));
    EXPECT_EQ(rec->last.pressPosition, Screen({10, 20}));
    EXPECT_EQ(rec->last.pointerPress, a);
}

TEST_F(UiEvents, TouchesPressEnterAndClick) {
    Node* a = MakeImage(canvasNode, "a", {0, 0}, {100, 100})->GetNode();
    Node* b = MakeImage(canvasNode, "b", {300, 0}, {100, 100})->GetNode();
    Log(a);
    Log(b);
    auto& input = world.GetInput();
    input.QueueTouchDown(3, Screen({0, 0}));
    world.Step();
    EXPECT_EQ(log, (Strings{"Enter:a", "Down:a"}));
    input.QueueTouchUp(3, Screen({0, 0}));
    world.Step();
    // Unlike the mouse, a lifted finger stops hovering, so Exit follows the click.
    EXPECT_EQ(log, (Strings{"Enter:a", "Down:a", "Up:a", "Click:a", "Exit:a"}));

    log.clear();
    input.QueueTouchDown(4, Screen({300, 0}));
    input.QueueTouchUp(4, Screen({300, 0}));
    world.Step();
    EXPECT_EQ(log, (Strings{"Enter:b", "Down:b", "Up:b", "Click:b", "Exit:b"})) << "a tap within one frame";

    log.clear();
    input.QueueTouchDown(5, Screen({300, 0}));
    world.Step();
    // Cancelling still sends Up, so a handler that reacted to Down can undo it, but leaves out
    // Click.
    input.QueueTouchUp(5, Screen({300, 0}), /*canceled=*/true);
    world.Step();
    EXPECT_EQ(log, (Strings{"Enter:b", "Down:b", "Up:b", "Exit:b"})) << "a cancelled touch does not click";

    // A platform that mirrors the touch as mouse events must not click twice.
    log.clear();
    input.QueueTouchDown(6, Screen({0, 0}));
    input.QueuePointerDown(Screen({0, 0}));
    world.Step();
    input.QueueTouchUp(6, Screen({0, 0}));
    input.QueuePointerUp(Screen({0, 0}));
    world.Step();
    // Counts the clicks alone, leaving open which Enter, Exit, Down and Up events the mirrored
    // mouse input adds.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Click:a"), 1);
}

TEST_F(UiEvents, PointerOverUiUsesTheFirstTouchOrTheMouse) {
    MakeImage(canvasNode, "a", {0, 0}, {100, 100});
    auto& input = world.GetInput();
    input.QueuePointerMove(Screen({0, 0}));
    world.Step();
    EXPECT_TRUE(IsPointerOverUI(world));
    EXPECT_TRUE(events->IsPointerOverUI());
    // The image covers -50 to 50 on both axes. The mouse stays over it while the finger lands
    // outside, so the two pointers would give different answers.
    input.QueueTouchDown(1, Screen({300, 300}));
    world.Step();
    EXPECT_FALSE(events->IsPointerOverUI()) << "the finger, not the mouse, is the pointer";
    input.QueueTouchUp(1, Screen({300, 300}));
    world.Step();
    world.Step();
    // With the touch gone, the answer comes from the mouse again, which has not moved off the
    // image.
    EXPECT_TRUE(events->IsPointerOverUI());
    EXPECT_EQ(EventSystem::Current(), events);
}

TEST_F(UiEvents, ButtonClicksOnlyWhileInteractable) {
    Image* img = MakeImage(canvasNode, "btn", {0, 0}, {200, 100});
    auto* button = img->GetNode()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    EXPECT_EQ(button->targetGraphic.Get(), img);

    Tap({0, 0});
    EXPECT_EQ(clicks, 1);
    // The button must be checked when the click arrives, since the tap's raycast still finds the
    // graphic of a non-interactable button.
    button->interactable = false;
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);
    button->interactable = true;
    // The group sits on the canvas node, two conditions then deciding the click: the button's own
    // flag, now true again, and the groups above it.
    auto* group = canvasNode->AddComponent<CanvasGroup>();
    group->interactable = false;
    Tap({0, 0});
    EXPECT_EQ(clicks, 1) << "a canvas group above makes it non-interactable";
    group->interactable = true;
    Tap({0, 0});
    // Of the four taps, the first and the last count.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(events->Selected(), img->GetNode());
}

TEST_F(UiEvents, ButtonTintsItsGraphicForItsState) {
    Image* img = MakeImage(canvasNode, "btn", {0, 0}, {200, 100});
    img->color = {1, 0, 0, 1};
    auto* button = img->GetNode()->AddComponent<Button>();
    // The step gives the new button a frame to apply its normal tint.
    world.Step();
    EXPECT_EQ(button->CurrentState(), Button::State::Normal);
    EXPECT_EQ(img->Tint(), button->colors.normalColor);

    Down({0, 0});
    EXPECT_EQ(button->CurrentState(), Button::State::Pressed);
    EXPECT_EQ(img->Tint(), button->colors.pressedColor);
    // The shown colour is the graphic's own colour times the tint, channel by channel. Keeping the
    // two apart lets the button change state without losing the colour set by the game.
    EXPECT_EQ(img->FinalColor(), glm::vec4(1, 0, 0, 1) * button->colors.pressedColor);
    EXPECT_EQ(img->color, glm::vec4(1, 0, 0, 1)) << "the game's colour is untouched";

    // The button covers x from -100 to 100, so 400 is well off it while the mouse button is still
    // held.
    Move({400, 0});
    EXPECT_EQ(button->CurrentState(), Button::State::Normal) << "pressed but dragged off";
    Up({400, 0});
    button->interactable = false;
    // The flag is a plain field, so the tint catches up with it when a frame is stepped.
    world.Step();
    EXPECT_EQ(img->Tint(), button->colors.disabledColor);
}

TEST_F(UiEvents, ClickListenersCanBeRemovedAndOneThatThrowsDoesNotStopTheRest) {
    auto* button = MakeImage(canvasNode, "btn", {0, 0}, {200, 100})->GetNode()->AddComponent<Button>();
    Strings calls;
    button->onClick.AddListener([&] { calls.push_back("first"); });
    // The id returned here is what removes this one listener; removing it a second time reports
    // false.
    const int id = button->onClick.AddListener([&] { calls.push_back("removed"); });
    button->onClick.AddListener([&] { throw std::runtime_error("listener failed"); });
    button->onClick.AddListener([&] { calls.push_back("last"); });
    EXPECT_TRUE(button->onClick.RemoveListener(id));
    EXPECT_FALSE(button->onClick.RemoveListener(id));

    // The capture has to exist before the tap, because the listener's error is logged during it.
    ScopedLogCapture capture;
    Tap({0, 0});
    EXPECT_EQ(calls, (Strings{"first", "last"}));
    EXPECT_TRUE(capture->Contains(LogSeverity::Error, "listener failed"));

    button->onClick.RemoveAllListeners();
    Tap({0, 0});
    // The list was not cleared, so a size of 2 means the second tap added nothing.
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(UiEvents, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    Node* a = MakeImage(canvasNode, "a", {0, 0}, {100, 100})->GetNode();
    // Added before the recorder on the same node, so the log shows that the recorder still gets
    // Down, and that the rest of the tap goes on as usual.
    a->AddComponent<ThrowingDown>();
    Log(a);
    ScopedLogCapture capture;
    Tap({0, 0});
    EXPECT_TRUE(capture->Contains(LogSeverity::Error, "down handler failed"));
    EXPECT_EQ(log, (Strings{"Enter:a", "Down:a", "Up:a", "Click:a"}));
}

TEST_F(UiEvents, DisablingTheEventSystemReleasesPresses) {
    Image* img = MakeImage(canvasNode, "btn", {0, 0}, {200, 100});
    auto* button = img->GetNode()->AddComponent<Button>();
    int clicks = 0;
    // A click handler that turns event handling off mid-dispatch must not break the dispatch.
    button->onClick.AddListener([&] {
        ++clicks;
        // Runs inside the click dispatch, so the event system has to drop its hover and press
        // state while it is still working through that same tap.
        events->SetEnabled(false);
    });
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->CurrentState(), Button::State::Normal) << "no hover is left behind";
    Tap({0, 0});
    EXPECT_EQ(clicks, 1) << "no events while disabled";

    events->SetEnabled(true);
    Down({0, 0});
    EXPECT_EQ(button->CurrentState(), Button::State::Pressed);
    // No step comes between this and the next check, so disabling must reset the button's state at
    // once; the tint follows with the step after it.
    events->SetEnabled(false);
    EXPECT_EQ(button->CurrentState(), Button::State::Normal) << "no button stays pressed";
    world.Step();
    EXPECT_EQ(img->Tint(), button->colors.normalColor);
    events->SetEnabled(true);
    // The release arrives with the system enabled again, but the press it belongs to was dropped
    // on disabling.
    Up({0, 0});
    EXPECT_EQ(clicks, 1) << "the press was forgotten, so its release is no click";
    Tap({0, 0});
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiEvents, OnlyOneEventSystemHandlesAWorld) {
    // Created after the fixture's event system, which therefore stays current. If both dispatched,
    // the tap below would count two clicks.
    auto* second = world.CreateNode("EventSystem2")->AddComponent<EventSystem>();
    auto* button = MakeImage(canvasNode, "btn", {0, 0}, {200, 100})->GetNode()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(EventSystem::Current(), events);
    // Deactivating the node is enough to hand over: Current() names the second system before any
    // frame is stepped.
    events->GetNode()->SetActive(false);
    EXPECT_EQ(EventSystem::Current(), second);
    Tap({0, 0});
    EXPECT_EQ(clicks, 2) << "the next one takes over";
}
