#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/ui/scratch_vector.h"
#include "engine/ui/ui_raycast.h"
#include "engine/ui/ui_systems.h"

namespace engine {
namespace {

// Whether the node has a live handler of type H.
template <class H>
bool HasHandler(Node* node) {
    if (!node || node->IsDestroyed()) return false;
    for (size_t i = 0; i < node->ComponentCount(); ++i) {
        Component* c = node->GetComponentAt(i);
        if (!c->IsDestroyed() && c->IsActiveAndEnabled() && dynamic_cast<H*>(c)) return true;
    }
    return false;
}

// The nearest node, from start up through its ancestors, with a live handler of type H.
template <class H>
Node* FindHandlerNode(Node* start) {
    for (Node* n = start; n; n = n->Parent())
        if (HasHandler<H>(n)) return n;
    return nullptr;
}

// Calls every handler on the node; a handler that throws is logged and the rest still run.
template <class H, class F>
void Execute(Node* node, const char* what, F&& call) {
    if (!node || node->IsDestroyed()) return;
    // The handlers are taken before any runs: a handler may add or remove components on its node.
    ScratchVector<Component*> handlers;
    for (size_t i = 0; i < node->ComponentCount(); ++i) {
        Component* c = node->GetComponentAt(i);
        if (!c->IsDestroyed() && c->IsActiveAndEnabled() && dynamic_cast<H*>(c)) handlers->push_back(c);
    }
    for (Component* c : *handlers) {
        // An earlier handler may have destroyed or disabled a later one.
        if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
        H* h = dynamic_cast<H*>(c);
        World::GuardCall([&] { call(*h); }, what, c);
    }
}

// The node and its ancestors, deepest first, into chain.
void Chain(Node* node, std::vector<Node*>& chain) {
    chain.clear();
    for (Node* n = node; n; n = n->Parent()) chain.push_back(n);
}

}  // namespace

void EventSystem::JoinWorld(WorldRegistry& registry) {
    registry.Add(this);
}

void EventSystem::LeaveWorld(WorldRegistry& registry) {
    registry.Remove(this);
}

EventSystem* EventSystem::Current() {
    World* world = World::Current();
    return world ? CurrentOf(*world) : nullptr;
}

EventSystem* EventSystem::CurrentOf(const World& world) {
    for (EventSystem* es : world.Registry().List<EventSystem>())
        if (es->IsActiveAndEnabled()) return es;
    return nullptr;
}

std::vector<Node*> EventSystem::RaycastAll(glm::vec2 screen) const {
    return engine::RaycastAll(GetWorld(), screen);
}

Node* EventSystem::FirstPickNode(glm::vec2 screen) const {
    return engine::FirstPickNode(GetWorld(), screen);
}

bool EventSystem::IsPointerOverUI() const {
    return engine::IsPointerOverUI(GetWorld());
}

void EventSystem::SetSelected(Node* node) {
    Node* old = selected_.Get();
    if (old == node) return;
    BaseEventData data{this};
    selected_ = Ref<Node>(node);
    if (old) Execute<IDeselectHandler>(old, "OnDeselect", [&](IDeselectHandler& h) { h.OnDeselect(data); });
    if (node) Execute<ISelectHandler>(node, "OnSelect", [&](ISelectHandler& h) { h.OnSelect(data); });
}

PointerEventData EventSystem::MakeData(int id, const PointerState& state, glm::vec2 position, Node* hit) {
    PointerEventData data;
    data.eventSystem = this;
    data.pointerId = id;
    data.position = position;
    data.delta = state.seen ? position - state.lastPosition : glm::vec2(0.0f);
    data.pressPosition = state.pressPosition;
    data.pointerCurrentRaycast = hit;
    data.pointerEnter = state.enterTarget.Get();
    data.pointerPress = state.press.Get();
    data.pressed = state.pressed;
    return data;
}

void EventSystem::HandleEnterExit(int id, PointerState& state, glm::vec2 position, Node* hit) {
    if (hit == state.enterTarget.Get() && (hit || state.hovered.empty())) return;
    // Borrowed lists, as a handler below may start another dispatch.
    ScratchVector<Node*> nextScratch;
    std::vector<Node*>& next = *nextScratch;
    Chain(hit, next);
    // The deepest node of the new chain that was already hovered is the common ancestor.
    Node* common = nullptr;
    for (Node* n : next) {
        if (std::any_of(state.hovered.begin(), state.hovered.end(),
                        [n](const Ref<Node>& r) { return r.Get() == n; })) {
            common = n;
            break;
        }
    }
    // The old hovered list moves aside by swapping buffers, so neither list is copied or reallocated.
    ScratchVector<Ref<Node>> previousScratch;
    std::vector<Ref<Node>>& previous = *previousScratch;
    previous.swap(state.hovered);
    state.enterTarget = Ref<Node>(hit);
    state.hovered.clear();
    for (Node* n : next) state.hovered.emplace_back(n);

    PointerEventData data = MakeData(id, state, position, hit);
    for (const Ref<Node>& ref : previous) {
        Node* n = ref.Get();
        if (!n) continue;
        if (n == common) break;
        Execute<IPointerExitHandler>(n, "OnPointerExit",
                                     [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
    }
    for (Node* n : next) {
        if (n == common) break;
        Execute<IPointerEnterHandler>(n, "OnPointerEnter",
                                      [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
    }
}

void EventSystem::Press(int id, PointerState& state, glm::vec2 position, Node* hit) {
    state.pressed = true;
    state.pressPosition = position;
    Node* down = FindHandlerNode<IPointerDownHandler>(hit);
    Node* click = FindHandlerNode<IPointerClickHandler>(hit);
    state.press = Ref<Node>(down ? down : click);
    state.clickTarget = Ref<Node>(click);
    PointerEventData data = MakeData(id, state, position, hit);
    if (down)
        Execute<IPointerDownHandler>(down, "OnPointerDown",
                                     [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
}

void EventSystem::Release(int id, PointerState& state, glm::vec2 position, Node* hit, bool allowClick) {
    if (!state.pressed) return;
    Node* press = state.press.Get();
    Node* click = allowClick ? FindHandlerNode<IPointerClickHandler>(hit) : nullptr;
    const bool clicked = click && click == state.clickTarget.Get();
    state.pressed = false;
    PointerEventData data = MakeData(id, state, position, hit);
    data.pointerPress = press;
    if (press)
        Execute<IPointerUpHandler>(press, "OnPointerUp", [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    if (clicked)
        Execute<IPointerClickHandler>(click, "OnPointerClick",
                                      [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    state.press.Reset();
    state.clickTarget.Reset();
}

void EventSystem::ProcessTouches() {
    const InputState& input = GetWorld().GetInput();
    for (int i = 0; i < input.TouchCount(); ++i) {
        const Touch touch = input.GetTouch(i);
        PointerState& state = pointers_[touch.fingerId];
        Node* hit = engine::FirstPickNode(GetWorld(), touch.position);
        const bool ending = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
        if (touch.phase == TouchPhase::Began || !state.seen) {
            HandleEnterExit(touch.fingerId, state, touch.position, hit);
            Press(touch.fingerId, state, touch.position, hit);
        } else {
            HandleEnterExit(touch.fingerId, state, touch.position, hit);
        }
        if (ending) {
            Release(touch.fingerId, state, touch.position, hit, touch.phase == TouchPhase::Ended);
            HandleEnterExit(touch.fingerId, state, touch.position, nullptr);
            pointers_.erase(touch.fingerId);
            continue;
        }
        state.lastPosition = touch.position;
        state.seen = true;
    }
    // Fingers the input no longer lists are gone without an end phase: let them go without a click.
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        bool present = false;
        for (int i = 0; i < input.TouchCount(); ++i) present |= input.GetTouch(i).fingerId == it->first;
        if (present || it->first == PointerEventData::kMousePointerId) {
            ++it;
            continue;
        }
        Release(it->first, it->second, it->second.lastPosition, nullptr, false);
        HandleEnterExit(it->first, it->second, it->second.lastPosition, nullptr);
        it = pointers_.erase(it);
    }
}

void EventSystem::ProcessMouse() {
    const InputState& input = GetWorld().GetInput();
    const int id = PointerEventData::kMousePointerId;
    PointerState& state = pointers_[id];
    const glm::vec2 position = input.PointerPosition();
    Node* hit = engine::FirstPickNode(GetWorld(), position);
    HandleEnterExit(id, state, position, hit);
    if (input.PrimaryDown()) Press(id, state, position, hit);
    if (input.PrimaryUp()) Release(id, state, position, hit, true);
    state.lastPosition = position;
    state.seen = true;
}

void EventSystem::Process() {
    if (CurrentOf(GetWorld()) != this) return;  // another system handles this world
    processing_ = true;
    // No layout here: every hit test checks its canvas is laid out (VisitGraphics), which in the UI input
    // phase the layout phase just made true.
    if (GetWorld().GetInput().TouchCount() > 0)
        ProcessTouches();
    else
        ProcessMouse();
    if (Node* selected = selected_.Get()) {
        BaseEventData data{this};
        Execute<IUpdateSelectedHandler>(selected, "OnUpdateSelected",
                                        [&](IUpdateSelectedHandler& h) { h.OnUpdateSelected(data); });
    }
    processing_ = false;
    if (resetPending_) {
        resetPending_ = false;
        if (!IsActiveAndEnabled()) ReleaseAll();
    }
}

void EventSystem::Awake() {
    InstallUISystems(GetWorld());
}

void EventSystem::OnDisable() {
    // A handler that disables the system mid-dispatch must not pull the pointer states from under it.
    if (processing_) {
        resetPending_ = true;
        return;
    }
    ReleaseAll();
}

void EventSystem::ReleaseAll() {
    // No events go out here: this also runs while the world is torn down, when the handlers' owners may
    // be gone. Controls notice that the system that pressed them stopped (Button does).
    pointers_.clear();
}

}  // namespace engine
