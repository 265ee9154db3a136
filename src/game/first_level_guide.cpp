#include "game/first_level_guide.h"

#include <algorithm>

#include "board/block_item.h"
#include "board/map_manager.h"
#include "core/game_events.h"
#include "engine/scene/node.h"
#include "input/touch_manager.h"

namespace cubefill {

void FirstLevelGuide::Start(MapManager* board, BlockItem* guided) {
    Stop();
    if (!board || !guided || guided->GetNode()->ChildCount() == 0) return;
    board_ = board;
    item_ = guided;
    uses_ = guided->Uses();
    waveSize_ = board->CurrentBlockItems.size();
    rest_ = guided->GetNode()->LocalPosition();  // the tray has laid it out; it only grows in from here
    active_ = true;
}

void FirstLevelGuide::Stop() {
    active_ = false;
    shown_ = false;
    board_ = nullptr;
    item_.Reset();
}

bool FirstLevelGuide::AtRest(const BlockItem& item) const {
    const engine::Node* node = item.GetNode();
    if (!item.isClick || item.IsFixed() || !node->ActiveInHierarchy()) return false;
    if (!node->Parent() || node->Parent()->Name() != "GroupParent") return false;
    if (node->LocalScale().x < 0.999f) return false;                        // still growing into the tray
    if (glm::distance(node->LocalPosition(), rest_) > 1e-3f) return false;  // on its way back (or a hint)
    const TouchManager* touch = TouchManager::Instance();
    return !(touch && touch->mIsDrag);
}

void FirstLevelGuide::Show(BlockItem& item) {
    engine::Node* node = item.GetNode();
    Vector3 from{0.0f}, to{0.0f};
    const size_t n = node->ChildCount();
    for (size_t i = 0; i < n; ++i) from += node->GetChild(i)->Position();
    from /= static_cast<float>(n);
    for (const Point& p : item.ThisBlock.value) to += board_->CellPosition(p, 0.0f);
    to /= static_cast<float>(std::max<size_t>(item.ThisBlock.value.size(), 1));
    events::ShowGuide_1.Broadcast(from, to);
    shown_ = true;
}

void FirstLevelGuide::Update() {
    if (!active_) return;
    BlockItem* item = item_.Get();
    if (!item || item->Uses() != uses_ || !board_) {
        Stop();
        return;
    }
    // The first placement ends the guide: a block settling, or one gone from the wave.
    const auto& wave = board_->CurrentBlockItems;
    if (wave.size() != waveSize_ ||
        std::any_of(wave.begin(), wave.end(), [](const BlockItem* b) { return b->IsFixed(); })) {
        Stop();
        return;
    }
    const TouchManager* touch = TouchManager::Instance();
    if (shown_) {
        // Picked up: the pick-up closed the hand; it comes back once the block is back in the tray.
        if (!item->isClick || (touch && touch->mDragTransform == item)) shown_ = false;
        return;
    }
    if (AtRest(*item)) Show(*item);
}

}  // namespace cubefill
