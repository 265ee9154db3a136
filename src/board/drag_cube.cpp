/*
 * Lays the given blocks in a row centred on the tray's origin, 1.25 apart, and grows them in from
 * nothing.
 */
#include "board/drag_cube.h"

#include "board/block_item.h"
#include "engine/scene/node.h"
#include "engine/tween/tweens.h"

namespace cubefill {

void DragCube::ChangeChild(const std::vector<BlockItem*>& blockItems, bool bAnim) {
    // Animated calls keep the tray as it is: its blocks stay where they are.
    if (bAnim) return;
    float total = 0.0f;
    for (const BlockItem* item : blockItems) total += item->length;
    if (!blockItems.empty()) total += 1.25f * static_cast<float>(blockItems.size() - 1);
    const float start = -total / 2.0f;
    // Half a unit leads from a block's edge to its first cube's centre. Lengths 2 and 3 give total
    // 6.25 and start -3.125, so the leftmost cubes sit at -2.625 and 0.625.
    float acc = 0.5f;
    engine::Node* tray = GetNode();
    for (BlockItem* item : blockItems) {
        engine::Node* node = item->GetNode();
        node->SetParent(tray, true);
        node->SetLocalPosition({start + acc - item->left, 0.0f, 0.0f});
        node->SetLocalScale({0.0f, 0.0f, 0.0f});
        engine::Tweens::Scale(node, 1.0f, 0.5f);
        acc += item->length + 1.25f;
        node->SetActive(true);
    }
    SetSize(total);
}

void DragCube::SetSize(float /*length*/) {
    xMin = GetNode()->LocalPosition().x;
    xMax = xMin;
}

}  // namespace cubefill
