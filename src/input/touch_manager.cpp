#include "input/touch_manager.h"

#include <algorithm>
#include <cmath>

#include "board/block_item.h"
#include "board/board_keys.h"
#include "board/map_manager.h"
#include "core/game_events.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/ray.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_raycast.h"
#include "flow/game_host.h"
#include "flow/level_flow.h"
#include "resources/resource_manager.h"
#include "save/player_data.h"

namespace cubefill {

namespace {

constexpr float kFreeSpeed = 100.0f;   // world units per second while no cube is over the picture
constexpr float kInsertSpeed = 50.0f;  // while one is; both at the camera height of a 9 x 9 level
constexpr float kReferenceHeight = 20.0f;
// The dragged block's nearest cubes sit this many cells beyond the finger's point on the board: clear
// of the fingertip, and (cells being what the camera fits to the screen) about one and a half cells'
// height above the pointer on every board size and screen shape.
constexpr float kLiftCells = 1.5f;
// However far the finger jumps, the block catches up within this time.
constexpr float kFollowSeconds = 0.05f;
constexpr float kHoverHeight = 0.1f;
// A dark frame around every cube of the dragged block, so it shows over markers of its own colour.
constexpr const char* kOutlineMaterial = "Assets_puzzle/Models/Materials/Base/marker_ring";
constexpr float kOutlineScale = 1.14f;  // of a cube: the frame's width is 0.07 of a cell on each side

// Where the pointer's ray meets the plane the dragged block hovers in.
Vector3 PointerOnBoard(const engine::Camera& camera, const glm::vec2& pointer) {
    const engine::Ray ray = camera.ScreenPointToRay(pointer);
    if (ray.direction.y > -1e-4f) return TouchManager::ScreenPointToWorldPoint({pointer.x, pointer.y, 0.0f});
    const float t = (kHoverHeight - ray.origin.y) / ray.direction.y;
    return ray.origin + ray.direction * t;
}

// Whether the player's level and wave show the guide contour of a picked block.
bool ShowsGuideContour(int levelId, int wave, int blockCount) {
    // Only wave 0 qualifies. Level 2 stops showing the contour at the last block; level 3 shows it
    // only while the count is exactly 3.
    if (wave != 0) return false;
    return levelId == 1 || (levelId == 2 && blockCount > 1) || (levelId == 3 && blockCount == 3);
}

Vector3 MoveTowards(const Vector3& from, const Vector3& to, float maxStep) {
    const Vector3 delta = to - from;
    const float distance = glm::length(delta);
    // Within one step of the target it returns the target itself, so the block stops exactly there
    // and does not overshoot.
    if (distance <= maxStep || distance == 0.0f) return to;
    return from + delta / distance * maxStep;
}

}  // namespace

bool TouchManager::GuideContourRule(int levelId, int wave, int blockCount) {
    return ShowsGuideContour(levelId, wave, blockCount);
}

float TouchManager::Snap(float v, float grid) {
    // Halves go to the even neighbour (the current rounding mode is round-to-nearest-even).
    return std::nearbyint(v / grid) * grid;
}

Vector3 TouchManager::ScreenPointToWorldPoint(const Vector3& screenPoint) {
    engine::Camera* camera = engine::Camera::Main();
    if (!camera) return screenPoint;
    // The camera's height serves as the depth, which puts the point close to the y = 0 plane while
    // the camera looks almost straight down.
    const float depth = camera->GetNode()->Position().y;
    return camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, depth});
}

engine::Node* TouchManager::GetFirstPickNode(const Vector3& position) {
    return engine::FirstPickNode(GetWorld(), {position.x, position.y});
}

void TouchManager::Awake() {
    ComponentSingleton<TouchManager>::Awake();
    dragThreshold = dragDistance;
}

void TouchManager::OnApplicationFocus(bool /*hasFocus*/) {
    OnClickExit();
}

