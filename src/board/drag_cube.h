#pragma once

#include <vector>

#include "core/common_tools.h"
#include "engine/scene/component.h"

namespace engine {
class BoxCollider;
}

namespace cubefill {

class BlockItem;

// The tray on "GroupParent": lines the blocks of the current wave up in a centred row.
class DragCube : public engine::Component {
  public:
    // Lines the wave up and scales each block in (bAnim: leaves the tray as it is).
    void ChangeChild(const std::vector<BlockItem*>& blockItems, bool bAnim);
    // Records the tray's x after a layout in xMin and xMax; the row's width is not used.
    void SetSize(float length);

    // The design's fields for a tray that is dragged; this one stays put, so nothing sets or reads
    // screenPoint, offset, isReset or mBoxCollider.
    Vector3 screenPoint{0.0f};
    Vector3 offset{0.0f};
    // The tray's local x after the last layout (both the same: the row is centred, not scrolled).
    float xMin = -5.0f;
    float xMax = -5.0f;
    bool isReset = false;
    engine::BoxCollider* mBoxCollider = nullptr;
};

}  // namespace cubefill
