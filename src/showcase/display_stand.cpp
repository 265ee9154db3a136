#include "showcase/display_stand.h"

void DisplayStand::UpdateBooth(const std::vector<std::string>& names, int index, bool bCreate) {
    (void)names;
    (void)index;
    (void)bCreate;
}

void DisplayStand::TureThePage(bool isLeft) {
    (void)isLeft;
}

void DisplayStand::SetZsMaterial(const std::string& mapname) {
    (void)mapname;
}

void DisplayStand::ShowAnim(engine::Node* cameraTrans, engine::Node* lightTrans, engine::Node* zmszTrans) {
    (void)cameraTrans;
    (void)lightTrans;
    (void)zmszTrans;
}

void DisplayStand::ShowAnim_2() {}

Vector3 DisplayStand::GetPos(const std::string& name) {
    (void)name;
    return Vector3(0.0f);
}
