/*
 * Shows and closes panels by name. ShowPanel takes the panel from the cache or has LoadPanel make
 * it, then its mode picks the handler; ClosePanel picks the matching one from the same settings.
 * Shown Normal and HideOther panels sit in one list, ReverseChange panels on a stack, and the
 * handlers drive them through OnEnter, OnPause, OnResume and OnExit. Init must run before the
 * first load, since without the canvas it finds, LoadPanel returns null.
 */
#include "ui/ui_manager.h"

#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "resources/object_manager.h"
#include "ui/ui_res_manager.h"
#include "ui/ui_string_define.h"

namespace cubefill {

// The cast crosses from the panel interface to the component that implements it; a panel that is
// no component leaves component_ null, so Get gives null from the start.
UIManager::PanelRef::PanelRef(IBasePanel* panel)
    : component_(dynamic_cast<engine::Component*>(panel)), panel_(panel) {}

void UIManager::Init() {
    engine::Node* node = GetNode();
    traRoot = node->Find(UIStringDefine::canvasPath);
    engine::Node* canvas = traRoot.Get();
    if (!canvas) engine::Log::Error("UIManager: no child node " + UIStringDefine::canvasPath);
    traNormal = canvas ? canvas->Find("NormalNode") : nullptr;
    traFixed = canvas ? canvas->Find("FixedNode") : nullptr;
    traPopUp = canvas ? canvas->Find("PopupNode") : nullptr;
    uiCameraNode = node->Find("UICamera");
    if (!node->Parent()) node->SetKeptAcrossLoads(true);
    mPopupMaskMgr = std::make_unique<PopupMaskMgr>(canvas, uiCameraNode.Get());
}

IBasePanel* UIManager::CachedPanel(const std::string& panelName) const {
    auto it = cachePanels.find(panelName);
    return it == cachePanels.end() ? nullptr : it->second.Get();
}

UIManager::ShownList::const_iterator UIManager::FindShown(const std::string& panelName) const {
    for (auto it = showUIs.begin(); it != showUIs.end(); ++it)
        if (it->first == panelName) return it;
    return showUIs.end();
}

void UIManager::ShowPanel(const std::string& panelName) {
    if (panelName.empty()) return;
    IBasePanel* panel = CachedPanel(panelName);
    if (!panel) panel = LoadPanel(panelName);
    if (!panel) return;
    // ClearStack gives false when the stack was already empty; the line is logged and the panel is
    // shown either way.
    if (panel->CurrentPanelInfo().isClearStack && !ClearStack())
        engine::Log::Info("栈中数据没有成功清空请检查参数" + panelName);
    switch (panel->CurrentPanelInfo().mode) {
        case PanelShowMode::Normal:
            ShowNormal(panelName, panel);
            break;
        case PanelShowMode::ReverseChange:
            ShowReverseChange(panelName, panel);
            break;
        case PanelShowMode::HideOther:
            ShowHideOther(panelName, panel);
            break;
    }
}

void UIManager::ShowNormal(const std::string& panelName, IBasePanel* panel) {
    if (IsShown(panelName)) return;
    // Listed before OnEnter runs, so IsShown is already true there and a nested show of the same
    // name returns at once.
    showUIs.emplace_back(panelName, PanelRef(panel));
    panel->OnEnter();
}

void UIManager::ShowReverseChange(const std::string& panelName, IBasePanel* panel) {
    if (!staUIs.empty())
        if (IBasePanel* top = staUIs.back().Get()) top->OnPause();
    if (!CachedPanel(panelName)) {
        engine::Log::Info("basePanel==null,请确认窗口是否有BaseUI脚本，参数:" + panelName);
        return;
    }
    panel->OnEnter();
    staUIs.emplace_back(panel);
}

// The hidden panels keep their places in showUIs and staUIs, so CloseHideOther can find them
// again. With A and B shown and C under D on the stack, OnExit goes to A, B, D, C before the new
// panel enters.
void UIManager::ShowHideOther(const std::string& panelName, IBasePanel* panel) {
    if (IsShown(panelName)) return;
    // Copies: a lifecycle step may show or close panels itself.
    const ShownList shown = showUIs;
    for (const auto& [name, ref] : shown)
        if (IBasePanel* p = ref.Get()) p->OnExit();
    const std::vector<PanelRef> stacked = staUIs;
    for (auto it = stacked.rbegin(); it != stacked.rend(); ++it)
        if (IBasePanel* p = it->Get()) p->OnExit();
    showUIs.emplace_back(panelName, PanelRef(panel));
    panel->OnEnter();
}

bool UIManager::ClearStack() {
    if (staUIs.empty()) return false;
    staUIs.clear();
    return true;
}

void UIManager::ClosePanel(const std::string& panelName) {
    if (panelName.empty()) return;
    IBasePanel* panel = CachedPanel(panelName);
    if (!panel) return;
    switch (panel->CurrentPanelInfo().mode) {
        case PanelShowMode::Normal:
            CloseNormal(panelName);
            break;
        case PanelShowMode::ReverseChange:
            CloseReverseChange();
            break;
        case PanelShowMode::HideOther:
            CloseHideOther(panelName);
            break;
    }
}

void UIManager::CloseNormal(const std::string& panelName) {
    auto it = FindShown(panelName);
    if (it == showUIs.end()) return;
    // Copied out first, as erase invalidates the iterator; erasing before OnExit means a nested
    // close of the same name finds nothing and stops.
    PanelRef ref = it->second;
    showUIs.erase(it);
    if (IBasePanel* p = ref.Get()) p->OnExit();
}

void UIManager::CloseReverseChange() {
    // Closing with nothing on the stack has nothing to pop.
    if (staUIs.empty()) return;
    // Popped before OnExit, so stack calls made inside it see the panel below as the top.
    PanelRef top = staUIs.back();
    staUIs.pop_back();
    if (IBasePanel* p = top.Get()) p->OnExit();
    // The panel left alone at the bottom is not resumed: it was never paused by this pop.
    if (staUIs.size() >= 2)
        if (IBasePanel* p = staUIs.back().Get()) p->OnResume();
}

void UIManager::CloseHideOther(const std::string& panelName) {
    auto it = FindShown(panelName);
    if (it == showUIs.end()) return;
    PanelRef ref = it->second;
    showUIs.erase(it);
    if (IBasePanel* p = ref.Get()) p->OnExit();
    // Taken after the erase and OnExit, so the closed panel's old entry is not resumed and panels
    // closed during OnExit are left out.
    const ShownList shown = showUIs;
    for (const auto& [name, other] : shown)
        if (IBasePanel* p = other.Get()) p->OnResume();
    const std::vector<PanelRef> stacked = staUIs;
    for (auto s = stacked.rbegin(); s != stacked.rend(); ++s)
        if (IBasePanel* p = s->Get()) p->OnResume();
}

IBasePanel* UIManager::LoadPanel(const std::string& panelName) {
    engine::Node* canvas = traRoot.Get();
    engine::Node* node = UIResManager::Instance()->LoadAsset(panelName, false);
    if (!canvas || !node) {
        engine::Log::Info("traRoot!=null Or UIPrefabs!=null Please Check  参数" + panelName);
        engine::Log::Info("出现不可预估的错误 参数" + panelName);
        // The node may have loaded although the canvas is missing; it goes back to its pool
        // instead of staying loose.
        if (node) ObjectManager::Instance()->ReleaseResource(node);
        return nullptr;
    }
    auto* panel = node->GetComponent<IBasePanel>();
    if (!panel) {
        engine::Log::Info(
            "BasePanel is null,Please confirm whether the IBasePanel script is mounted on the Prefab. Para:" +
            panelName);
        // Back to its pool rather than left loose in the scene; the next show tries again.
        ObjectManager::Instance()->ReleaseResource(node);
        return nullptr;
    }
    engine::Node* layer = nullptr;
    switch (panel->CurrentPanelInfo().type) {
        case PanelType::PopUp:
            layer = traPopUp.Get();
            break;
        case PanelType::Fixed:
            layer = traFixed.Get();
            break;
        case PanelType::Normal:
            layer = traNormal.Get();
            break;
    }
    // A missing layer node falls back to the canvas itself.
    node->SetParent(layer ? layer : canvas, false);
    node->SetActive(false);
    // Assignment replaces an entry left by a destroyed panel, which CachedPanel reads as null and
    // so sends back here.
    cachePanels[panelName] = PanelRef(panel);
    return panel;
}

glm::vec2 UIManager::World2UI(const glm::vec3& worldPos) const {
    engine::Camera* main = engine::Camera::Main();
    engine::Node* canvas = traRoot.Get();
    if (!main || !canvas) return glm::vec2(0.0f);
    const glm::vec3 screen = main->WorldToScreenPoint(worldPos);
    auto* rect = canvas->GetComponent<engine::RectTransform>();
    if (!rect) return glm::vec2(0.0f);
    // The canvas is a screen-space overlay: its world space is screen pixels, so the UI camera does not
    // take part in the mapping.
    if (auto* layout = canvas->GetComponent<engine::Canvas>()) layout->UpdateLayout();
    // Brings the canvas rect up to date before the inverse mapping, which could otherwise use the
    // placement from an earlier layout.
    rect->SyncChain();
    return rect->WorldPointToLocal(glm::vec2(screen)).value_or(glm::vec2(0.0f));
}

}  // namespace cubefill
