#pragma once

#include "core/common_tools.h"
#include "core/component_singleton.h"

#include <vector>

namespace engine {
class Node;
}

namespace cubefill {

class BlockItem;

// Turns the primary pointer into block drags: a press on a tray block picks it up, the block follows
// the finger just above the board, a cell and a half beyond it, catching up within 50 ms, and snaps to
// whole cells over the picture; the release hands it to BlockItem::Reset, which places it or sends it
// back.
class TouchManager : public ComponentSingleton<TouchManager> {
  public:
    // The main camera's screen-to-world point of (x, y, depth) with depth = the camera's world height.
    static Vector3 ScreenPointToWorldPoint(const Vector3& screenPoint);
    // The first UI node under the screen position, or null.
    engine::Node* GetFirstPickNode(const Vector3& position);

    void OnApplicationFocus(bool hasFocus) override;

    // The snapping of a dragged block to whole cells: v to the nearest multiple of grid, halves to even.
    static float Snap(float v, float grid);
    // Whether picking a block shows its home cells: levels 1 to 3 in their first wave only.
    static bool GuideContourRule(int levelId, int wave, int blockCount);

    bool mIsDrag = false;
    BlockItem* mDragTransform = nullptr;
    Vector3 screenPoint{0.0f};
    Vector3 offset{0.0f};
    float gridSize = 1.0f;
    float dragDistance = 1.0f;
    float dragThreshold = 1.0f;
    Vector3 startPos{0.0f};
    Vector3 targetPos{0.0f};

  protected:
    void Awake() override;
    void Update() override;

  private:
    // Forgets a drag whose block the board took back (a level rebuilt under the finger).
    void DropStaleBlock();
    void Press();
    void Move();
    void OnClickEnter();
    void TouchMove();
    void OnClickExit();
    // The dragged block's dark frame: one pooled cube under each of its cubes, following them.
    void ShowOutline(BlockItem* block);
    void FollowOutline();
    void HideOutline();

    int dragUses_ = 0;            // the dragged item's Uses() at pick-up
    Vector3 followTarget_{0.0f};  // the target the follow speed was set for
    float followSpeed_ = 0.0f;
    std::vector<engine::Node*> outline_;
};

}  // namespace cubefill
