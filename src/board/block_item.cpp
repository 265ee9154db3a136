#include "board/block_item.h"

void BlockItem::Init(MapManager* mapManager, bool bFixed) {
    mMapManager = mapManager;
    mIsFixed = bFixed;
}
void BlockItem::PlaceCube(float) {}
void BlockItem::Reset(const Vector3&) {}
void BlockItem::Update() {
    if (IsVerify) Item();
}
void BlockItem::OnDestroy() {
    ThisBlock.value.clear();
}
void BlockItem::Item() {}
