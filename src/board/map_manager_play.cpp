// The board during play: dealing waves into the tray, the fillers' opening, placement bookkeeping,
// the hint, the guide contour and the skip.
#include <algorithm>
#include <cmath>

#include "board/block_item.h"
#include "board/board_keys.h"
#include "board/drag_cube.h"
#include "board/map_manager.h"
#include "camera/camera_adaptation.h"
#include "core/timer_sys.h"
#include "engine/assets/asset.h"
#include "engine/camera/camera.h"
#include "engine/core/random.h"
#include "engine/render/builtin_meshes.h"
#include "engine/render/mesh_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/tween/tweens.h"
#include "flow/level_flow.h"
#include "resources/resource_manager.h"

namespace cubefill {

// ---------------------------------------------------------------------------------------------------
// waves

void MapManager::HideAllFallBlocks() {
    // Only the nodes are switched off; the items stay in fallBlocks, from which the waves are
    // dealt.
    for (BlockItem* item : fallBlocks) item->GetNode()->SetActive(false);
}

void MapManager::ReadWaveFallBlock(const std::vector<Block>& blocks) {
    LevelFlow* flow = LevelFlow::Instance();
    flow->SetBlockCount(flow->BlockCount() + static_cast<int>(blocks.size()));

    for (BlockItem* item : prePlaceBlockItems) {
        engine::Node* node = item->GetNode();
        const auto& cells = item->ThisBlock.value;
        for (size_t k = 0; k < cells.size() && k < node->ChildCount(); ++k)
            placeDict[cells[k]] = node->GetChild(k);
    }
    prePlaceBlockItems.clear();

    for (const Block& block : blocks) {
        if (block.value.empty()) continue;
        const Point& first = block.value.front();
        // By the block's first home: a block's home moves when another is placed on its cells.
        auto it = std::find_if(fallBlocks.begin(), fallBlocks.end(), [&](const BlockItem* item) {
            return !item->MapBlock.value.empty() && item->MapBlock.value.front() == first;
        });
        if (it == fallBlocks.end()) continue;
        CurrentBlockItems.push_back(*it);
        prePlaceBlockItems.push_back(*it);
        fallBlocks.erase(it);
    }
}

void MapManager::ReadWaveFallBlock(int count, bool /*f*/) {
    prePlaceBlockItems.clear();
    if (fallBlocks.empty()) return;

    // Draws one waiting block at random and deals it with those whose home lies nearest. The seed
    // is held as a pointer to the item, not as an index, so it stays valid while the sort moves
    // the entries about.
    const BlockItem* seed =
        fallBlocks[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(fallBlocks.size())))];
    const Vector3 home = seed->targetPos;
    std::sort(fallBlocks.begin(), fallBlocks.end(), [&](const BlockItem* a, const BlockItem* b) {
        // The seed first even when another block shares its home position.
        if (a == seed || b == seed) return a == seed && b != seed;
        return glm::distance(a->targetPos, home) < glm::distance(b->targetPos, home);
    });

    // A negative count becomes 0, and a count beyond the list is cut down: 5 asked for with 3
    // waiting deals 3.
    const size_t take = std::min(fallBlocks.size(), static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < take; ++i) {
        CurrentBlockItems.push_back(fallBlocks[i]);
        prePlaceBlockItems.push_back(fallBlocks[i]);
    }
    LevelFlow::Instance()->SetBlockCount(static_cast<int>(take));
    fallBlocks.erase(fallBlocks.begin(), fallBlocks.begin() + static_cast<std::ptrdiff_t>(take));
}

void MapManager::LoadWaveFallBlock(int /*index*/) {
    LevelFlow* flow = LevelFlow::Instance();
    // Nothing left in the current wave means the level is over: the placed cubes get their map
    // colours, then the flow is told.
    if (CurrentBlockItems.empty()) {
        BackPlaceCubeColor();
        flow->GameEnd();
        return;
    }
    if (flow->IsFirstStart())
        if (engine::Camera* camera = engine::Camera::Main())
            if (auto* fitting = camera->GetNode()->GetComponent<CameraAdaptation>()) fitting->SetValue();
    if (DragCube* tray = flow->Tray()) tray->ChangeChild(CurrentBlockItems, false);
}

// ---------------------------------------------------------------------------------------------------
// placement, fillers, hints

void MapManager::Filling() {
    const auto filled = [this](int x, int y) { return floorDict.count(Point(x, y)) > 0; };
    for (const auto& [cell, floor] : floorDict) {
        // The fillers cover exactly the cells in floorDict and wear BackMat, so the floor has to
        // be laid and the background chosen before this runs.
        engine::Node* filler = GetNode(board_keys::kCube, BackMat);
        if (!filler) continue;
        // A flat block of cubes like the blank wall: no sides between fillers (ClearMapNode gives them
        // back whole).
        if (auto* r = filler->GetComponent<engine::MeshRenderer>())
            r->SetMesh(
                engine::MeshLibrary::OpenCubeName(engine::SharedCubeSides(cell.X(), cell.Y(), filled)));
        filler->SetParent(fillParent, false);
        filler->SetPosition(CellPosition(cell, mapOrigin_.y));
        // The floor stays hidden below its filler until the delayed step switches it on again,
        // just before the fillers sink.
        floor->SetActive(false);
        FillerDict[cell] = filler;
    }
    const double delay = LevelFlow::Instance()->IsFirstStart() ? 0.5 : 0.0;
    const int generation = boardGeneration_;
    TimerSys::Instance()->AddTimeTask(
        [this, generation](int) {
            if (generation != boardGeneration_) return;  // the board was cleared in the meantime
            // Walks floorDict as it is when the delay ends, so plates that PlaceBlockItem has
            // recycled by then are not touched.
            for (const auto& [cell, floor] : floorDict) floor->SetActive(true);
            if (fillParent) engine::Tweens::MoveY(fillParent, -1.0f, 0.6f);
        },
        delay, TimerUnit::Second, 1);
}

