/*
 * Routes each engine event through Fire to the callback of the same kind, dropping the event data.
 * Callers start with Get, which looks for an existing listener before adding one, so callbacks set
 * from different places gather on one object.
 */
#include "ui/event_trigger_listener.h"

namespace cubefill {

EventTriggerListener* EventTriggerListener::Get(engine::Node* node) {
    if (!node || node->IsDestroyed()) return nullptr;
    if (auto* listener = node->GetComponent<EventTriggerListener>()) return listener;
    return node->AddComponent<EventTriggerListener>();
}

// Assigning to a std::function destroys its old target, captures included, so running the member
// directly would pull them from under a handler that re-registers itself.
void EventTriggerListener::Fire(const VoidDelegate& callback) {
    // A copy: the callback may replace itself (a button re-registering its handler).
    if (VoidDelegate run = callback) run(GetNode());
}

void EventTriggerListener::OnPointerClick(const engine::PointerEventData&) {
    Fire(onClick);
}
void EventTriggerListener::OnPointerDown(const engine::PointerEventData&) {
    Fire(onDown);
}
void EventTriggerListener::OnPointerEnter(const engine::PointerEventData&) {
    Fire(onEnter);
}
void EventTriggerListener::OnPointerExit(const engine::PointerEventData&) {
    Fire(onExit);
}
void EventTriggerListener::OnPointerUp(const engine::PointerEventData&) {
    Fire(onUp);
}
void EventTriggerListener::OnSelect(const engine::BaseEventData&) {
    Fire(onSelect);
}
void EventTriggerListener::OnUpdateSelected(const engine::BaseEventData&) {
    Fire(onUpdateSelect);
}

}  // namespace cubefill
