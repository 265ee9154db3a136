#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace engine {

class Node;
class World;
class WorldRegistry;

using RoutineId = uint64_t;

// Behaviour attached to one node. Lifecycle, in the order the engine calls it:
//   Awake      once, inside AddComponent when the node is active in the hierarchy, else on first activation
//   OnEnable   each time the component becomes active and enabled
//   Start      once, in the first frame it is active and enabled, before its first Update
//   Update     every frame while active and enabled, in order of attachment
//   OnDisable  each time it stops being active and enabled
//   OnDestroy  once, at the end of the frame it was destroyed in
// plus the application's focus, pause and quit notices.
class Component : public Object {
  public:
    ~Component() override;

    Node* GetNode() const { return node_; }
    World& GetWorld() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    // Same as GetNode()->GetComponent<T>().
    template <typename T>
    T* GetComponent() const;

    // Deferred to the end of the frame; reads as absent at once.
    void Destroy();

    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // The component's class name, for logs and templates.
    std::string TypeName() const;

    // A hash of what the component puts on screen through public fields no setter watches (a colour, a
    // text, camera settings); 0 for one that draws nothing. Before the renderer leaves a frame undrawn
    // because no setter reported a change, it compares these with the last drawn frame's.
    virtual uint64_t VisualHash() const { return 0; }

    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

  protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // Derived classes that override Update must not call this base version: it tells the world the
    // component has nothing to do per frame, and the world stops calling it.
    virtual void Update() { updateIsEmpty_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Attachment to a node of a world, and the component's freeing (or its world's end): kinds a world
    // lists by type (cameras, colliders, canvases) add and remove themselves here.
    virtual void JoinWorld(WorldRegistry& /*registry*/) {}
    virtual void LeaveWorld(WorldRegistry& /*registry*/) {}

  private:
    friend class Node;
    friend class World;

    Node* node_ = nullptr;
    size_t registryIndex_ = 0;  // position in the world's attachment list
    size_t updateIndex_ = 0;    // position in the world's update list, SIZE_MAX when not there
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;  // OnEnable ran and OnDisable has not yet
    bool queuedForStart_ = false;
    bool updateIsEmpty_ = false;
};

}  // namespace engine
