#pragma once

#include "engine/scene/component.h"

namespace cubefill {

// Fills the loading bar over a fixed time, then enters the first level, closes the loading screen and
// removes itself.
class LoadingController : public engine::Component {
  public:
    void OpenUpdatePrg();

    float prgValue = 0.0f;
    bool isUpdate = false;
    float speed = 0.5f;

  protected:
    void Update() override;

  private:
    // The progress summed in double precision: 120 frames of 1/60 s reach exactly 1, which float sums of
    // the deltas miss by a hair. A value written to prgValue from outside takes over.
    double progress_ = 0.0;
};

}  // namespace cubefill
