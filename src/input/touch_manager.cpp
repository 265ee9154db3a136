#include "input/touch_manager.h"

#include <cmath>

#include "board/block_item.h"
#include "board/map_manager.h"
#include "core/event_center.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_raycast.h"
#include "flow/game_host.h"
#include "flow/level_flow.h"
#include "save/player_data.h"

namespace cubefill {

namespace {

constexpr float kFreeSpeed = 100.0f;   // world units per second while no cube is over the picture
constexpr float kInsertSpeed = 50.0f;  // while one is

// Whether the player's level and wave show the guide contour of a picked block.
bool ShowsGuideContour(int levelId, int wave, int blockCount) {
    if (wave != 0) return false;
    return levelId == 1 || (levelId == 2 && blockCount > 1) || (levelId == 3 && blockCount == 3);
}

Vector3 MoveTowards(const Vector3& from, const Vector3& to, float maxStep) {
    const Vector3 delta = to - from;
    const float distance = glm::length(delta);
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
    if (mDragTransform && mDragTransform->Uses() != dragUses_) mDragTransform = nullptr;
}

void TouchManager::Update() {
    DropStaleBlock();
    engine::World& world = GetWorld();
    const engine::InputState& input = world.GetInput();
    if (input.PrimaryDown()) {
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
    if (!settingsButton) EventCenter::Broadcast("OnFoldSettingEvent");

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
    const Vector3 w = ScreenPointToWorldPoint({pointer.x, pointer.y, 0.0f});
    const float camY = camera->GetNode()->Position().y;
    targetPos = {w.x, 0.1f, w.z + 2.0f + (camY - 20.0f) * 0.2f - block->bottom};

    LevelFlow* flow = LevelFlow::Instance();
    const int levelId = GameHost::Instance()->GetPlayerData().levelId;
    if (flow && ShowsGuideContour(levelId, flow->WaveIndex(), flow->BlockCount()) && flow->Board())
        flow->Board()->ShowContour(block);

    block->isClick = false;
    EventCenter::Broadcast("CloseGuide");

    targetPos.x = std::floor(targetPos.x * 10.0f) / 10.0f;
    targetPos.z = std::floor(targetPos.z * 10.0f) / 10.0f;

    screenPoint = camera->WorldToScreenPoint(targetPos);
    offset = targetPos - camera->ScreenToWorldPoint({pointer.x, pointer.y, screenPoint.z});
    block->IsVerify = true;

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
    const Vector3 p = camera->ScreenToWorldPoint({pointer.x, pointer.y, screenPoint.z});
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
    const float speed = mDragTransform->isInsert ? kFreeSpeed : kInsertSpeed;
    const float step = speed * GetWorld().GetClock().DeltaTime();
    node->SetPosition(MoveTowards(node->Position(), targetPos, step));
}

void TouchManager::OnClickExit() {
    DropStaleBlock();
    BlockItem* block = mDragTransform;
    if (!block) return;
    block->IsVerify = false;
    block->Reset(startPos);
    mDragTransform = nullptr;
    LevelFlow* flow = LevelFlow::Instance();
    if (flow && flow->Board()) flow->Board()->HideContour();
    GameHost::Haptic(engine::HapticFeedback::LightImpact);
}

}  // namespace cubefill