// Recolours nothing: it appends the cells of all waiting blocks to quyuLst. The list is not
// emptied first, so a second call adds the cells again.
void MapManager::ChangePlaceCubeColor() {
    for (const BlockItem* item : fallBlocks)
        quyuLst.insert(quyuLst.end(), item->ThisBlock.value.begin(), item->ThisBlock.value.end());
}

void MapManager::PlaceBlockItem(BlockItem* item) {
    auto it = std::find(CurrentBlockItems.begin(), CurrentBlockItems.end(), item);
    const bool ofTheWave = it != CurrentBlockItems.end();
    if (ofTheWave) CurrentBlockItems.erase(it);
    item->GetNode()->SetParent(cubeParent, true);
    fixedBlocks.push_back(item);

    for (const Point& cell : item->ThisBlock.value) {
        auto floor = floorDict.find(cell);
        if (floor != floorDict.end()) {
            RecyleFloor(floor->second);
            floorDict.erase(floor);
        }
        fangzhiLst.push_back(cell);
    }
    PopSettled(item, ofTheWave);
    // Only the wave's own last block ends the wave: a block of an emptied wave cannot end it again.
    if (ofTheWave && CurrentBlockItems.empty()) {
        effects_.Burst(waveCubes_);
        waveCubes_.clear();
        LevelFlow::Instance()->NextWave();
    }
}

void MapManager::PopSettled(BlockItem* item, bool ofTheWave) {
    popScratch_.clear();
    engine::Node* node = item->GetNode();
    for (size_t i = 0; i < node->ChildCount(); ++i) {
        engine::Node* cube = node->GetChild(i);
        const auto* renderer = cube->GetComponent<engine::MeshRenderer>();
        const engine::Material* material = renderer ? renderer->GetSharedMaterial(0) : nullptr;
        const float half = 0.5f * cube->LossyScale().y;
        popScratch_.push_back(
            {cube->Position() + Vector3(0.0f, half, 0.0f), material ? material->Color() : glm::vec4(1.0f)});
    }
    effects_.Pop(popScratch_);
    if (ofTheWave) waveCubes_.insert(waveCubes_.end(), popScratch_.begin(), popScratch_.end());
}

void MapManager::BackPlaceCubeColor() {
    for (const auto& [cell, cube] : placeDict) {
        const std::string& name = CellMaterialName(cell);
        // Cells outside the picture or without a colour leave their cube as it is.
        if (name.empty()) continue;
        SetMaterial(cube, GetMaterial(name));
    }
}

void MapManager::SetTip() {
    // Blocks already on their way home (placed and settling, or flown by an earlier hint) are no hint.
    std::vector<BlockItem*> open;
    for (BlockItem* item : CurrentBlockItems)
        if (!item->IsFixed() && !item->InHintFlight()) open.push_back(item);
    if (open.empty()) return;  // between two waves the tray is empty: nothing to hint

    BlockItem* item = open[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(open.size())))];
    engine::Node* node = item->GetNode();
    if (node->ChildCount() == 0 || item->ThisBlock.value.empty()) return;
    const Vector3 p0 = node->GetChild(0)->LocalPosition();
    const Point& cell = item->ThisBlock.value.front();
    item->FlyHome(CellPosition(cell, mapOrigin_.y) - p0, node->LocalScale().x / node->LossyScale().x);
}

bool MapManager::HasHintableBlock() const {
    for (const BlockItem* item : CurrentBlockItems)
        if (!item->IsFixed() && !item->InHintFlight()) return true;
    return false;
}

void MapManager::ShowContour(BlockItem* blockItem) {
    if (!blockItem) return;
    auto* hint = ResourceManager::Instance()->LoadResource<engine::Material>(board_keys::kHintMaterial);
    // Each call adds its cubes to contourLst, so an earlier contour stays visible until
    // HideContour is called.
    for (const Point& cell : blockItem->ThisBlock.value) {
        engine::Node* cube = GetNode(board_keys::kCube, hint);
        if (!cube) continue;
        cube->SetParent(cubeParent, false);
        cube->SetPosition(CellPosition(cell, mapOrigin_.y - 0.1f));
        contourLst.push_back(cube);
    }
}

void MapManager::HideContour() {
    for (size_t i = contourLst.size(); i-- > 0;) PushNode(contourLst[i]);
    contourLst.clear();
}

void MapManager::PlaceAllBlock() {
    // A skip between two waves would finish the level without its last wave's end: nothing to skip.
    if (CurrentBlockItems.empty()) return;
    // The undealt blocks join the wave, so the wave (and with it the level) ends once, when the last
    // of all of them has settled, even while some of the wave's blocks were settling already.
    const std::vector<BlockItem*> undealt = std::move(fallBlocks);
    fallBlocks.clear();
    for (BlockItem* item : undealt) {
        CurrentBlockItems.push_back(item);
        item->PlaceCube(1.0f);
    }
    // Copy: placements remove themselves from the list when they complete, a frame later at the earliest.
    const std::vector<BlockItem*> wave = CurrentBlockItems;
    for (BlockItem* item : wave)
        if (!item->IsFixed()) item->PlaceCube(1.0f);
}

}  // namespace cubefill
