/*
 * Counts taps on the call button and opens a hidden box once enough arrive before a timed reset;
 * the OK button hides it again. Start hooks both buttons and keeps the listener ids that OnDestroy
 * needs to unhook them.
 */
#include "screens/notice_panel.h"

#include "engine/platform/application.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace cubefill {

NoticePanel::NoticePanel() {
    panelInfo.type = PanelType::Fixed;
    panelInfo.mode = PanelShowMode::Normal;
    panelInfo.lucenyType = PanelLucenyType::Lucency;
}

void NoticePanel::Awake() {
    panelInfo.type = PanelType::Fixed;
    panelInfo.mode = PanelShowMode::Normal;
    panelInfo.lucenyType = PanelLucenyType::Lucency;
}

void NoticePanel::Start() {
    // The template may store the box active, so it is hidden before the buttons get their
    // listeners.
    if (engine::Node* box = noticeObj.Get(); box && box->ActiveSelf()) box->SetActive(false);
    if (engine::Button* ok = m_OkBtn.Get()) okHook_ = ok->onClick.AddListener([this] { OnClickOKBtn(); });
    if (engine::Button* call = m_CallBtn.Get())
        callHook_ = call->onClick.AddListener([this] { OnClickCallBtn(); });
}

void NoticePanel::OnDestroy() {
    if (engine::Button* ok = m_OkBtn.Get()) ok->onClick.RemoveListener(okHook_);
    if (engine::Button* call = m_CallBtn.Get()) call->onClick.RemoveListener(callHook_);
}

void NoticePanel::OnClickOKBtn() {
    if (engine::Node* box = noticeObj.Get()) box->SetActive(false);
}

engine::Routine NoticePanel::ResetCountAfterWindow() {
    co_await engine::WaitSeconds(kTapWindowSeconds);
    clickCallBtnCnt = 0;
}

void NoticePanel::OnClickCallBtn() {
    // The first tap starts the window, so the 3 s run from that tap and later taps do not extend
    // it.
    if (clickCallBtnCnt == 0) StartRoutine(ResetCountAfterWindow());
    ++clickCallBtnCnt;
    if (clickCallBtnCnt != kTapsToOpen) return;
    if (engine::Text* name = m_NameTxt.Get()) name->text = engine::Application::ProductName();
    if (engine::Text* version = m_VersionTxt.Get()) version->text = engine::Application::Version();
    if (engine::Node* box = noticeObj.Get()) box->SetActive(true);
    // Opening uses up the taps: the next opening needs 15 new ones.
    clickCallBtnCnt = 0;
}

}  // namespace cubefill
