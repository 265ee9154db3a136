#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.h"
#include "engine/input/input.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/scene/routine.h"
#include "engine/scene/world_registry.h"

namespace engine {

class World;

// Per-frame work of an engine part that is not a component (tweens, renderer).
class FrameSystem {
  public:
    virtual ~FrameSystem() = default;
    virtual void Tick(World& world) = 0;
};

// The points of a frame where systems run, in the order World::Step() reaches them (see Step()).
enum class FramePhase {
    Layout,      // after the starts: what changed since the last frame is laid out before hit tests
    UIInput,     // the frame's pointer events, dispatched against that layout, before any update
    Tweens,      // after the updates and routines
    LateLayout,  // after the destroys: what the frame changed is laid out before it is drawn
    Render,
};

// Owns the root nodes and runs frames in a fixed order:
//   input → time → first-frame steps → layout → UI input → updates (order of attachment) → routines
//   → tweens → deferred destroys → late layout → render.
// Exceptions thrown by any callback are caught here, logged at error severity, and the frame goes on.
class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world the game runs in; the last one constructed unless another is made current. The engine
    // itself goes through the world of the node or component at hand; this is for the application and for
    // the static calls that take no world (Camera::Main(), Physics::Raycast, Tweens::Sequence()).
    static World* Current();
    void MakeCurrent();

    // What the world keeps by type: its cameras, colliders, canvases, event systems, listeners, and its
    // per-world services such as the tween manager.
    WorldRegistry& Registry() { return registry_; }
    const WorldRegistry& Registry() const { return registry_; }
    // Expires when the world is destroyed: for what may outlive it (a pending asset load).
    std::weak_ptr<World> Lifetime() const { return self_; }

    Clock& GetClock() { return clock_; }
    const Clock& GetClock() const { return clock_; }
    InputState& GetInput() { return input_; }
    Screen& GetScreen() { return screen_; }

    Node* CreateNode(std::string name, Node* parent = nullptr);
    size_t RootCount() const { return roots_.size(); }
    Node* GetRoot(size_t index) const { return index < roots_.size() ? roots_[index].get() : nullptr; }
    // A slash path starting at a root node's name ("GameRoot/ObjectPool").
    Node* Find(std::string_view path) const;

    // The first component of type T, in order of attachment, whose node is active in the hierarchy.
    template <typename T>
    T* FindFirstActive() const {
        for (Component* c : components_)
            if (c && !c->IsDestroyed() && c->GetNode()->ActiveInHierarchy())
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> FindAll(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : components_)
            if (c && !c->IsDestroyed() && (includeInactive || c->GetNode()->ActiveInHierarchy()))
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }

    void Destroy(Node* node);
    void Destroy(Component* component);
    // Destroys every root node not kept across loads, as loading another scene does.
    void UnloadScene();

    // Runs one frame.
    void Step();
    // Runs frames on the simulated clock (switching to it if needed).
    void RunFrames(int count);

    void AddSystem(FramePhase phase, FrameSystem* system);
    void RemoveSystem(FrameSystem* system);
    // Hands a system's ownership to the world: it is freed first when the world goes.
    template <typename T>
    T* AdoptSystem(std::unique_ptr<T> system) {
        T* raw = system.get();
        ownedSystems_.push_back(std::move(system));
        return raw;
    }

    void SendApplicationFocus(bool hasFocus);
    void SendApplicationPause(bool paused);
    void SendApplicationQuit();

    RoutineId StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutinesOf(const Component* owner);
    size_t RunningRoutineCount() const;

    // Runs fn, catching and logging anything it throws with where it came from. True when it did not throw.
    static bool Guard(const std::function<void()>& fn, std::string_view what, std::string_view origin);
    template <typename F>
    static bool GuardCall(F&& fn, std::string_view what, const Component* c);

    static void ReportException(std::string_view what, std::string_view message, const Component* c);

    // Number of components attached (live or awaiting deletion).
    size_t ComponentCount() const;

