#include "input/touch_manager.h"

Vector3 TouchManager::ScreenPointToWorldPoint(const Vector3& p) {
    return p;
}
engine::Node* TouchManager::GetFirstPickNode(const Vector3&) {
    return nullptr;
}
void TouchManager::OnApplicationFocus(bool) {
    OnClickExit();
}
void TouchManager::Awake() {
    ComponentSingleton<TouchManager>::Awake();
    dragThreshold = dragDistance;
}
void TouchManager::Update() {}
void TouchManager::OnClickEnter() {}
void TouchManager::TouchMove() {}
void TouchManager::OnClickExit() {}
