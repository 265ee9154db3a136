// The UI's per-frame work (layout sync, hit tests, event dispatch with nothing new to tell) allocates
// nothing once a first frame has sized its buffers.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/event_system.h"
#include "engine/ui/mask.h"
#include "engine/ui/ui_fixture.h"
#include "engine/ui/ui_raycast.h"
#include "engine/ui/ui_traversal.h"

using namespace engine;
using ui_test::UiWorld;

namespace {

// Heap allocations made by the counting thread while a count runs.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::thread::id g_countingThread;

void NoteAllocation() {
    if (g_counting.load(std::memory_order_relaxed) && std::this_thread::get_id() == g_countingThread)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define UI_ALLOC_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UI_ALLOC_TEST_UNDER_ASAN 1
#endif
#endif

#ifdef UI_ALLOC_TEST_UNDER_ASAN
// Under AddressSanitizer the allocator's own hooks see every malloc and new, and ASan keeps checking
// new/delete pairs for the rest of the suite.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
void OnMalloc(const volatile void*, size_t) {
    NoteAllocation();
}
void OnFree(const volatile void*) {}
const bool g_hooked = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
}  // namespace
#else
// Without it, replacing the global operator new counts what C++ code allocates.
void* operator new(std::size_t size) {
    NoteAllocation();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace {

// Counts this thread's allocations from construction until Stop().
class AllocationCount {
  public:
    AllocationCount() {
        g_countingThread = std::this_thread::get_id();
        g_allocations.store(0);
        g_counting.store(true);
    }
    ~AllocationCount() { g_counting.store(false); }
    long Stop() {
        g_counting.store(false);
        return g_allocations.load();
    }
};

// A screen of the usual kind: a faded panel holding a masked list (a mask inside a mask) of buttons, a
// button outside it, and a second canvas in front, nested below a plain node.
struct UiAlloc : UiWorld {
    UiAlloc() {
        events = world.CreateNode("EventSystem")->AddComponent<EventSystem>();
        Node* panel = MakeNode(canvasNode, "Panel", {0, 0}, {800, 1200});
        panel->AddComponent<CanvasGroup>()->alpha = 0.9f;
        Node* outer = MakeImage(panel, "Outer", {0, 200}, {600, 600})->GetNode();
        outer->AddComponent<Mask>();
        Node* inner = MakeImage(outer, "Inner", {0, 0}, {500, 500})->GetNode();
        inner->AddComponent<Mask>()->showMaskGraphic = false;
        for (int i = 0; i < 3; ++i) {
            Node* row =
                MakeImage(inner, "Row", {0, 150.0f - 150.0f * static_cast<float>(i)}, {400, 100})->GetNode();
            buttons.push_back(row->AddComponent<Button>());
        }
        Node* close = MakeImage(panel, "Close", {300, -500}, {120, 120})->GetNode();
        buttons.push_back(close->AddComponent<Button>());

        Node* holder = world.CreateNode("Holder");
        Node* frontNode = world.CreateNode("FrontCanvas", holder);
        frontCanvas = frontNode->AddComponent<Canvas>();
        frontCanvas->sortOrder = 1;
        MakeImage(frontNode, "Badge", {-400, 800}, {100, 100});
    }

    void MoveTo(glm::vec2 canvasPoint) {
        world.GetInput().QueuePointerMove(Screen(canvasPoint));
        world.Step();
    }

    // One frame as the game's input code spends it: the event system's update, then the questions a
    // touch manager asks about the pointer.
    void Frame(glm::vec2 canvasPoint) {
        MoveTo(canvasPoint);
        picked = FirstPickNode(world, Screen(canvasPoint));
        overUI = IsPointerOverUI(world);
        RaycastAll(world, Screen(canvasPoint), nodes);
        RaycastGraphics(world, Screen(canvasPoint), graphics);
        Canvas::RootCanvases(world, canvases);
    }

    EventSystem* events = nullptr;
    Canvas* frontCanvas = nullptr;
    std::vector<Button*> buttons;
    Node* picked = nullptr;
    bool overUI = false;
    std::vector<Node*> nodes;
    std::vector<Graphic*> graphics;
    std::vector<Canvas*> canvases;
};

TEST(AllocationCounter, SeesAnAllocationOnItsThread) {
    AllocationCount count;
    auto* p = new int(7);
    const long seen = count.Stop();
    delete p;
    EXPECT_GE(seen, 1);
}

TEST_F(UiAlloc, HoveringAStillButtonAllocatesNothing) {
    const glm::vec2 overFirstRow{0, 350};  // inside both masks
    // Warm-up: hover enters, buffers take their sizes (input's two event buffers take two frames).
    Frame(overFirstRow);
    Frame(overFirstRow);
    ASSERT_EQ(picked, buttons[0]->GetNode());
    ASSERT_EQ(buttons[0]->CurrentState(), Button::State::Highlighted);
    ASSERT_EQ(canvases.size(), 2u);

    AllocationCount count;
    for (int i = 0; i < 5; ++i) Frame(overFirstRow);
    EXPECT_EQ(count.Stop(), 0);
    EXPECT_EQ(picked, buttons[0]->GetNode());
    EXPECT_TRUE(overUI);
    EXPECT_EQ(nodes.front(), buttons[0]->GetNode());
    EXPECT_EQ(buttons[0]->CurrentState(), Button::State::Highlighted);
}

// A drag over the 3D scene: pressed, moving every frame, over no UI.
TEST_F(UiAlloc, APointerDraggedClearOfTheUIAllocatesNothing) {
    const glm::vec2 a{-500, -900}, b{-300, -700};
    MoveTo(a);
    world.GetInput().QueuePointerDown(Screen(a));
    world.Step();
    Frame(b);
    ASSERT_EQ(picked, nullptr);

    AllocationCount count;
    for (int i = 0; i < 6; ++i) Frame(i % 2 ? a : b);
    EXPECT_EQ(count.Stop(), 0);
    EXPECT_FALSE(overUI);
    EXPECT_TRUE(nodes.empty());
}

// Moving within one button, and through the hidden part of a masked row, changes nothing to tell.
TEST_F(UiAlloc, MovingWithoutChangingTheHitAllocatesNothing) {
    Frame({-100, 200});  // the second row
    Frame({-100, 200});
    ASSERT_EQ(picked, buttons[1]->GetNode());

    AllocationCount count;
    for (int i = 0; i < 5; ++i) Frame({-100.0f + 40.0f * static_cast<float>(i), 200});
    EXPECT_EQ(count.Stop(), 0);
    EXPECT_EQ(picked, buttons[1]->GetNode());
}

// A walk started from inside a visitor gets its own mask stack: the outer visit's masks still read
// the same afterwards.
TEST_F(UiAlloc, ANestedWalkLeavesTheOuterMasksAlone) {
    Frame({0, 350});
    std::vector<std::vector<const RectTransform*>> before, after;
    VisitGraphics(*canvas, [&](Graphic&, const UIContext& ctx) {
        before.emplace_back(ctx.masks.begin(), ctx.masks.end());
        EXPECT_EQ(FirstPickNode(world, Screen({0, 350})), buttons[0]->GetNode());
        after.emplace_back(ctx.masks.begin(), ctx.masks.end());
    });
    EXPECT_EQ(before, after);
    // The rows sit below both masks.
    ASSERT_GE(before.size(), 4u);
    EXPECT_EQ(before[3].size(), 2u);
}

// What the renderer's UI pass collects each frame: every canvas into one reused vector.
TEST_F(UiAlloc, CollectingTheDrawListsAgainAllocatesNothing) {
    std::vector<UIDrawItem> items;
    auto collectAll = [&] {
        size_t end = 0;
        Canvas::RootCanvases(world, canvases);
        for (Canvas* c : canvases) end = CollectDrawList(c, items, end);
        return end;
    };
    Frame({0, 350});
    Frame({0, 350});
    const size_t warm = collectAll();

    AllocationCount count;
    size_t end = 0;
    for (int i = 0; i < 3; ++i) {
        Frame({0, 350});
        end = collectAll();
    }
    EXPECT_EQ(count.Stop(), 0);
    EXPECT_EQ(end, warm);

    // The same items as the lists built afresh, canvas after canvas.
    std::vector<UIDrawItem> fresh = CollectDrawList(canvas);
    for (UIDrawItem& item : CollectDrawList(frontCanvas)) fresh.push_back(std::move(item));
    ASSERT_EQ(end, fresh.size());
    for (size_t i = 0; i < end; ++i) {
        SCOPED_TRACE(fresh[i].graphic->GetNode()->Name());
        EXPECT_EQ(items[i].graphic, fresh[i].graphic);
        EXPECT_EQ(items[i].color, fresh[i].color);
        EXPECT_EQ(items[i].clip, fresh[i].clip);
        EXPECT_EQ(items[i].corners, fresh[i].corners);
        EXPECT_EQ(items[i].vertices.size(), fresh[i].vertices.size());
    }
}

// A graphic that stops drawing leaves its slot spare: the list shortens, stale items are not counted.
TEST_F(UiAlloc, ADrawListShortensWhenAGraphicGoesAway) {
    std::vector<UIDrawItem> items;
    const size_t all = CollectDrawList(canvas, items, 0);
    buttons[3]->GetNode()->SetActive(false);  // "Close"
    const size_t fewer = CollectDrawList(canvas, items, 0);
    EXPECT_EQ(fewer, all - 1);
    EXPECT_GE(items.size(), all);
    for (size_t i = 0; i < fewer; ++i) EXPECT_NE(items[i].graphic->GetNode(), buttons[3]->GetNode());
    EXPECT_EQ(CollectDrawList(canvas).size(), fewer);
}

// Root canvases in draw order: sort order first, then the order a depth-first walk meets their nodes,
// whatever their depths.
TEST_F(UiAlloc, RootCanvasesFollowSortOrderThenTheHierarchy) {
    // Roots so far: "UICanvas" (its canvas at order 0), "EventSystem", "Holder" (a canvas at order 1).
    Node* x = world.CreateNode("X");
    Node* x0 = world.CreateNode("X0", x);
    Canvas* deepEarly = world.CreateNode("X0a", x0)->AddComponent<Canvas>();
    Canvas* shallowLate = world.CreateNode("X1", x)->AddComponent<Canvas>();
    world.CreateNode("Inside", deepEarly->GetNode())->AddComponent<Canvas>();  // not a root canvas

    Canvas::RootCanvases(world, canvases);
    EXPECT_EQ(canvases, (std::vector<Canvas*>{canvas, deepEarly, shallowLate, frontCanvas}));

    x0->SetAsLastSibling();
    x->SetAsFirstSibling();
    Canvas::RootCanvases(world, canvases);
    EXPECT_EQ(canvases, (std::vector<Canvas*>{shallowLate, deepEarly, canvas, frontCanvas}));

    frontCanvas->sortOrder = -1;
    Canvas::RootCanvases(world, canvases);
    EXPECT_EQ(canvases, (std::vector<Canvas*>{frontCanvas, shallowLate, deepEarly, canvas}));
    EXPECT_EQ(Canvas::RootCanvases(world), canvases);
}

}  // namespace