    // --- redraw and wake tracking ---
    // The setters of everything drawn (transforms, activity, materials, UI, cameras) call this; so does
    // anything else that changes the picture. The render phase draws a new picture only when it was
    // called since the last frame.
    void RequestRedraw() {
        redraw_ = true;
        ++changes_;
    }
    // The same for a change to this node or to something on it; nothing while the node is not drawn
    // (inactive in the hierarchy): showing it again asks by itself.
    void RequestRedrawOf(const Node* node) {
        if (node && node->ActiveInHierarchy()) RequestRedraw();
    }
    // How many changes were reported through RequestRedraw and RequestRedrawOf so far: state derived
    // from what is drawn (the UI layout) is current while this has not moved since it was derived.
    uint64_t ChangeCount() const { return changes_; }
    // Whether this frame's picture may differ from the last one shown.
    bool RedrawRequested() const { return redraw_ || drawing_; }
    // Something runs on its own this frame (a live tween, particles, a routine): the next frame is
    // needed even without input. Systems and components say so every frame they need it.
    void KeepRunning() { keepRunning_ = true; }
    // Weaker than KeepRunning: the next frame is needed only for what it shows (a tween moving a node).
    // Such frames may come as slowly as the picture changes visibly: see NextVisibleChangeIn.
    void KeepAnimating() { keepAnimating_ = true; }
    // Said by the render phase: of what this frame changed, nothing shows a visible step (a pixel, a
    // colour level) before `seconds` of real time. The earliest of a frame wins.
    void NextVisibleChangeIn(double seconds);
    // Said by what animates in steps (a stepped timeline) when all that animates does: nothing changes
    // before `seconds`, whatever the render phase foresees from the last step's pace.
    void NoVisibleChangeBefore(double seconds);
    // After a frame that is not still: how long the next frame may wait (for input, at most) because
    // all that runs only animates and nothing shows a visible step sooner; negative when the next
    // frame is wanted at the display's rate (something called KeepRunning, or no time was said).
    double SecondsUntilVisibleChange() const { return visibleIn_; }
    // Something is due in `seconds` of real time (a timer): a loop that sleeps wakes by then. Asked
    // again every frame; the earliest wins.
    void WakeIn(double seconds);
    // After a frame: seconds until the earliest wake asked for in it, negative when none was.
    double SecondsUntilWake() const { return wakeIn_; }
    // After a frame: it changed nothing on screen and nothing runs on its own, so the next frame can
    // wait for input or SecondsUntilWake().
    bool IsStill() const { return still_; }
    // Combined VisualHash of the active, enabled components: changes with any public field that shapes
    // the picture.
    uint64_t VisualHash() const;

  private:
    friend class Node;
    friend class Component;

    struct RoutineEntry {
        RoutineId id = 0;
        Ref<Component> owner;
        Routine routine;
        bool stopped = false;
    };

    void Register(Component* c);
    void Unregister(Component* c);
    void QueueStart(Component* c);
    void NotifyActivation(Component* c, bool becameActive);
    void RunStarts();
    void RunUpdates();
    void RunRoutines();
    void RunDestroys();
    void RunSystems(FramePhase phase);
    void FinishComponent(Component* c);
    void FinishSubtree(Node* node);
    std::unique_ptr<Node> TakeRoot(Node* node);
    void AddRoot(std::unique_ptr<Node> node, int index = -1);

    WorldRegistry registry_;       // first: freed last, after every node and system has left it
    std::shared_ptr<World> self_;  // owns nothing; its weak copies tell whether the world still exists
    Clock clock_;
    InputState input_;
    Screen screen_;
    std::vector<std::unique_ptr<Node>> roots_;
    std::vector<Component*> components_;  // order of attachment; null where one was removed
    size_t removedComponents_ = 0;
    size_t removedUpdates_ = 0;
    std::vector<Component*> updateList_;  // components that have per-frame work, order of attachment
    std::vector<Ref<Component>> startQueue_;
    std::vector<Node*> destroyNodePtrs_;
    std::vector<Component*> destroyComponentPtrs_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<std::pair<FramePhase, FrameSystem*>> systems_;
    std::vector<std::unique_ptr<FrameSystem>> ownedSystems_;  // after systems_: freed before it
    RoutineId nextRoutineId_ = 0;
    bool inDestroyPhase_ = false;
    uint64_t changes_ = 0;
    bool redraw_ = true;    // nothing has been shown yet
    bool drawing_ = false;  // the render phase of a frame that changed
    bool keepRunning_ = false;
    bool keepAnimating_ = false;
    bool still_ = false;
    double visibleIn_ = -1.0;
    double visibleRequest_ = -1.0;
    double quietRequest_ = -1.0;
    double wakeIn_ = -1.0;
    double wakeRequest_ = -1.0;
};

template <typename F>
bool World::GuardCall(F&& fn, std::string_view what, const Component* c) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        ReportException(what, e.what(), c);
    } catch (...) {
        ReportException(what, "unknown exception", c);
    }
    return false;
}

}  // namespace engine
