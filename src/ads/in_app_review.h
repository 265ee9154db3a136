#pragma once

#include <functional>
#include <memory>

#include "ads/review_manager.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace cubefill {

// Asks the player for a store review once, on its first frame, when the device is online.
class InAppReview : public engine::Component {
  public:
    using ManagerFactory = std::function<std::unique_ptr<ReviewManager>()>;
    // Where review managers come from; a null factory restores the local one.
    static void SetManagerFactory(ManagerFactory factory);

    // Runs the review routine again.
    void OpenReview();

  protected:
    void Start() override;

  private:
    engine::Routine ReviewRoutine();
};

}  // namespace cubefill
