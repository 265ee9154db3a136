#include "board/block_item.h"

#include <algorithm>
#include <cmath>

#include "ads/sdk_facade.h"
#include "audio/audio_manager.h"
#include "board/board_keys.h"
#include "board/fair_placement.h"
#include "board/map_manager.h"
#include "board/tray_layout.h"
#include "core/game_events.h"
#include "engine/physics/box_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/tween/tweens.h"
#include "flow/game_host.h"
#include "flow/level_flow.h"
#include "resources/object_manager.h"
#include "save/player_data.h"

namespace cubefill {

namespace {

bool Contains(const std::vector<Point>& cells, const Point& p) {
    return std::find(cells.begin(), cells.end(), p) != cells.end();
}

// A cube's children are its wrong-cell mark, while it shows one, and the colour-blind aid's symbol
// (part of the cube's template, never released on its own).
bool IsMark(const engine::Node* child) {
    return child && child->Name() != ColourSymbolDress::kChild;
}

bool HasMark(const engine::Node* cube) {
    for (size_t i = 0; i < cube->ChildCount(); ++i)
        if (IsMark(cube->GetChild(i))) return true;
    return false;
}

void ReleaseMarks(engine::Node* cube) {
    for (size_t i = cube->ChildCount(); i-- > 0;)
        if (engine::Node* child = cube->GetChild(i); IsMark(child))
            ObjectManager::Instance()->ReleaseResource(child, -1, false, true);
}

}  // namespace

void BlockItem::Init(MapManager* mapManager, bool bFixed) {
    ++uses_;
    engine::Node* node = GetNode();
    node->SetTag("Group");
    mMapManager = mapManager;
    OriginOffset = node->ChildCount() > 0 ? node->GetChild(0)->LocalPosition() : Vector3(0.0f);
    mIsFixed = bFixed;
    targetPos = node->Position();

    float minX = 0.0f, minZ = 0.0f, maxZ = 0.0f;
    std::vector<Vector3> cubes;
    for (size_t i = 0; i < node->ChildCount(); ++i) {
        const Vector3& p = node->GetChild(i)->LocalPosition();
        cubes.push_back(p);
        minX = std::min(minX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    // The tray's own measure, which the content tools use to check that a wave fits the screen.
    MeasureItem(cubes, &length, &left);
    const float w = length - 1.0f;
    bottom = minZ;

    if (!mBoxCollider) mBoxCollider = CommonTools::AddOrGetComponent<engine::BoxCollider>(node);
    mBoxCollider->isTrigger = true;
    mBoxCollider->center = {minX + w * 0.5f, 0.5f, minZ + (maxZ - minZ) * 0.5f};
    mBoxCollider->size = {w + 2.0f, 1.0f, (maxZ - minZ) + 2.0f};

    isClick = true;
    CurrentPoint = {-100, -100};
}

// Truncation goes toward zero, so positions less than one unit before the corner share its cell.
// With start.x 0 and startX 2, p.x 3.7 gives 3, then cell 1.
std::pair<int, int> BlockItem::CellOf(const Vector3& p) const {
    const Vector3& start = mMapManager->StartPos;
    const auto [startX, startY] = mMapManager->StartOffset;
    const int gx = static_cast<int>(std::trunc(p.x - start.x));
    const int gy = static_cast<int>(std::trunc(p.z - start.z));
    return {gx - startX, gy - startY};
}

void BlockItem::Update() {
    if (IsVerify) Item();
}

void BlockItem::Item() {
    if (!mMapManager) return;
    engine::Node* node = GetNode();
    if (node->ChildCount() == 0) return;
    const std::pair<int, int> c0 = CellOf(node->GetChild(0)->Position());
    if (c0 == CurrentPoint) return;
    CurrentPoint = c0;
    IsTrue = !ThisBlock.value.empty() && ThisBlock.value.front() == Point(c0.first, c0.second);

    cnt1 = 0;
    cnt2 = 0;
    isInsert = true;
    for (size_t i = 0; i < node->ChildCount(); ++i) {
        engine::Node* cube = node->GetChild(i);
        const auto [x, y] = CellOf(cube->Position());
        const Point cell(x, y);
        if (!Contains(mMapManager->quyuLst, cell)) {
            ReleaseMarks(cube);
            cnt1 += 1;
            continue;
        }
        isInsert = false;
        if (Contains(mMapManager->fangzhiLst, cell)) {
            if (!HasMark(cube))
                if (engine::Node* mark =
                        ObjectManager::Instance()->InstantiateObject(board_keys::kWrongMark)) {
                    mark->SetParent(cube, false);
                    mark->SetLocalPosition({0.0f, 0.0f, 0.0f});
                    mark->SetLocalScale({1.0f, 1.0f, 1.0f});
                }
            cnt2 += 1;
        } else {
            ReleaseMarks(cube);
        }
    }
}

void BlockItem::PlaceCube(float timer) {
    engine::Node* node = GetNode();
    StopTweens();
    mIsFixed = true;
    isClick = false;  // settling blocks are not picked up again; the completion gives it back
    node->SetPosition(targetPos + Vector3(0.0f, 0.1f, 0.0f));
    // Local over world scale cancels the parents' share, leaving world size 1: under a parent
    // scaled 0.5, local 1 and lossy 0.5 give 2.
    const float s = node->LocalScale().x / node->LossyScale().x;
    node->SetLocalScale({s, s, s});
    node->SetActive(true);

    LevelFlow* flow = LevelFlow::Instance();
    flow->SetBlockCount(flow->BlockCount() - 1);

    engine::SequenceHandle sequence = engine::Tweens::Sequence();
    for (size_t i = node->ChildCount(); i-- > 0;) {
        engine::Node* cube = node->GetChild(i);
        // With timer 0.5 each cube swells to 1.2 by 0.25 s and is back at 1 by 0.5 s, just as the
        // block reaches y 0.
        sequence.Insert(0.0f, engine::Tweens::Scale(cube, 1.2f, timer * 0.5f));
        sequence.Insert(timer * 0.5f, engine::Tweens::Scale(cube, 1.0f, timer * 0.5f));
    }
    sequence.Insert(0.0f, engine::Tweens::MoveY(node, 0.0f, timer));

    PlayerData& player = GameHost::Instance()->GetPlayerData();
    if (!player.IsAttributionOnceStart) {
        SDKFacade::Instance()->SendAttributionEvent("First_Start");
        player.IsAttributionOnceStart = true;
        GameHost::Instance()->SaveData();
    }

    sequence.OnComplete([this] { FinishPlacement(); });
    animation_ = sequence;
    AudioManager::Instance()->PlayUIAudio(board_keys::kRightSound);
}

void BlockItem::FinishPlacement() {
    animation_ = {};
    engine::Node* node = GetNode();
    const size_t n = node->ChildCount();
    // Rounded cubes give way to square ones: the placed block becomes part of the picture.
    for (size_t i = 0; i < n; ++i) {
        engine::Node* rounded = node->GetChild(i);
        auto* renderer = rounded->GetComponent<engine::MeshRenderer>();
        engine::Node* square = renderer
                                   ? mMapManager->GetNode(board_keys::kCube, renderer->GetSharedMaterial(0))
                                   : mMapManager->GetNode(board_keys::kCube, std::string());
        if (!square) continue;
        square->SetParent(node, false);
        square->SetLocalPosition(rounded->LocalPosition());
        ColourSymbolDress::Copy(rounded, square);
    }
    for (size_t i = n; i-- > 0;) mMapManager->PushNode(node->GetChild(i));
    mMapManager->PlaceBlockItem(this);
    isClick = true;
}

void BlockItem::Reset(const Vector3& position) {
    // A block already placed (or settling) cannot be dropped again: a second hint on it would count
    // its placement twice.
    if (mIsFixed || !mMapManager) return;
    engine::Node* node = GetNode();
    // An item emptied by a board cleared in the middle of a drag has nothing left to judge.
    if (node->ChildCount() == 0) return;
    CurrentPoint = {-100, -100};
    Item();

    if (IsTrue) {
        PlaceCube(0.5f);
        return;
    }
    StopTweens();
    if (cnt1 + cnt2 > 0) {
        ReturnQuietly(position);
        return;
    }
    // Free cells of the picture that are not its home: unless the player asked for the strict rule, any
    // cells of its own colours count when the blocks left can still fill the rest.
    if (!GameHost::Instance()->GetPlayerData().strictPlacement) {
        switch (FairPlacement::Judge(*mMapManager, this, Point(CurrentPoint.first, CurrentPoint.second))) {
            case FairPlacement::Verdict::Accepted:
                PlaceCube(0.5f);
                return;
            case FairPlacement::Verdict::Occupied:
                ReturnQuietly(position);
                return;
            case FairPlacement::Verdict::Refused:
            case FairPlacement::Verdict::Fallback:
                break;
        }
    }

    engine::SequenceHandle sequence = engine::Tweens::Sequence();
    sequence.Append(engine::Tweens::ShakeRotation(node, 0.5f, {0.0f, 25.0f, 0.0f}, 10, 90.0f, true));
    sequence.Append(engine::Tweens::Move(node, position, 0.1f));
    sequence.Insert(0.5f, engine::Tweens::Scale(node, 1.0f, 0.1f));
    sequence.OnComplete([this] {
        animation_ = {};
        isClick = true;
    });
    animation_ = sequence;

    AudioManager::Instance()->PlayUIAudio(board_keys::kWrongSound);
    PlayerData& player = GameHost::Instance()->GetPlayerData();
    SDKFacade::Instance()->StatisticsEvent("Level_Error", "Value",
                                           SDKFacade::LevelIDConvertToNum(player.levelId));
    player.ErrorCount += 1;
    GameHost::Instance()->SaveData();
    if (player.ErrorCount == 2) events::ShowGuide_2.Broadcast();
}

void BlockItem::FlyHome(const Vector3& position, float scale) {
    engine::Node* node = GetNode();
    StopTweens();  // a tray scale-in or a return still running would fight the flight
    hintFlight_ = true;
    isClick = false;
    const Vector3 from = node->Position();
    engine::Tweens::Scale(node, scale, 0.1f);
    engine::Tweens::Move(node, position, 0.5f).OnComplete([this, from] {
        hintFlight_ = false;
        IsTrue = true;
        Reset(from);  // placed; should it not be on its cells it goes back to where it took off
    });
}

void BlockItem::ReturnQuietly(const Vector3& position) {
    engine::Node* node = GetNode();
    engine::Tweens::Scale(node, 1.0f, 0.1f);
    engine::Tweens::Move(node, position, 0.1f).OnComplete([this] { isClick = true; });
    for (size_t i = 0; i < node->ChildCount(); ++i) ReleaseMarks(node->GetChild(i));
}

void BlockItem::StopTweens() {
    hintFlight_ = false;
    // The cubes are only animated inside the placement sequence, which goes with its handle; every other
    // tween (tray scale-in, pick-up, return, hint) is on the item's own node.
    animation_.Kill(false);
    animation_ = {};
    engine::Tweens::Kill(GetNode());
}

void BlockItem::OnDestroy() {
    ThisBlock.value.clear();
}

}  // namespace cubefill
