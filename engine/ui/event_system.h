#pragma once

#include <glm/glm.hpp>
#include <map>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/ui/pointer_events.h"

namespace engine {

class Node;
class World;

// Turns the frame's input into pointer events on UI nodes, once per frame in its update.
//
// Touches, when any finger is down, are handled one pointer per finger (a touch enters its node when
// it begins and exits when it ends; one that begins and ends within a frame is a tap); otherwise the mouse
// is, with hover enter/exit every frame. As in common toolkits, a frame with touches ignores the mouse, so
// platforms that mirror touches as mouse events do not click twice.
//
// Press: the front-most node hit; down goes to the nearest node at or above it with a down handler.
// Release: up goes to the node that took the press; click goes to the nearest click handler above the
// node now hit, only when it is the same one found at the press. A cancelled touch sends up, no click.
// Enter/exit: when the node under a pointer changes, every node left (from the old node up to the
// common ancestor, deepest first) gets exit, then every node entered (likewise) gets enter.
// A handler that throws is logged and the dispatch goes on.
// Only one event system works per world: the first active, enabled one attached; others stand by.
class EventSystem : public Component {
  public:
    // The first active, enabled event system of a world, in order of attachment, or null.
    static EventSystem* CurrentOf(const World& world);
    // The same for World::Current(), the world the game runs in.
    static EventSystem* Current();

    std::vector<Node*> RaycastAll(glm::vec2 screen) const;
    Node* FirstPickNode(glm::vec2 screen) const;
    // Whether the primary pointer (first touch, else mouse) is over any UI node.
    bool IsPointerOverUI() const;

    // The selected node gets select/deselect and an update-selected call every frame.
    Node* Selected() const { return selected_.Get(); }
    void SetSelected(Node* node);

    // Runs one frame of event handling. The world's UI input phase does this for its current event
    // system, after the layout phase and before every update (UIInputSystem).
    void Process();

  protected:
    void Awake() override;
    void Start() override { started_ = true; }
    void OnDisable() override;
    void JoinWorld(WorldRegistry& registry) override;
    void LeaveWorld(WorldRegistry& registry) override;

  private:
    friend class UIInputSystem;
    // The UI input phase's call: from the system's first frame on, as its update would have been.
    void DispatchFrame() {
        if (started_) Process();
    }

    struct PointerState {
        Ref<Node> enterTarget;
        std::vector<Ref<Node>> hovered;  // enterTarget and its ancestors that were entered
        Ref<Node> press;
        Ref<Node> clickTarget;
        glm::vec2 pressPosition{0.0f};
        glm::vec2 lastPosition{0.0f};
        bool pressed = false;
        bool seen = false;
    };

    PointerEventData MakeData(int id, const PointerState& state, glm::vec2 position, Node* hit);
    void HandleEnterExit(int id, PointerState& state, glm::vec2 position, Node* hit);
    void Press(int id, PointerState& state, glm::vec2 position, Node* hit);
    void Release(int id, PointerState& state, glm::vec2 position, Node* hit, bool allowClick);
    void ProcessTouches();
    void ProcessMouse();

    // Forgets every press and hover without sending events.
    void ReleaseAll();

    std::map<int, PointerState> pointers_;
    Ref<Node> selected_;
    bool processing_ = false;
    bool resetPending_ = false;  // disabled by a handler mid-dispatch
    bool started_ = false;
};

}  // namespace engine
