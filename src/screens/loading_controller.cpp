/*
 * Each Update adds the scaled frame time to a running total and broadcasts it as the bar's
 * progress; at 1 it hands over to the game level and stops.
 */
#include "screens/loading_controller.h"

#include <algorithm>
#include <cmath>

#include "core/game_events.h"
#include "engine/scene/world.h"
#include "flow/game_host.h"
#include "screens/loading_panel.h"
#include "ui/ui_manager.h"

namespace cubefill {

// A progress of 0.3 gives floor(7.2) / 24, about 0.29; the small addend keeps a value a hair under
// a step from dropping to the step below.
float LoadingController::BarFill(float progress) {
    if (progress >= kWaitingShare) return progress;
    return std::floor(progress * kBarSteps + 1e-4f) / kBarSteps;
}

void LoadingController::OpenUpdatePrg() {
    isUpdate = true;
    prgValue = 0.0f;
    shown_ = 0.0f;
    progress_ = 0.0;
}

void LoadingController::Update() {
    if (!isUpdate) return;
    if (prgValue != shown_) progress_ = prgValue;
    progress_ += static_cast<double>(GetWorld().GetClock().DeltaTime()) * speed;
    prgValue = static_cast<float>(progress_);
    // Only the shown value is held back: progress_ keeps growing, so after a long wait the bar
    // fills at once when loaded reaches 1.
    if (loaded < 1.0f) prgValue = std::min(prgValue, kWaitingShare);
    shown_ = prgValue;
    events::UpdateLoadingPrg.Broadcast(prgValue);
    if (prgValue < 1.0f) {
        // Nothing changes on screen before the bar's next step: a sleeping loop wakes for it.
        const float next = (std::floor(prgValue * kBarSteps) + 1.0f) / kBarSteps;
        if (speed > 0.0f && prgValue < kWaitingShare)
            GetWorld().WakeIn((std::min(next, kWaitingShare) - prgValue) / speed);
        return;
    }
    isUpdate = false;
    GameHost::Instance()->EnterGameLevel();
    if (UIManager* ui = UIManager::Instance()) ui->ClosePanel(LoadingPanel::PanelName);
    Destroy();
}

}  // namespace cubefill
