/*
 * Sets the wave's blocks in a row under the tray's node and grows them in from nothing.
 */
#include "board/drag_cube.h"

#include "board/block_item.h"
#include "board/tray_layout.h"
#include "engine/scene/node.h"
#include "engine/tween/tweens.h"

namespace cubefill {

void DragCube::ChangeChild(const std::vector<BlockItem*>& blockItems, bool bAnim) {
    // Animated calls keep the tray as it is: its blocks stay where they are.
    if (bAnim) return;
    std::vector<float> lengths, lefts;
    for (const BlockItem* item : blockItems) {
        lengths.push_back(item->length);
        lefts.push_back(item->left);
    }
    // Positions come back in the order of the blocks, so xs[i] belongs to blockItems[i].
    const std::vector<float> xs = TrayRowPositions(lengths, lefts);
    engine::Node* tray = GetNode();
    for (size_t i = 0; i < blockItems.size(); ++i) {
        engine::Node* node = blockItems[i]->GetNode();
        // Parented first, because the position and scale set next are relative to the tray.
        node->SetParent(tray, true);
        node->SetLocalPosition({xs[i], 0.0f, 0.0f});
        // The tween to full size over 0.5 s needs this zero as its start.
        node->SetLocalScale({0.0f, 0.0f, 0.0f});
        engine::Tweens::Scale(node, 1.0f, 0.5f);
        node->SetActive(true);
    }
    SetSize(TrayRowWidth(lengths));
}

void DragCube::SetSize(float /*length*/) {
    xMin = GetNode()->LocalPosition().x;
    xMax = xMin;
}

}  // namespace cubefill
