/*
 * Puts a mask behind a pop-up and raises the UI camera while it is up. The constructor finds the
 * mask under the canvas, hides it and stores the camera's resting depth, which SetMaskWnd adds to
 * and CancleMaskWnd restores. Mask, canvas and camera are each tested before use, so a missing one
 * skips just its own step.
 */
#include "ui/popup_mask_mgr.h"

#include "engine/core/log.h"
#include "engine/ui/image.h"
#include "ui/node_helper.h"

namespace cubefill {

namespace {
constexpr float kRaisedDepth = 100.0f;
}

PopupMaskMgr::PopupMaskMgr(engine::Node* canvas, engine::Node* uiCamera) : mTopPanle(canvas) {
    mMaskPanle = NodeHelper::Find(canvas, "MaskPanel");
    if (engine::Node* mask = mMaskPanle.Get()) mask->SetActive(false);
    mUICamera = uiCamera && !uiCamera->IsDestroyed() ? uiCamera->GetComponent<engine::Camera>() : nullptr;
    if (engine::Camera* camera = mUICamera.Get())
        mOriginalUICameraDepth = camera->depth;
    else
        engine::Log::Info("PopupMaskMgr UICamera==null Please Check!");
}

void PopupMaskMgr::SetMaskWnd(engine::Node* activeUI, PanelLucenyType type) {
    engine::Node* top = mTopPanle.Get();
    engine::Node* mask = mMaskPanle.Get();
    if (top) top->SetAsLastSibling();

    glm::vec4 colour(1.0f);
    switch (type) {
        case PanelLucenyType::Lucency:
            if (mask) mask->SetActive(true);
            colour.a = 0.0f;
            break;
        case PanelLucenyType::Translucence:
            if (mask) mask->SetActive(true);
            colour.a = 0.2f;
            break;
        case PanelLucenyType::ImPenetrable:
            if (mask) mask->SetActive(true);
            colour.a = 0.8f;
            break;
        case PanelLucenyType::Pentrate:
            // No mask in this style, so one left over from an earlier pop-up is hidden.
            if (mask && mask->ActiveInHierarchy()) mask->SetActive(false);
            break;
    }
    if (mask)
        if (auto* image = mask->GetComponent<engine::Image>()) image->color = colour;

    if (top) top->SetAsLastSibling();
    if (activeUI && !activeUI->IsDestroyed()) activeUI->SetAsLastSibling();
    // Counted from the stored depth, not the current one, so repeated calls do not add up: a
    // resting depth of 1 gives 101 after one call or three.
    if (engine::Camera* camera = mUICamera.Get()) camera->depth = mOriginalUICameraDepth + kRaisedDepth;
}

void PopupMaskMgr::CancleMaskWnd() {
    if (engine::Node* top = mTopPanle.Get()) top->SetAsFirstSibling();
    if (engine::Node* mask = mMaskPanle.Get(); mask && mask->ActiveInHierarchy()) mask->SetActive(false);
    if (engine::Camera* camera = mUICamera.Get()) camera->depth = mOriginalUICameraDepth;
}

}  // namespace cubefill
