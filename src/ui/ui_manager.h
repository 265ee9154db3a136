#pragma once

#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/component_singleton.h"
#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "ui/base_panel.h"
#include "ui/popup_mask_mgr.h"

namespace cubefill {

// Loads panels by the asset keys of their templates, puts each under its layer node, caches them for
// the run and shows or closes them by their PanelInfo: Normal panels on their own, ReverseChange panels
// on a stack (the top one active, the ones below paused), HideOther panels hiding everything else until
// they close.
//
// Its node must hold the direct child "UICanvas" (a canvas, with the layer children "NormalNode",
// "FixedNode" and "PopupNode" and, at any depth, the mask image "MaskPanel") and the direct child
// "UICamera" with the UI camera. Init finds them; nothing happens when the component is created.
class UIManager : public ComponentSingleton<UIManager> {
  public:
    // A panel as the manager holds it; reads as null once its component is gone.
    class PanelRef {
      public:
        PanelRef() = default;
        explicit PanelRef(IBasePanel* panel);
        IBasePanel* Get() const { return component_.Get() ? panel_ : nullptr; }

      private:
        engine::Ref<engine::Component> component_;
        IBasePanel* panel_ = nullptr;
    };

    void Init();

    void ShowPanel(const std::string& panelName);
    void ClosePanel(const std::string& panelName);

    // The canvas-local point (canvas units from its centre, y up) over which the main camera shows
    // worldPos; zero when there is no main camera or canvas, or the point cannot be mapped.
    glm::vec2 World2UI(const glm::vec3& worldPos) const;

    int ShowCacheUIsCount() const { return static_cast<int>(cachePanels.size()); }
    int ShowShowUIsCount() const { return static_cast<int>(showUIs.size()); }
    int ShowStaUIsCount() const { return static_cast<int>(staUIs.size()); }

    PopupMaskMgr* GetPopupMaskMgr() const { return mPopupMaskMgr.get(); }
    engine::Node* TraRoot() const { return traRoot.Get(); }
    engine::Node* TraNormal() const { return traNormal.Get(); }
    engine::Node* TraFixed() const { return traFixed.Get(); }
    engine::Node* TraPopUp() const { return traPopUp.Get(); }
    // The cached panel of that name, or null.
    IBasePanel* CachedPanel(const std::string& panelName) const;
    bool IsShown(const std::string& panelName) const { return FindShown(panelName) != showUIs.end(); }

  private:
    using ShownList = std::vector<std::pair<std::string, PanelRef>>;

    IBasePanel* LoadPanel(const std::string& panelName);
    bool ClearStack();
    ShownList::const_iterator FindShown(const std::string& panelName) const;
    void ShowNormal(const std::string& panelName, IBasePanel* panel);
    void ShowReverseChange(const std::string& panelName, IBasePanel* panel);
    void ShowHideOther(const std::string& panelName, IBasePanel* panel);
    void CloseNormal(const std::string& panelName);
    void CloseReverseChange();
    void CloseHideOther(const std::string& panelName);

    std::map<std::string, PanelRef> cachePanels;
    // In the order shown, as the lifecycle calls that walk them go.
    ShownList showUIs;
    // The back is the top.
    std::vector<PanelRef> staUIs;
    engine::Ref<engine::Node> traRoot;
    engine::Ref<engine::Node> traNormal;
    engine::Ref<engine::Node> traFixed;
    engine::Ref<engine::Node> traPopUp;
    engine::Ref<engine::Node> uiCameraNode;
    std::unique_ptr<PopupMaskMgr> mPopupMaskMgr;
};

}  // namespace cubefill
