#include "engine/scene/world.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/scene/visual_hash.h"

namespace engine {
namespace {

World* g_current = nullptr;
// SIZE_MAX can't be a real index, so it marks a component that has no slot in updateList_.
constexpr size_t kNotListed = SIZE_MAX;

// Gives a log label such as "Spinner on 'Root/Board/cube'", or just the type name for a component
// without a node.
std::string Origin(const Component* c) {
    if (!c) return {};
    std::string origin = c->TypeName();
    if (c->GetNode()) origin += " on '" + c->GetNode()->Path() + "'";
    return origin;
}

}  // namespace

// The empty deleter lets self_ share a handle to the world without owning it: dropping the last
// reference deletes nothing. The newest world becomes the current one.
World::World() : self_(this, [](World*) {}) {
    g_current = this;
}

World::~World() {
    // Systems first, while every node still exists; one created during the teardown below is freed
    // with the members.
    while (!ownedSystems_.empty()) ownedSystems_.pop_back();
    // Give every awoken component its destroy notice, then free the nodes.
    for (auto& root : roots_) FinishSubtree(root.get());
    while (!roots_.empty()) roots_.pop_back();
    // Destroys the coroutine frames that remain, after the nodes but while the world's members
    // still exist for the destructors of their locals.
    routines_.clear();
    self_.reset();
    // A world made or chosen later may be current by now, and it must stay so.
    if (g_current == this) g_current = nullptr;
}

World* World::Current() {
    return g_current;
}

void World::MakeCurrent() {
    g_current = this;
}

// A null or already destroyed parent makes the new node a root. Plain new is used because Node's
// constructor is private and open to World as a friend, which make_unique is not.
Node* World::CreateNode(std::string name, Node* parent) {
    std::unique_ptr<Node> node(new Node(this, std::move(name)));
    Node* raw = node.get();
    if (parent && !parent->IsDestroyed()) {
        raw->parent_ = parent;
        parent->children_.push_back(std::move(node));
        // The parent's state can be copied as it is, because a new node's own activeSelf_ starts
        // true.
        raw->activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        AddRoot(std::move(node));
    }
    RequestRedrawOf(raw);
    return raw;
}

// A negative index or one past the end appends. With three roots, index 1 inserts before the
// second, while -1 and 3 both append.
void World::AddRoot(std::unique_ptr<Node> node, int index) {
    if (index < 0 || static_cast<size_t>(index) >= roots_.size())
        roots_.push_back(std::move(node));
    else
        roots_.insert(roots_.begin() + index, std::move(node));
}

// Hands ownership to the caller and keeps the order of the other roots. Returns null when the node
// is not a root.
std::unique_ptr<Node> World::TakeRoot(Node* node) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& n) { return n.get() == node; });
    if (it == roots_.end()) return nullptr;
    std::unique_ptr<Node> taken = std::move(*it);
    roots_.erase(it);
    return taken;
}

