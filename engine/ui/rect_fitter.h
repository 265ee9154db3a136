#pragma once

#include <glm/glm.hpp>

#include "engine/scene/component.h"

namespace engine {

class RectTransform;

// A component that owns its node's rect: the canvas layout asks it to place the rect (Fit) before the
// rect is synced and its children are laid out, so what it decides holds in the same layout pass
// (after a resize too). At most one fitter a node; the latest one attached wins.
class RectFitter : public Component {
  public:
    // Places the node's rect from its parent's rect (or the screen); writes only what differs.
    virtual void Fit(RectTransform& rect) = 0;

  protected:
    void Awake() override;
    void OnDestroy() override;
    // Sets the rect when it differs from what it is by more than a hundredth of a unit.
    static void Place(RectTransform& rect, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 sizeDelta,
                      glm::vec2 anchoredPosition);
};

// Fills the parent's rect, except that it is never wider than maxAspect (width / height) times its
// height: on a wider parent it keeps the full height and is centred, with the parent showing at both
// sides. A portrait play area on a landscape screen, full-screen on a tall one. maxAspect 0: no limit.
class AspectLimitFitter : public RectFitter {
  public:
    float maxAspect = 0.0f;
    void Fit(RectTransform& rect) override;
    uint64_t VisualHash() const override;
};

// Covers the whole screen of its root canvas whatever rect its parent has: for backdrops and dimmers of
// panels laid out inside a narrower area.
class CanvasFillFitter : public RectFitter {
  public:
    void Fit(RectTransform& rect) override;
};

}  // namespace engine
