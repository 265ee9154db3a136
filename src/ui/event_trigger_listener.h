#pragma once

#include <functional>

#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/pointer_events.h"

namespace cubefill {

// Forwards a node's pointer and selection events to plain callbacks, each given the listener's node.
// At most one listener per node; unset callbacks are skipped.
class EventTriggerListener : public engine::Component,
                             public engine::IPointerHandler,
                             public engine::ISelectHandler,
                             public engine::IUpdateSelectedHandler {
  public:
    using VoidDelegate = std::function<void(engine::Node*)>;

    VoidDelegate onClick;
    VoidDelegate onDown;
    VoidDelegate onEnter;
    VoidDelegate onExit;
    VoidDelegate onUp;
    VoidDelegate onSelect;
    VoidDelegate onUpdateSelect;

    // The node's listener, attached now when it has none (null for a null or destroyed node). Node and
    // transform are one class, so this serves both.
    static EventTriggerListener* Get(engine::Node* node);

    void OnPointerClick(const engine::PointerEventData& data) override;
    void OnPointerDown(const engine::PointerEventData& data) override;
    void OnPointerEnter(const engine::PointerEventData& data) override;
    void OnPointerExit(const engine::PointerEventData& data) override;
    void OnPointerUp(const engine::PointerEventData& data) override;
    void OnSelect(const engine::BaseEventData& data) override;
    void OnUpdateSelected(const engine::BaseEventData& data) override;

  private:
    void Fire(const VoidDelegate& callback);
};

}  // namespace cubefill
