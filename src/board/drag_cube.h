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
    void ChangeChild(const std::vector<BlockItem*>& blockItems, bool bAnim);
    void SetSize(float length);

    Vector3 screenPoint{0.0f};
    Vector3 offset{0.0f};
    float xMin = -5.0f;
    float xMax = -5.0f;
    bool isReset = false;
    engine::BoxCollider* mBoxCollider = nullptr;
};

}  // namespace cubefill
