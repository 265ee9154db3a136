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
    // The bar moves in this many steps from empty to full (12 a second at the default speed): a
    // progress bar needs no more, and the frames between its steps are still ones, which cost nothing.
    static constexpr int kBarSteps = 24;
    // What the bar shows of a progress: the step it has reached, or the value itself from the waiting
    // share on.
    static float BarFill(float progress);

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