// "/Root/Panel/btn" picks the root "Root" and leaves "Panel/btn" to Node::Find. Root names may
// repeat: if the first match lacks the rest of the path, the next root of that name is tried.
Node* World::Find(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (const auto& root : roots_) {
        if (root->IsDestroyed() || root->Name() != rootName) continue;
        if (slash == std::string_view::npos) return root.get();
        if (Node* found = root->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// --- components ---

void World::Register(Component* c) {
    // The component remembers its slot in both lists, so Unregister can clear them without a
    // search.
    c->registryIndex_ = components_.size();
    components_.push_back(c);
    c->updateIndex_ = updateList_.size();
    updateList_.push_back(c);
    c->JoinWorld(registry_);
}

void World::Unregister(Component* c) {
    c->LeaveWorld(registry_);
    // The slot is nulled, not erased, so loops over the list keep their positions. Checking that
    // it still holds c keeps a repeated call from counting the hole twice.
    if (c->registryIndex_ < components_.size() && components_[c->registryIndex_] == c) {
        components_[c->registryIndex_] = nullptr;
        ++removedComponents_;
    }
    if (c->updateIndex_ != kNotListed && c->updateIndex_ < updateList_.size() &&
        updateList_[c->updateIndex_] == c) {
        updateList_[c->updateIndex_] = nullptr;
        ++removedUpdates_;
    }
    c->updateIndex_ = kNotListed;
}

size_t World::ComponentCount() const {
    return components_.size() - removedComponents_;
}

// The flag keeps a component from being queued twice when it is switched off and on before its
// start. The queue holds Refs, so one destroyed while waiting reads as null in RunStarts.
void World::QueueStart(Component* c) {
    if (c->started_ || c->queuedForStart_) return;
    c->queuedForStart_ = true;
    startQueue_.emplace_back(c);
}

void World::NotifyActivation(Component* c, bool becameActive) {
    if (becameActive) {
        // Awake comes once, at the first activation, even if the component itself is disabled.
        if (!c->awoken_) {
            c->awoken_ = true;
            GuardCall([c] { c->Awake(); }, "Awake", c);
            // Awake may have destroyed the component or deactivated its node.
            if (c->IsDestroyed() || !c->node_->ActiveInHierarchy()) return;
        }
        // enableNotified_ pairs each OnEnable with one OnDisable. It changes before the callback,
        // so a nested call made from inside sees the new state and doesn't repeat the notice.
        if (c->enabled_ && !c->enableNotified_) {
            c->enableNotified_ = true;
            GuardCall([c] { c->OnEnable(); }, "OnEnable", c);
            QueueStart(c);
        }
    } else if (c->enableNotified_) {
        c->enableNotified_ = false;
        GuardCall([c] { c->OnDisable(); }, "OnDisable", c);
    }
}

// Marking the whole subtree makes a later Destroy of a node below it a no-op, so that node isn't
// queued again. The raw pointer stays good because freeing waits for RunDestroys.
void World::Destroy(Node* node) {
    if (!node || node->IsDestroyed() || node->world_ != this) return;
    RequestRedrawOf(node);
    node->MarkSubtreeDestroyed();
    destroyNodePtrs_.push_back(node);
}

void World::Destroy(Component* c) {
    if (!c || c->IsDestroyed()) return;
    c->MarkDestroyed();
    destroyComponentPtrs_.push_back(c);
    RequestRedrawOf(c->GetNode());
}

void World::UnloadScene() {
    // Looks at the flag of root nodes only; the roots stay in roots_ until RunDestroys, so the
    // loop isn't disturbed.
    for (auto& root : roots_)
        if (!root->KeptAcrossLoads()) Destroy(root.get());
}

// --- frame ---

void World::Step() {
    keepRunning_ = false;
    keepAnimating_ = false;
    wakeRequest_ = -1.0;
    visibleRequest_ = -1.0;
    quietRequest_ = -1.0;
    input_.BeginFrame();
    clock_.BeginFrame();
    RunStarts();
    // Pointer events go out before any update, so no component's place in the order of attachment
    // decides whether it sees this frame's clicks; they are hit-tested against a layout that includes
    // what the starts (and the last frame's render) changed.
    RunSystems(FramePhase::Layout);
    RunSystems(FramePhase::UIInput);
    RunUpdates();
    RunRoutines();
    RunSystems(FramePhase::Tweens);
    RunDestroys();
    // After the destroys, whose OnDisable/OnDestroy may change the UI too: what this frame changed is
    // laid out before it is drawn, and the next frame's hit tests start from it.
    RunSystems(FramePhase::LateLayout);
    // A component that came alive this frame starts in the next one.
    if (!startQueue_.empty()) keepRunning_ = true;
    drawing_ = redraw_;
    redraw_ = false;
    RunSystems(FramePhase::Render);
    // What the render phase itself changed (a layout settling) is drawn next frame.
    still_ = !drawing_ && !keepRunning_ && !keepAnimating_ && !redraw_;
    // Only animating (or drawing what changed): the next frame may wait for the next visible step.
    visibleIn_ = still_ || keepRunning_ || redraw_ ? -1.0 : std::max(visibleRequest_, quietRequest_);
    drawing_ = false;
    wakeIn_ = wakeRequest_;
}

// Depends on the order of attachment but not on holes, so compacting the list leaves the value
// unchanged. A component whose own hash is 0 is left out.
uint64_t World::VisualHash() const {
    VisualHasher hasher;
    for (const Component* c : components_) {
        if (!c || !c->enableNotified_ || c->IsDestroyed()) continue;  // active and enabled
        if (const uint64_t h = c->VisualHash()) hasher.Add(h);
    }
    return hasher.Value();
}

void World::WakeIn(double seconds) {
    if (!(seconds >= 0.0)) seconds = 0.0;  // NaN and the past mean now
    // The earliest request wins: 0.5, then 0.2, then 0.9 leaves 0.2.
    if (wakeRequest_ < 0.0 || seconds < wakeRequest_) wakeRequest_ = seconds;
}

void World::NextVisibleChangeIn(double seconds) {
    if (!(seconds >= 0.0)) seconds = 0.0;
    if (visibleRequest_ < 0.0 || seconds < visibleRequest_) visibleRequest_ = seconds;
}

void World::NoVisibleChangeBefore(double seconds) {
    if (!(seconds >= 0.0)) seconds = 0.0;
    if (quietRequest_ < 0.0 || seconds < quietRequest_) quietRequest_ = seconds;
}

void World::RunFrames(int count) {
    // The clock stays simulated after the frames have run.
    if (clock_.GetMode() != Clock::Mode::Simulated) clock_.UseSimulatedTime();
    for (int i = 0; i < count; ++i) Step();
}

void World::RunStarts() {
    if (startQueue_.empty()) return;
    std::vector<Ref<Component>> queue;
    // Swapping empties the queue first, so components queued by a Start callback wait for the next
    // frame.
    queue.swap(startQueue_);
    for (const auto& ref : queue) {
        Component* c = ref.Get();
        if (!c) continue;
        // Cleared before the active check; otherwise a component skipped here could not be queued
        // again.
        c->queuedForStart_ = false;
        // One that went inactive before its first frame is queued again when it comes back.
        if (c->started_ || !c->IsActiveAndEnabled()) continue;
        c->started_ = true;
        GuardCall([c] { c->Start(); }, "Start", c);
    }
}

void World::RunUpdates() {
    // The count is fixed up front, so components attached during an update are not visited in this
    // pass.
    const size_t count = updateList_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = updateList_[i];
        if (!c || !c->started_ || !c->IsActiveAndEnabled()) continue;
        GuardCall([c] { c->Update(); }, "Update", c);
        // Gives up the slot so later frames pass over it. The slot is compared again because the
        // Update call may already have emptied it.
        if (c->updateIsEmpty_ && updateList_[i] == c) {
            updateList_[i] = nullptr;
            c->updateIndex_ = kNotListed;
            ++removedUpdates_;
        }
    }
    // Compact once holes dominate; order of attachment is kept.
    if (removedUpdates_ > 64 && removedUpdates_ * 2 > updateList_.size()) {
        // Compacting waits until the loop above is done, because it moves entries. With 200 slots,
        // 100 holes are left alone and 101 shrink the list to 99. out can't overtake the read
        // position, so no unread entry is overwritten, and each moved component gets its new index
        // for Unregister.
        size_t out = 0;
        for (Component* c : updateList_)
            if (c) {
                c->updateIndex_ = out;
                updateList_[out++] = c;
            }
        updateList_.resize(out);
        removedUpdates_ = 0;
    }
    if (removedComponents_ > 64 && removedComponents_ * 2 > components_.size()) {
        size_t out = 0;
        for (Component* c : components_)
            if (c) {
                c->registryIndex_ = out;
                components_[out++] = c;
            }
        components_.resize(out);
        removedComponents_ = 0;
    }
}

// --- routines ---

RoutineId World::StartRoutine(Component* owner, Routine routine) {
    // An id of 0 means that nothing was started.
    if (!owner || owner->IsDestroyed() || !routine.Valid()) return 0;
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = ++nextRoutineId_;
    entry->owner = owner;
    entry->routine = std::move(routine);
    entry->routine.BindWorld(this);
    RoutineEntry* raw = entry.get();
    // Listed before its first step, which may itself start routines. raw stays valid when the
    // vector grows, since only the owning pointers move.
    routines_.push_back(std::move(entry));
    // Starts true so that a first step that throws, and so never assigns it, counts as finished.
    bool done = true;
    GuardCall([&] { done = raw->routine.Begin(); }, "routine", owner);
    if (done) raw->stopped = true;
    return raw->id;
}

void World::StopRoutine(RoutineId id) {
    // Only marks the entry, so a routine may stop itself while it runs. Its coroutine frame is
    // destroyed when RunRoutines erases the entry.
    for (auto& e : routines_)
        if (e->id == id) e->stopped = true;
}

void World::StopRoutinesOf(const Component* owner) {
    // An owner already marked destroyed reads as null through its Ref, so it is the second test
    // that catches its routines. The first serves owners not yet marked, as in the world's
    // destructor.
    for (auto& e : routines_)
        if (e->owner.Get() == owner || !e->owner) e->stopped = true;
}

size_t World::RunningRoutineCount() const {
    return std::count_if(routines_.begin(), routines_.end(),
                         [](const auto& e) { return !e->stopped && e->owner; });
}

void World::RunRoutines() {
    // Routines started during this pass have already run their first step and go on next frame.
    // Nothing is erased until the loop ends, so indices hold.
    const size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->stopped) continue;
        Component* owner = e->owner.Get();
        if (!owner) {
            e->stopped = true;
            continue;
        }
        bool done = true;
        GuardCall([&] { done = e->routine.Advance(); }, "routine", owner);
        if (done) {
            e->stopped = true;
            continue;
        }
        // A routine waiting out a time says when; one waiting for a frame or a condition is checked
        // in whatever frame comes (a still world still wakes for input, timers and its longest sleep).
        const double due =
            e->routine.SecondsUntilDue(clock_.GameTime(), clock_.RealTime(), clock_.TimeScale());
        // With 1 second of game time left at time scale 0.5, due is 2 real seconds. A negative
        // value asks for no wake-up.
        if (due >= 0.0) WakeIn(due);
    }
    routines_.erase(
        std::remove_if(routines_.begin(), routines_.end(), [](const auto& e) { return e->stopped; }),
        routines_.end());
}

