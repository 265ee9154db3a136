#pragma once

#include "core/event.h"
#include "engine/scene/object.h"
#include "ui/base_panel.h"

namespace engine {
class Image;
}

namespace cubefill {

// The start-up loading screen: its bar follows the loading controller's progress.
class LoadingPanel : public BasePanel {
  public:
    // The panel manager reads the settings as soon as the template is instantiated, before the
    // component wakes (panel templates are stored inactive), so they are set from the start.
    LoadingPanel();

    static constexpr const char* PanelName = "Assets_puzzle/UGUI/Prefabs/LoadingPanel";

    // A filled image: the bar.
    engine::Ref<engine::Image> img_Prg;

    void OnEnter() override { BasePanel::OnEnter(); }
    void UpdateLoadingPrg(float value);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    Subscription progress_;
};

}  // namespace cubefill
