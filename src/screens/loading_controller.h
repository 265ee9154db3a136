#pragma once

#include "engine/scene/component.h"

namespace cubefill {

// Fills the loading bar over a fixed time, then enters the first level, closes the loading screen and
// removes itself. While the start-up is still loading what the level needs (`loaded` under 1) the bar
// stops just short of full and the level waits; loading that ends sooner changes nothing.
class LoadingController : public engine::Component {
  public:
    void OpenUpdatePrg();

    float prgValue = 0.0f;
    bool isUpdate = false;
    float speed = 0.5f;
    // The share of the start-up's loading done, set by whoever loads; 1 when nothing is left.
    float loaded = 1.0f;
    // Where the bar waits while loading goes on.
    static constexpr float kWaitingShare = 0.99f;

  protected:
    void Update() override;

  private:
    // The progress summed in double precision: 120 frames of 1/60 s reach exactly 1, which float sums of
    // the deltas miss by a hair. A value written to prgValue from outside takes over.
    double progress_ = 0.0;
    // The bar's value as this controller last set it.
    float shown_ = 0.0f;
};

}  // namespace cubefill
