#include "screens/loading_controller.h"

void LoadingController::OpenUpdatePrg() {
    isUpdate = true;
    prgValue = 0.0f;
}

void LoadingController::Update() {}
