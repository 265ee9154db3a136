#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/component.h"

namespace engine {

class Node;
class World;

// A screen-space overlay canvas: its UI covers the whole screen, above the 3D scene.
//
// Scaling follows the common "scale with screen size" rules, chosen by screenMatchMode:
//  - MatchWidthOrHeight: with w = log2(screen.x / reference.x) and h = log2(screen.y / reference.y),
//    ScaleFactor() = 2 ^ lerp(w, h, matchWidthOrHeight). Match width (the default) keeps the reference
//    width on screen and gives screens taller than the reference extra canvas height.
//  - Expand: the smaller of the two ratios, so the whole reference rectangle always fits and the canvas
//    grows along the other axis (a portrait reference on a landscape screen gets extra width).
//  - Shrink: the larger of the two, so the canvas never exceeds the reference along either axis.
//
// A root canvas (one without a Canvas above it) places its own node so that world space below it is
// screen pixels: the node sits at the screen centre with scale ScaleFactor(), and its rect is the
// screen in canvas units with the pivot in the middle. Canvas coordinates (ScreenToCanvas) are points
// in that rect's local space: canvas units from the screen centre, y up. A Canvas below another canvas
// is laid out like any rect and draws with its root canvas.
class Canvas : public Component {
  public:
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.0f;  // 0 = match width, 1 = match height
    // Canvases draw in ascending sort order (equal orders in hierarchy order); the last drawn is in front.
    int sortOrder = 0;

    uint64_t VisualHash() const override;

    bool IsRootCanvas() const;
    // The root canvas a node draws with, or null when it is not under one.
    static Canvas* RootCanvasOf(const Node* node);
    // Active, enabled root canvases of the world in draw order.
    static std::vector<Canvas*> RootCanvases(World& world);
    // The same into the caller's vector (cleared first), which allocates nothing once it has room.
    static void RootCanvases(World& world, std::vector<Canvas*>& out);

    glm::vec2 ScreenSize() const;
    float ScaleFactor() const;
    // The canvas's size in canvas units.
    glm::vec2 Size() const { return ScreenSize() / ScaleFactor(); }
    glm::vec2 ScreenToCanvas(glm::vec2 screen) const;
    glm::vec2 CanvasToScreen(glm::vec2 canvasPoint) const;

    // Brings the layout up to date: places the canvas node for the current screen and syncs every rect
    // below it (attaching a RectTransform to nodes that lack one), when anything changed since the
    // last time (a change the world was told of, the screen's size, the scaling fields); otherwise
    // returns at once. The world's layout phases run it for every root canvas; hit tests and drawing
    // ask again, which costs only the check.
    void UpdateLayout();
    // Whether nothing changed since the canvas was last laid out.
    bool LayoutIsCurrent() const;
    // How many times the canvas was actually laid out.
    uint64_t LayoutPasses() const { return layoutPasses_; }

  protected:
    void Awake() override;
    void OnDestroy() override;
    void JoinWorld(WorldRegistry& registry) override;
    void LeaveWorld(WorldRegistry& registry) override;

  private:
    void Layout();

    // What the last layout was made from; its change count is that of the world's changes outside
    // the layouts (UILayoutSystem::OutsideChanges).
    struct LayoutStamp {
        bool valid = false;
        uint64_t changes = 0;
        glm::vec2 screen{0.0f};
        glm::vec2 referenceResolution{0.0f};
        ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
        float matchWidthOrHeight = 0.0f;
    };
    LayoutStamp stamp_;
    uint64_t layoutPasses_ = 0;
};

}  // namespace engine
