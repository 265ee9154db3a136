/*
 * Stores four edge values and an end flag, updating them before it calls MovePos so that call sees
 * the new state.
 */
#include "input/camera_adaptation.h"

void CameraAdaptation::Adaptive() {}
void CameraAdaptation::SetValue() {}
void CameraAdaptation::SetValue(float l, float r, float t, float b) {
    left = l;
    right = r;
    top = t;
    bottom = b;
    isToEnd = false;
    MovePos();
}
void CameraAdaptation::MovePos() {}
void CameraAdaptation::Reset() {
    isToEnd = true;
    MovePos();
}
void CameraAdaptation::Start() {}
void CameraAdaptation::Update() {}
