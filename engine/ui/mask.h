#pragma once

#include "engine/scene/component.h"

namespace engine {

// Clips the node's children, for drawing and for pointer hits, to the node's rect. Masks nest: a child
// is visible only inside every mask above it. The mask's own graphic is drawn (unless showMaskGraphic
// is false) and is not clipped by its own mask.
class Mask : public Component {
  public:
    bool showMaskGraphic = true;
};

}  // namespace engine
