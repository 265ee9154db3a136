/*
 * Takes a panel through its lifecycle and gives derived panels short ways to the panel manager,
 * the click listeners and the localised texts. Entering and resuming activate the node and, for a
 * pop-up, set the mask on it; exiting reverses both, while pausing leaves the mask alone. The
 * managers are looked up at each call, and where one is absent its part is skipped.
 */
#include "ui/base_panel.h"

#include "engine/core/log.h"
#include "ui/lauguage_manager.h"
#include "ui/node_helper.h"
#include "ui/ui_manager.h"

namespace cubefill {

namespace {

PopupMaskMgr* MaskOf(const UIManager* manager) {
    return manager ? manager->GetPopupMaskMgr() : nullptr;
}

}  // namespace

void BasePanel::OnEnter() {
    GetNode()->SetActive(true);
    mUIManager = UIManager::Instance();
    if (panelInfo.type == PanelType::PopUp)
        if (PopupMaskMgr* mask = MaskOf(UIManager::Instance()))
            mask->SetMaskWnd(GetNode(), panelInfo.lucenyType);
}

void BasePanel::OnExit() {
    GetNode()->SetActive(false);
    if (panelInfo.type == PanelType::PopUp)
        if (PopupMaskMgr* mask = MaskOf(UIManager::Instance())) mask->CancleMaskWnd();
}

// Sets the mask again because a pop-up that was open above this one cancels the mask in its own
// OnExit.
void BasePanel::OnResume() {
    GetNode()->SetActive(true);
    if (panelInfo.type == PanelType::PopUp)
        if (PopupMaskMgr* mask = MaskOf(UIManager::Instance()))
            mask->SetMaskWnd(GetNode(), panelInfo.lucenyType);
}

void BasePanel::OnPause() {
    GetNode()->SetActive(true);
}

void BasePanel::RigisterBtnOnClick(const std::string& btnName, VoidDelegate del) {
    engine::Node* btn = NodeHelper::Find(GetNode(), btnName);
    if (!btn) {
        engine::Log::Warning(TypeName() + ": no button named " + btnName);
        return;
    }
    RigisterBtnOnClick(btn, std::move(del));
}

// Get attaches a listener when the node has none, and gives null for a null or destroyed node, in
// which case del is dropped. Only onClick is replaced.
void BasePanel::RigisterBtnOnClick(engine::Node* btn, VoidDelegate del) {
    if (EventTriggerListener* listener = EventTriggerListener::Get(btn)) listener->onClick = std::move(del);
}

void BasePanel::OpenPanel(const std::string& name) {
    if (UIManager* manager = UIManager::Instance()) manager->ShowPanel(name);
}

void BasePanel::ClosePanel() {
    const std::string name = TypeName();
    engine::Log::Info(name);
    if (UIManager* manager = UIManager::Instance()) manager->ClosePanel(name);
}

std::string BasePanel::GetLocalizationText(const std::string& id) const {
    LauguageManager* manager = LauguageManager::instance.Get();
    return manager ? manager->GetLocalizationText(id) : std::string();
}

}  // namespace cubefill