// --- systems ---

void World::AddSystem(FramePhase phase, FrameSystem* system) {
    systems_.emplace_back(phase, system);
}

void World::RemoveSystem(FrameSystem* system) {
    // Drops the system from every phase it was added to.
    systems_.erase(std::remove_if(systems_.begin(), systems_.end(),
                                  [&](const auto& entry) { return entry.second == system; }),
                   systems_.end());
}

namespace {

const char* PhaseName(FramePhase phase) {
    switch (phase) {
        case FramePhase::Layout:
            return "layout";
        case FramePhase::UIInput:
            return "UI input";
        case FramePhase::Tweens:
            return "tweens";
        case FramePhase::LateLayout:
            return "late layout";
        case FramePhase::Render:
            return "render";
    }
    return "system";
}

}  // namespace

void World::RunSystems(FramePhase phase) {
    // The size is read anew on each pass, so a system added to this phase by a Tick still runs in
    // it. Within a phase, systems run in the order they were added.
    for (size_t i = 0; i < systems_.size(); ++i)
        if (systems_[i].first == phase) {
            FrameSystem* s = systems_[i].second;
            GuardCall([&] { s->Tick(*this); }, PhaseName(phase), nullptr);
        }
}

// --- destroys ---

void World::FinishComponent(Component* c) {
    // Each flag is cleared before its callback, so finishing a component twice sends nothing
    // twice. One that never awoke gets no OnDestroy.
    if (c->enableNotified_) {
        c->enableNotified_ = false;
        GuardCall([c] { c->OnDisable(); }, "OnDisable", c);
    }
    if (c->awoken_) {
        c->awoken_ = false;
        GuardCall([c] { c->OnDestroy(); }, "OnDestroy", c);
    }
    StopRoutinesOf(c);
}

