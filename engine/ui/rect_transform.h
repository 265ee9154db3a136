#pragma once

#include <array>
#include <glm/glm.hpp>
#include <optional>

#include "engine/scene/component.h"
#include "engine/ui/text_layout.h"

namespace engine {

class Node;
class RectFitter;

// The UI rectangle of a node under a canvas.
//
// Layout: the parent's rect (or a zero rect when the parent has none) gives an anchor box, anchorMin ..
// anchorMax as fractions of it. The rect's size is the anchor box's size plus sizeDelta; its pivot is
// the point (fractions of the own rect) that sits at the node's local position and that rotation and
// scale turn about. The anchored position is the pivot's offset from the anchor reference point, which
// is the point of the anchor box at the pivot's fractions (for anchorMin == anchorMax: the anchor).
//
// Position sync: the node's local position and the anchored position describe the same thing, and
// either may be written:
//  - SetAnchoredPosition (and changing anchors, pivot or size) writes the node's local x/y at once;
//  - a write to the node's local position (a tween, SetParent) is taken up by the next read of this
//    component, which derives the anchored position from it;
//  - when nothing wrote the local position since the last sync but the parent's rect changed (the
//    canvas resized), the anchored position is kept and the local position follows, so anchored
//    elements stay at their anchors. Canvas::UpdateLayout syncs every rect of a canvas in which
//    something changed, in the world's layout phases.
// The anchored z ("anchoredPosition3D".z) is the local z.
class RectTransform : public Component {
  public:
    RectTransform();

    // The node's RectTransform, attached now if it has none (null for a null node).
    static RectTransform* Of(Node* node);

    glm::vec2 AnchorMin() const { return anchorMin_; }
    glm::vec2 AnchorMax() const { return anchorMax_; }
    glm::vec2 Pivot() const { return pivot_; }
    glm::vec2 SizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(glm::vec2 v);
    void SetAnchorMax(glm::vec2 v);
    void SetAnchors(glm::vec2 min, glm::vec2 max);
    void SetPivot(glm::vec2 v);
    void SetSizeDelta(glm::vec2 v);

    glm::vec2 AnchoredPosition() const;
    void SetAnchoredPosition(glm::vec2 v);
    glm::vec3 AnchoredPosition3D() const;
    void SetAnchoredPosition3D(glm::vec3 v);

    enum class Axis { Horizontal, Vertical };
    // Sets sizeDelta so that the rect has this size along the axis with the current anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The rect in the node's own local space (the pivot at the origin).
    UIRect GetRect() const;
    // The rect's corners in world space: bottom-left, top-left, top-right, bottom-right. Under a screen
    // space canvas world space is screen pixels.
    std::array<glm::vec3, 4> GetWorldCorners() const;
    // The local point of the rect's plane under a world-space point looking along +z (the overlay view);
    // empty when the rect is seen edge-on.
    std::optional<glm::vec2> WorldPointToLocal(glm::vec2 worldXY) const;
    bool ContainsScreenPoint(glm::vec2 screen) const;

    // Brings the anchored and local positions in line (see above). Called by every read.
    void Sync() const;
    // Sync for every rect from the canvas down to this one, so world positions are current.
    void SyncChain() const;
    // The parent's rect (zero when the parent has no RectTransform), in the parent's local space.
    UIRect ParentRect() const;
    // The component that places this rect in the canvas layout, or null.
    RectFitter* Fitter() const { return fitter_; }

  protected:
    void Awake() override;

  private:
    friend class Canvas;
    friend class RectFitter;
    glm::vec2 AnchorReference() const;
    void Apply();

    glm::vec2 anchorMin_{0.5f};
    glm::vec2 anchorMax_{0.5f};
    glm::vec2 pivot_{0.5f};
    glm::vec2 sizeDelta_{100.0f};
    mutable glm::vec2 anchored_{0.0f};
    mutable glm::vec3 lastLocal_{0.0f};
    mutable bool synced_ = false;
    bool drivenByCanvas_ = false;   // a root canvas places its own node
    RectFitter* fitter_ = nullptr;  // places this rect in the canvas layout
};

}  // namespace engine