void TouchManager::DropStaleBlock() {
    if (mDragTransform && mDragTransform->Uses() != dragUses_) {
        mDragTransform = nullptr;
        HideOutline();
    }
}

void TouchManager::Update() {
    DropStaleBlock();
    engine::World& world = GetWorld();
    const engine::InputState& input = world.GetInput();
    if (input.PrimaryDown()) {
        // A press over the UI ends this frame's work here, so it cannot pick a block lying behind
        // the UI.
        if (engine::IsPointerOverUI(world)) return;
        Press();
    }
    if (input.PrimaryHeld()) TouchMove();
    if (input.PrimaryUp() && mIsDrag) {
        OnClickExit();
        mIsDrag = false;
    }
    Move();
}

void TouchManager::Press() {
    engine::World& world = GetWorld();
    const glm::vec2 pointer = engine::PrimaryPointerPosition(world);
    engine::Node* ui = GetFirstPickNode({pointer.x, pointer.y, 0.0f});
    const bool settingsButton =
        ui && (ui->Name() == "btn_Setting" || ui->Name() == "btn_Vibration" || ui->Name() == "btn_Sound");
    if (!settingsButton) events::OnFoldSettingEvent.Broadcast();

    engine::Camera* camera = engine::Camera::Main();
    if (!camera) return;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(camera->ScreenPointToRay(pointer), &hit)) return;
    engine::Node* node = hit.node;
    if (!node || !node->CompareTag("Group") || !node->Parent() || node->Parent()->Name() != "GroupParent")
        return;
    auto* block = node->GetComponent<BlockItem>();
    if (!block || !block->isClick) return;

    mDragTransform = block;
    dragUses_ = block->Uses();
    mIsDrag = true;
    OnClickEnter();
    GameHost::Haptic(engine::HapticFeedback::LightImpact);
}

void TouchManager::OnClickEnter() {
    engine::Camera* camera = engine::Camera::Main();
    BlockItem* block = mDragTransform;
    if (!camera || !block) return;
    engine::Node* node = block->GetNode();
    const glm::vec2 pointer = engine::PrimaryPointerPosition(GetWorld());
    // The tray's scale-in may still be running: left alone it would shrink the block in the hand again.
    block->StopTweens();

    startPos = node->Position();
    const Vector3 w = PointerOnBoard(*camera, pointer);
    targetPos = {w.x, kHoverHeight, w.z + kLiftCells - block->bottom};

    LevelFlow* flow = LevelFlow::Instance();
    const int levelId = GameHost::Instance()->GetPlayerData().levelId;
    if (flow && ShowsGuideContour(levelId, flow->WaveIndex(), flow->BlockCount()) && flow->Board())
        flow->Board()->ShowContour(block);

    block->isClick = false;
    events::CloseGuide.Broadcast();

    targetPos.x = std::floor(targetPos.x * 10.0f) / 10.0f;
    targetPos.z = std::floor(targetPos.z * 10.0f) / 10.0f;

    screenPoint = camera->WorldToScreenPoint(targetPos);
    offset = targetPos - PointerOnBoard(*camera, pointer);
    block->IsVerify = true;
    ShowOutline(block);

    const float s = node->LocalScale().x / node->LossyScale().x;
    engine::Tweens::Scale(node, s, 0.1f);
}

void TouchManager::TouchMove() {
    if (!mIsDrag) return;
    if (!mDragTransform) {
        engine::Log::Error("不存在拖拽物体, 请检查问题!!!");
        return;
    }
    engine::Camera* camera = engine::Camera::Main();
    if (!camera) return;
    const glm::vec2 pointer = engine::PrimaryPointerPosition(GetWorld());
    const Vector3 p = PointerOnBoard(*camera, pointer);
    const float c = p.x + offset.x;
    const float d = p.z + offset.z;
    if (mDragTransform->isInsert) {
        targetPos.x = c;
        targetPos.z = d;
        return;
    }
    // The target's depth takes part in the distance, so with the usual threshold of 1 this always passes.
    if (glm::distance(screenPoint, Vector3(pointer.x, pointer.y, 0.0f)) < dragThreshold) return;
    targetPos.x = Snap(c, gridSize);
    targetPos.z = Snap(d, gridSize);
}

