/*
 * Shows the loading progress: it listens for the broadcast value from Awake until OnDestroy and
 * sets the bar image's fill from it, rounded by BarFill.
 */
#include "screens/loading_panel.h"

#include "core/game_events.h"
#include "engine/ui/image.h"
#include "screens/loading_controller.h"

namespace cubefill {

LoadingPanel::LoadingPanel() {
    panelInfo.type = PanelType::Fixed;
    panelInfo.mode = PanelShowMode::Normal;
    panelInfo.lucenyType = PanelLucenyType::Lucency;
}

void LoadingPanel::Awake() {
    panelInfo.type = PanelType::Fixed;
    panelInfo.mode = PanelShowMode::Normal;
    panelInfo.lucenyType = PanelLucenyType::Lucency;
    progress_ = events::UpdateLoadingPrg.Listen(this, &LoadingPanel::UpdateLoadingPrg);
}

void LoadingPanel::OnDestroy() {
    progress_.Reset();
}

void LoadingPanel::UpdateLoadingPrg(float value) {
    // With no image in the template the value is simply dropped.
    if (engine::Image* bar = img_Prg.Get()) bar->SetFillAmount(LoadingController::BarFill(value));
}

}  // namespace cubefill
