/*
 * Turns pointer events into a tint and a click. The down, up, enter and exit handlers keep two
 * flags, and down and enter also note the event system that sent them; ApplyTransition then turns
 * CurrentState into a tint. Clicks take their own path: OnPointerClick calls Press, which checks
 * the button again before onClick runs its listeners.
 */
#include "engine/ui/button.h"

#include <algorithm>

#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace engine {

// Ids count up and are not handed out again after a removal, so a stale id cannot remove a later
// listener.
int ClickEvent::AddListener(Listener listener) {
    const int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

bool ClickEvent::RemoveListener(int id) {
    auto it =
        std::find_if(listeners_.begin(), listeners_.end(), [id](const auto& l) { return l.first == id; });
    if (it == listeners_.end()) return false;
    listeners_.erase(it);
    return true;
}

void ClickEvent::Invoke(const Component* origin) const {
    // A listener may add or remove listeners; run the ones present when the click happened.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        if (listener) World::GuardCall(listener, "onClick listener", origin);
}

bool Button::IsInteractable() const {
    return interactable && ResolveCanvasGroups(GetNode()).interactable;
}

// Disabled wins over the pointer flags. A press dragged off the button shows Normal, and Pressed
// again once it returns, as pointerDown_ lasts until the release.
Button::State Button::CurrentState() const {
    if (!IsInteractable()) return State::Disabled;
    const bool live = source_ && source_->IsActiveAndEnabled();
    if (live && pointerDown_ && pointerInside_) return State::Pressed;
    if (live && pointerInside_) return State::Highlighted;
    return State::Normal;
}

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke(this);
}

void Button::Awake() {
    if (!targetGraphic) targetGraphic = Ref<Graphic>(GetComponent<Graphic>());
    ApplyTransition();
}

void Button::OnDisable() {
    // The event system skips disabled components, so the up or exit that would clear these may not
    // arrive.
    pointerDown_ = pointerInside_ = false;
    if (Graphic* g = targetGraphic.Get()) g->SetTint(colors.normalColor);
}

void Button::ApplyTransition() {
    // A stopped event system sends no up or exit, so the flags are dropped here; otherwise an old
    // press would show again once that system is enabled.
    if ((pointerDown_ || pointerInside_) && !(source_ && source_->IsActiveAndEnabled())) {
        pointerDown_ = pointerInside_ = false;
        source_.Reset();
    }
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    switch (CurrentState()) {
        case State::Normal:
            g->SetTint(colors.normalColor);
            break;
        case State::Highlighted:
            g->SetTint(colors.highlightedColor);
            break;
        case State::Pressed:
            g->SetTint(colors.pressedColor);
            break;
        case State::Disabled:
            g->SetTint(colors.disabledColor);
            break;
    }
}

void Button::OnPointerDown(const PointerEventData& data) {
    pointerDown_ = true;
    source_ = Ref<EventSystem>(data.eventSystem);
    if (data.eventSystem && IsInteractable()) data.eventSystem->SetSelected(GetNode());
    ApplyTransition();
}

void Button::OnPointerUp(const PointerEventData&) {
    pointerDown_ = false;
    ApplyTransition();
}

// The up event comes first, so pointerDown_ is already false when the listeners run.
void Button::OnPointerClick(const PointerEventData&) {
    Press();
}

void Button::OnPointerEnter(const PointerEventData& data) {
    pointerInside_ = true;
    source_ = Ref<EventSystem>(data.eventSystem);
    ApplyTransition();
}

void Button::OnPointerExit(const PointerEventData&) {
    pointerInside_ = false;
    ApplyTransition();
}

}  // namespace engine
