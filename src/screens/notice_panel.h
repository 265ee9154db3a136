#pragma once

#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "ui/base_panel.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace cubefill {

// Shown with the HUD for the whole game: a hidden box with the product name and version, opened by
// 15 taps on its call button within 3 s.
class NoticePanel : public BasePanel {
  public:
    // The panel manager reads the settings as soon as the template is instantiated, before the
    // component wakes (panel templates are stored inactive), so they are set from the start.
    NoticePanel();

    static constexpr const char* PanelName = "Assets_puzzle/UGUI/Prefabs/NoticePanel";
    static constexpr int kTapsToOpen = 15;
    static constexpr float kTapWindowSeconds = 3.0f;

    engine::Ref<engine::Node> noticeObj;
    engine::Ref<engine::Button> m_CallBtn, m_OkBtn;
    engine::Ref<engine::Text> m_VersionTxt, m_NameTxt;
    int clickCallBtnCnt = 0;

    void OnClickOKBtn();
    void OnClickCallBtn();

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    engine::Routine ResetCountAfterWindow();

    int okHook_ = 0;
    int callHook_ = 0;
};

}  // namespace cubefill
