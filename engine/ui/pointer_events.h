#pragma once

#include <glm/glm.hpp>

namespace engine {

class EventSystem;
class Node;

struct BaseEventData {
    EventSystem* eventSystem = nullptr;
};

// One pointer (the mouse, id kMousePointerId, or a touch by finger id) as an event sees it. Node
// pointers are valid during the call only.
struct PointerEventData : BaseEventData {
    static constexpr int kMousePointerId = -1;

    int pointerId = kMousePointerId;
    glm::vec2 position{0.0f};               // screen pixels, origin bottom-left
    glm::vec2 delta{0.0f};                  // since the previous frame
    glm::vec2 pressPosition{0.0f};          // where the current press began
    Node* pointerCurrentRaycast = nullptr;  // front-most UI node under the pointer now
    Node* pointerEnter = nullptr;           // node the pointer is over, as last entered
    Node* pointerPress = nullptr;           // node that took the press (down handler, else click handler)
    bool pressed = false;                   // the pointer is down
};

// Handlers a component implements beside Component; the event system finds them on nodes.
// Down, up and click go to the nearest node, from the node hit up through its ancestors, that has a
// handler for them (every handler of that node gets the call); enter and exit go to each node entered
// or left.
class IPointerDownHandler {
  public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& data) = 0;
};
class IPointerUpHandler {
  public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& data) = 0;
};
class IPointerClickHandler {
  public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& data) = 0;
};
class IPointerEnterHandler {
  public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& data) = 0;
};
class IPointerExitHandler {
  public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& data) = 0;
};
class ISelectHandler {
  public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect(const BaseEventData& data) = 0;
};
class IDeselectHandler {
  public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect(const BaseEventData& data) = 0;
};
// Sent every frame to the handlers on the selected node.
class IUpdateSelectedHandler {
  public:
    virtual ~IUpdateSelectedHandler() = default;
    virtual void OnUpdateSelected(const BaseEventData& data) = 0;
};

// Every pointer event at once, each doing nothing unless overridden. A component implementing this
// takes down, up and click for its node's subtree, like an event trigger does in common toolkits.
class IPointerHandler : public IPointerDownHandler,
                        public IPointerUpHandler,
                        public IPointerClickHandler,
                        public IPointerEnterHandler,
                        public IPointerExitHandler {
  public:
    void OnPointerDown(const PointerEventData&) override {}
    void OnPointerUp(const PointerEventData&) override {}
    void OnPointerClick(const PointerEventData&) override {}
    void OnPointerEnter(const PointerEventData&) override {}
    void OnPointerExit(const PointerEventData&) override {}
};

}  // namespace engine
