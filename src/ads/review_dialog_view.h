#pragma once

#include <functional>

#include "ads/review_manager.h"
#include "engine/scene/component.h"

namespace cubefill {

// The in-game review dialog of the desktop review flow: a card asking whether the player enjoys the
// game, with "Rate" and "Not now". It installs itself as the local review manager's dialog while it
// lives, so the review prompt template that carries it shows it when the review flow launches.
// Expects the children "Dialog", "Dialog/Card/btn_Rate" and "Dialog/Card/btn_Later".
class ReviewDialogView : public engine::Component, public ReviewDialog {
  public:
    void ShowReviewDialog(std::function<void()> onClosed) override;
    bool IsShowing() const;
    // What the player chose, for the events database: "rate" or "later"; empty while open.
    const char* LastChoice() const { return lastChoice_; }

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void Close(const char* choice);

    std::function<void()> onClosed_;
    const char* lastChoice_ = "";
};

}  // namespace cubefill
