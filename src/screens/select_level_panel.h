#pragma once

#include "engine/scene/object.h"
#include "screens/node_clone.h"
#include "ui/base_panel.h"

namespace engine {
class Button;
}

namespace cubefill {

// The level list: one numbered button per catalogue level; a choice loads that level and closes the
// list. Rebuilt every time the panel is shown.
class SelectLevelPanel : public BasePanel {
  public:
    // The panel manager reads the settings as soon as the template is instantiated, before the
    // component wakes (panel templates are stored inactive), so they are set from the start.
    SelectLevelPanel();

    static constexpr const char* PanelName = "Assets_puzzle/UGUI/Prefabs/SelectLevelPanel";

    engine::Ref<engine::Button> mCloseBtn;
    // One level button (a label and a button), kept inactive as the template of the others.
    engine::Ref<engine::Node> mButtonPrefab;
    // The grid the buttons go into.
    engine::Ref<engine::Node> mContent;

    void OnEnter() override;
    void InitButtonGroup();
    void OnClickClose();
    void OnChooseLevel(int id);

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

  private:
    void LayOutButton(engine::Node* button, int index) const;

    NodeCloner buttonCloner_;
    int closeHook_ = 0;
};

}  // namespace cubefill