void World::FinishSubtree(Node* node) {
    // A node's own components are told before those of its children, and the children go from last
    // to first.
    for (size_t i = 0; i < node->components_.size(); ++i) FinishComponent(node->components_[i].get());
    for (size_t i = node->children_.size(); i-- > 0;) FinishSubtree(node->children_[i].get());
}

void World::RunDestroys() {
    // Callbacks may destroy more; keep going until nothing is left. Within a batch a component or node
    // destroyed before its ancestor always comes first, so nothing is freed twice.
    while (!destroyComponentPtrs_.empty() || !destroyNodePtrs_.empty()) {
        std::vector<Component*> components;
        // Callbacks queue further destroys into the emptied list, which the outer loop picks up on
        // its next turn.
        components.swap(destroyComponentPtrs_);
        for (Component* c : components) {
            FinishComponent(c);
            // Components go before the nodes of the batch, while c->node_ still points to a living
            // node.
            c->node_->RemoveComponent(c);
        }
        std::vector<Node*> nodes;
        nodes.swap(destroyNodePtrs_);
        // Every subtree gets its notices before any node is freed, so callbacks can still reach
        // other nodes of the batch. If cube was queued before its parent Board, cube is detached
        // first and Board then frees what is left.
        for (Node* n : nodes) FinishSubtree(n);
        for (Node* n : nodes) n->DetachFromParent();  // the returned owner frees the subtree
    }
}

// --- application notices ---

void World::SendApplicationFocus(bool hasFocus) {
    // Reaches awoken components even when they are inactive or disabled. Reading the size each
    // time takes in those attached by a callback.
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && c->awoken_ && !c->IsDestroyed())
            GuardCall([&] { c->OnApplicationFocus(hasFocus); }, "OnApplicationFocus", c);
}

void World::SendApplicationPause(bool paused) {
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && c->awoken_ && !c->IsDestroyed())
            GuardCall([&] { c->OnApplicationPause(paused); }, "OnApplicationPause", c);
}

void World::SendApplicationQuit() {
    // Only sends the notice; nothing is stopped or destroyed here.
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && c->awoken_ && !c->IsDestroyed())
            GuardCall([&] { c->OnApplicationQuit(); }, "OnApplicationQuit", c);
}

// --- exceptions ---

void World::ReportException(std::string_view what, std::string_view message, const Component* c) {
    // The origin, which walks up the node path, is built here, when there is something to report.
    Log::Error(std::string(what) + " threw: " + std::string(message), Origin(c));
}

// Returns false when fn threw. The exception ends here after being logged, so the caller goes on;
// values not derived from std::exception are caught too, but have no message to show.
bool World::Guard(const std::function<void()>& fn, std::string_view what, std::string_view origin) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " threw: " + e.what(), origin);
    } catch (...) {
        Log::Error(std::string(what) + " threw: unknown exception", origin);
    }
    return false;
}

}  // namespace engine
