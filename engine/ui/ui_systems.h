#pragma once

#include <cstdint>

#include "engine/scene/world.h"

namespace engine {

class Canvas;

// Lays out the root canvases of its world in the layout and late layout phases, each only when it is
// out of date (Canvas::UpdateLayout), so a still UI costs a check per canvas and one that changed is
// laid out once per phase however many hit tests and draws ask for it.
//
// It also keeps the world's account of which reported changes were the layout's own: a canvas laid out
// moves nodes and so reports changes, which must not make the other canvases look out of date.
class UILayoutSystem : public FrameSystem {
  public:
    explicit UILayoutSystem(World& world);
    ~UILayoutSystem() override;

    // The world's layout system, or null before any canvas or event system woke in it (and once the
    // world has freed its systems, while it is torn down).
    static UILayoutSystem* Of(const World& world) { return world.Registry().Service<UILayoutSystem>(); }

    void Tick(World& world) override;

    // The world's reported changes that no layout made: a canvas is current while this has not moved
    // since it was laid out.
    uint64_t OutsideChanges(const World& world) const { return world.ChangeCount() - ownChanges_; }

  private:
    friend class Canvas;
    // Brackets one canvas's layout; nested layouts count with the outermost one.
    void BeginLayout(const World& world);
    void EndLayout(const World& world);

    World& world_;
    uint64_t ownChanges_ = 0;
    uint64_t changesAtBegin_ = 0;
    int depth_ = 0;
};

// Sends the frame's pointer events through the world's current event system in the UI input phase,
// after the layout phase and before every update.
class UIInputSystem : public FrameSystem {
  public:
    void Tick(World& world) override;
};

// Gives the world its UI layout and input systems, once; canvases and event systems call it as they wake.
void InstallUISystems(World& world);

}  // namespace engine
