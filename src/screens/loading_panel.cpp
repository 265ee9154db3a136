#include "screens/loading_panel.h"

#include <exception>

#include "core/event_center.h"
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
    EventCenter::AddListener("Event_UpdateLoadingPrg", CallBack(this, &LoadingPanel::UpdateLoadingPrg));
}

void LoadingPanel::OnDestroy() {
    try {
        EventCenter::RemoveListener("Event_UpdateLoadingPrg",
                                    CallBack(this, &LoadingPanel::UpdateLoadingPrg));
    } catch (const std::exception&) {
        // Nothing else listens and the table entry is gone already.
    }
}

void LoadingPanel::UpdateLoadingPrg(float value) {
    if (engine::Image* bar = img_Prg.Get()) bar->SetFillAmount(LoadingController::BarFill(value));
}

}  // namespace cubefill