void TouchManager::Move() {
    if (!mDragTransform) return;
    engine::Node* node = mDragTransform->GetNode();
    // The speeds are for a camera at the reference height; a higher camera shows more cells, so the
    // block covers more of them in the same time. And whatever the finger does, the block is never more
    // than kFollowSeconds behind: each new target sets a speed that reaches it in that time.
    const engine::Camera* camera = engine::Camera::Main();
    const float height = camera ? std::max(camera->GetNode()->Position().y, 1.0f) : kReferenceHeight;
    const float base = (mDragTransform->isInsert ? kFreeSpeed : kInsertSpeed) * height / kReferenceHeight;
    if (targetPos != followTarget_) {
        followTarget_ = targetPos;
        followSpeed_ = std::max(base, glm::distance(node->Position(), targetPos) / kFollowSeconds);
    }
    const float step = std::max(base, followSpeed_) * GetWorld().GetClock().DeltaTime();
    node->SetPosition(MoveTowards(node->Position(), targetPos, step));
    FollowOutline();
}

void TouchManager::OnClickExit() {
    DropStaleBlock();
    BlockItem* block = mDragTransform;
    if (!block) return;
    block->IsVerify = false;
    HideOutline();
    block->Reset(startPos);
    mDragTransform = nullptr;
    LevelFlow* flow = LevelFlow::Instance();
    if (flow && flow->Board()) flow->Board()->HideContour();
    GameHost::Haptic(engine::HapticFeedback::LightImpact);
}

void TouchManager::ShowOutline(BlockItem* block) {
    HideOutline();
    LevelFlow* flow = LevelFlow::Instance();
    MapManager* board = flow ? flow->Board() : nullptr;
    if (!board || !block) return;
    auto* material = ResourceManager::Instance()->LoadResource<engine::Material>(kOutlineMaterial);
    if (!material) return;
    engine::Node* node = block->GetNode();
    for (size_t i = 0; i < node->ChildCount(); ++i) {
        engine::Node* frame = board->GetNode(board_keys::kCube, material);
        if (!frame) continue;
        if (auto* renderer = frame->GetComponent<engine::MeshRenderer>()) renderer->castShadows = false;
        // Under the touch input's own node: clearing the board (a retry mid-drag) leaves it to us.
        frame->SetParent(GetNode(), false);
        outline_.push_back(frame);
    }
    FollowOutline();
}

void TouchManager::FollowOutline() {
    BlockItem* block = mDragTransform;
    if (!block || outline_.empty()) return;
    engine::Node* node = block->GetNode();
    // Just below each cube and a little wider: from above only its rim shows.
    for (size_t i = 0; i < outline_.size() && i < node->ChildCount(); ++i) {
        engine::Node* cube = node->GetChild(i);
        const float s = cube->LossyScale().x;
        outline_[i]->SetPosition(cube->Position() - Vector3(0.0f, 0.12f * s, 0.0f));
        outline_[i]->SetLocalScale({kOutlineScale * s, 0.9f * s, kOutlineScale * s});
    }
}

void TouchManager::HideOutline() {
    LevelFlow* flow = LevelFlow::Instance();
    MapManager* board = flow ? flow->Board() : nullptr;
    for (size_t i = outline_.size(); i-- > 0;) {
        engine::Node* frame = outline_[i];
        frame->SetLocalScale(Vector3(1.0f));
        if (auto* renderer = frame->GetComponent<engine::MeshRenderer>()) renderer->castShadows = true;
        if (board) board->PushNode(frame);
    }
    outline_.clear();
}

}  // namespace cubefill
