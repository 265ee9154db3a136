#pragma once

#include <utility>

#include "core/common_tools.h"
#include "engine/scene/component.h"
#include "engine/tween/tween_handle.h"
#include "leveldata/block.h"

namespace engine {
class BoxCollider;
}

namespace cubefill {

class MapManager;

// One draggable block: a node "Block" tagged "Group" whose children are its cubes, one per cell of
// ThisBlock in order, with a trigger box a little larger than the cubes. While dragged it checks every
// frame which cells its cubes lie over; on release it is placed, sent back, or counted as a wrong drop.
class BlockItem : public engine::Component {
  public:
    void Init(MapManager* mapManager, bool bFixed);
    bool IsFixed() const { return mIsFixed; }
    void SetIsFixed(bool fixed) { mIsFixed = fixed; }
    void PlaceCube(float timer);
    void Reset(const Vector3& position);
    // The hint: grows the block to world scale `scale` and flies it to `position` in 0.5 s, where the
    // drop is judged as a release there; it cannot be picked up in flight.
    void FlyHome(const Vector3& position, float scale);
    bool InHintFlight() const { return hintFlight_; }
    // Stops the placement, return or hint animation without running its end (the board is cleared).
    void StopTweens();
    // Raised by every Init: a pooled item given out again for another block reads as another item.
    int Uses() const { return uses_; }

    // Placed (or settling), or shown finished from the start: not draggable.
    bool mIsFixed = false;
    // The block's home cells; its cubes are built on them in this order.
    Block ThisBlock;
    // The block as the map cut it. ThisBlock is its home, which moves when a block is placed on other
    // matching cells (fair placement); listed waves still name the block by this first home.
    Block MapBlock;
    // The local position of its first cube.
    Vector3 OriginOffset{0.0f};
    // Being dragged: the cells under its cubes are judged every frame.
    bool IsVerify = false;
    MapManager* mMapManager = nullptr;
    // At the last judgement its first cube was over its home's first cell: a release places it.
    bool IsTrue = false;
    // Its width in cells and its left and bottom edges in its own space, as the tray lays it out.
    float length = 0.0f;
    float left = 0.0f;
    float bottom = 0.0f;
    // Can be picked up: false while it settles, flies home or goes back to the tray.
    bool isClick = true;
    // The pick-up box, a little larger than the cubes.
    engine::BoxCollider* mBoxCollider = nullptr;
    // At the last judgement no cube was over a cell of the fillable region.
    bool isInsert = true;
    // The map cell under its first cube at the last judgement; (-100, -100) before the first.
    std::pair<int, int> CurrentPoint{-100, -100};
    // The world position of its home: where the node stands once placed.
    Vector3 targetPos{0.0f};
    // At the last judgement: cubes over no cell of the fillable region; cubes over a cell already placed
    // on (each shows the wrong mark). A release with either above 0 goes back quietly.
    int cnt1 = 0;
    int cnt2 = 0;

  protected:
    void Update() override;
    void OnDestroy() override;

  private:
    void Item();
    // The map cell under a world position, through the board's corner and offsets.
    std::pair<int, int> CellOf(const Vector3& p) const;
    void FinishPlacement();
    // Back to where it was picked up, without sound or counter.
    void ReturnQuietly(const Vector3& position);

    engine::SequenceHandle animation_;
    int uses_ = 0;
    bool hintFlight_ = false;
};

}  // namespace cubefill
