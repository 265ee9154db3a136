#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <utility>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/ui/pointer_events.h"

namespace engine {

class EventSystem;
class Graphic;

// Listeners called in the order they were added. A listener that throws is logged and the rest run.
class ClickEvent {
  public:
    using Listener = std::function<void()>;
    // An id for RemoveListener.
    int AddListener(Listener listener);
    bool RemoveListener(int id);
    void RemoveAllListeners() { listeners_.clear(); }
    size_t ListenerCount() const { return listeners_.size(); }
    void Invoke(const Component* origin = nullptr) const;

  private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

// Tints of the colour transition, multiplied into the target graphic's colour.
struct ColorBlock {
    glm::vec4 normalColor{1.0f};
    glm::vec4 highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

// A clickable control: a click (press and release over it) runs onClick while it is interactable.
// Its target graphic (by default a graphic on its own node) is tinted for its state at once every
// frame and on every pointer event.
class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler,
               public IPointerEnterHandler,
               public IPointerExitHandler {
  public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    bool interactable = true;
    Ref<Graphic> targetGraphic;
    ColorBlock colors;
    ClickEvent onClick;

    // Own flag, and every canvas group above allows interaction.
    bool IsInteractable() const;
    State CurrentState() const;
    // Runs onClick as a click would, when active and interactable.
    void Press();

    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;
    void OnPointerClick(const PointerEventData& data) override;
    void OnPointerEnter(const PointerEventData& data) override;
    void OnPointerExit(const PointerEventData& data) override;

  protected:
    void Awake() override;
    void Update() override { ApplyTransition(); }
    void OnDisable() override;

  private:
    void ApplyTransition();

    bool pointerDown_ = false;
    bool pointerInside_ = false;
    // The system whose pointer is on the button; when it stops, so does the press and hover.
    Ref<EventSystem> source_;
};

}  // namespace engine
