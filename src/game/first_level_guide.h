#pragma once

#include "core/common_tools.h"
#include "engine/scene/object.h"

namespace cubefill {

class BlockItem;
class MapManager;

// The guide hand of level 1: it runs from the guided block in the tray to that block's own home cells
// on screen. It shows once the wave has grown into the tray (the camera has settled by then), and again
// each time the block is back in its tray place after a drop that did not place it, until the level's
// first block is placed. The board panel draws the hand ("ShowGuide_1"); a pick-up closes it.
class FirstLevelGuide {
  public:
    void Start(MapManager* board, BlockItem* guided);
    void Stop();
    // Every frame: shows the hand when the block is at rest in the tray and the hand is not shown.
    void Update();
    bool Active() const { return active_; }

  private:
    bool AtRest(const BlockItem& item) const;
    void Show(BlockItem& item);

    bool active_ = false;
    bool shown_ = false;
    MapManager* board_ = nullptr;
    engine::Ref<BlockItem> item_;
    int uses_ = 0;  // the item's Uses() at Start: a pooled item given to another block is not ours
    size_t waveSize_ = 0;
    Vector3 rest_{0.0f};  // the block's place in the tray (local)
};

}  // namespace cubefill
