#pragma once

#include "engine/camera/camera.h"
#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "ui/panel_info.h"

namespace cubefill {

// The full-screen mask behind a pop-up panel: shown in the chosen style while a pop-up is up, and the
// UI camera raised above the others meanwhile.
class PopupMaskMgr {
  public:
    PopupMaskMgr(engine::Node* canvas, engine::Node* uiCamera);

    void SetMaskWnd(engine::Node* activeUI, PanelLucenyType type);
    void CancleMaskWnd();

    engine::Node* TopPanle() const { return mTopPanle.Get(); }
    engine::Node* MaskPanle() const { return mMaskPanle.Get(); }
    engine::Camera* UICamera() const { return mUICamera.Get(); }
    float OriginalUICameraDepth() const { return mOriginalUICameraDepth; }

  private:
    engine::Ref<engine::Node> mTopPanle;
    engine::Ref<engine::Node> mMaskPanle;
    engine::Ref<engine::Camera> mUICamera;
    float mOriginalUICameraDepth = 0.0f;
};

}  // namespace cubefill
