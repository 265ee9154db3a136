#pragma once

#include <string>

#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "ui/event_trigger_listener.h"
#include "ui/panel_info.h"

namespace cubefill {

class UIManager;

// What the panel manager needs of a panel component.
class IBasePanel {
  public:
    virtual ~IBasePanel() = default;
    virtual const PanelInfo& CurrentPanelInfo() const = 0;
    virtual void OnEnter() = 0;
    virtual void OnExit() = 0;
    virtual void OnPause() = 0;
    virtual void OnResume() = 0;
};

// Base of every screen. Derived panels set their PanelInfo when their component is created and call the
// base version first when they override a lifecycle step.
class BasePanel : public engine::Component, public IBasePanel {
  public:
    using VoidDelegate = EventTriggerListener::VoidDelegate;

    const PanelInfo& CurrentPanelInfo() const override { return panelInfo; }
    PanelInfo& MutablePanelInfo() { return panelInfo; }

    // Shows the node (a pop-up with its mask).
    void OnEnter() override;
    // Hides the node (a pop-up takes its mask down).
    void OnExit() override;
    void OnResume() override;
    // A paused panel stays visible under the one pushed over it.
    void OnPause() override;

    // Sets the click callback of the descendant named btnName (or of btn), replacing any earlier one.
    void RigisterBtnOnClick(const std::string& btnName, VoidDelegate del);
    void RigisterBtnOnClick(engine::Node* btn, VoidDelegate del);

    void OpenPanel(const std::string& name);
    // Closes the panel shown under this class's own name (panels shown by asset key close through
    // UIManager::ClosePanel instead).
    void ClosePanel();

    // The localised text for id, or "" when there is none (or no localisation manager).
    std::string GetLocalizationText(const std::string& id) const;

  protected:
    PanelInfo panelInfo;
    UIManager* mUIManager = nullptr;
};

}  // namespace cubefill
