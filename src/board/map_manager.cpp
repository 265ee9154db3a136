// Building and clearing the board: blank cubes, floor markers, block items, the background choice,
// material lookups and node recycling.
#include "board/map_manager.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "board/block_item.h"
#include "board/board_keys.h"
#include "board/colour_symbol_dress.h"
#include "board/marker_ring.h"
#include "core/common_tools.h"
#include "engine/assets/asset.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/builtin_meshes.h"
#include "engine/render/mesh_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/tween/tweens.h"
#include "flow/game_host.h"
#include "flow/level_flow.h"
#include "leveldata/level_model.h"
#include "resources/object_manager.h"
#include "resources/resource_manager.h"
#include "save/player_data.h"

namespace cubefill {

namespace {

// The candidates GetRamdomBgMat tries in turn. Its result array is sized from this list, so a name
// added here needs no other change there, but each name must exist as a material under
// board_keys::kBgFolder or it is passed over.
const char* const kBackgrounds[] = {"beijing_A", "beijing_B", "beijing_C", "beijing_D", "beijing_E",
                                    "beijing_F", "beijing_G", "beijing_H", "beijing_I"};

// Releases every child of a node to the pools, last to first (releasing takes it out of its parent). A
// cube's colour-blind symbol is part of the cube's own template and stays with it.
void ReleaseChildren(engine::Node* node) {
    if (!node) return;
    for (size_t i = node->ChildCount(); i-- > 0;)
        if (engine::Node* child = node->GetChild(i); child->Name() != ColourSymbolDress::kChild)
            ObjectManager::Instance()->ReleaseResource(child, -1, false, true);
}

// Blank cubes, fillers and floor plates form flat walls and floors whose shared sides are left out (see
// engine::CubeSide): at a common rim such a side would let single dark pixels through.
void SetMesh(engine::Node* node, const std::string& mesh) {
    // Quietly does nothing for a null node or one without a renderer, so callers can pass GetChild
    // and GetNode results straight in.
    if (auto* r = node ? node->GetComponent<engine::MeshRenderer>() : nullptr) r->SetMesh(mesh);
}

// Gives every child its whole cube back before it returns to the pool, which also serves fixed blocks.
void ReleaseOpenCubes(engine::Node* node) {
    if (!node) return;
    // Open cube 0 leaves no side out. The mesh must be restored while the cubes are still children
    // here, because after the release this code has no list of them.
    for (size_t i = 0; i < node->ChildCount(); ++i)
        SetMesh(node->GetChild(i), engine::MeshLibrary::OpenCubeName(0));
    ReleaseChildren(node);
}

}  // namespace

MapManager::MapManager() = default;
MapManager::~MapManager() = default;

// Must run before any board is built: the other methods work on these parents without creating
// them. It only forgets the earlier bookkeeping; giving nodes back to the pools is the work of
// ClearMapNode.
void MapManager::Init(engine::Node* blank, engine::Node* floor, engine::Node* cube, engine::Node* block,
                      engine::Node* group, engine::Node* fill) {
    blankParent = blank;
    floorParent = floor;
    cubeParent = cube;
    blockParent = block;
    groupParent = group;
    fillParent = fill;
    floorDict.clear();
    placeDict.clear();
    blockPool = {};
    fallBlocks.clear();
    fixedBlocks.clear();
    // Beside the board's own parents, never recycled with them.
    if (engine::Node* container = blank ? blank->Parent() : nullptr) effects_.Init(container);
}

// ---------------------------------------------------------------------------------------------------
// construction

void MapManager::CreateMap(const MapData& mapData) {
    // The order below matters. The old board goes first, since the clear also empties the lists
    // the new one is written into. The floor comes before the fillers, which are laid over the
    // cells in floorDict, and CreateBlankCube comes before Filling because it chooses the BackMat
    // the fillers wear.
    ClearMapNode();
    RememberMap(mapData);
    // CreateBaseMap appends to the lists it is given, so the reused ones must start empty.
    fallScratch_.clear();
    fixedScratch_.clear();
    CreateBaseMap(mapData, floorParent, fallScratch_, fixedScratch_);
    CreateBlocks(mapData, fallScratch_, blockParent, false);
    CreateBlocks(mapData, fixedScratch_, cubeParent, true);
    CreateBlankCube(mapData);
    Filling();
}

void MapManager::CreateBaseMap(const MapData& mapData, engine::Node* parent, std::vector<Block>& fall,
                               std::vector<Block>& fixed) {
    // A negative index wraps to a huge value in this cast, so the test below also looks at the
    // signed original.
    const size_t use = static_cast<size_t>(mapData.UseBlockIndex);
    if (mapData.UseBlockIndex < 0 || use >= mapData.AllblockData.size()) {
        engine::Log::Error("map has no block set " + std::to_string(mapData.UseBlockIndex) +
                           "; the board stays empty");
        return;
    }
    CreateBaseMap(mapData, mapData.AllblockData[use], parent, fall, fixed);
}

// Sorts a block set into blocks to be dealt and blocks shown finished, and lays a floor marker
// under each cell of the first kind. Blocks are only sorted here; CreateBlocks makes their nodes
// from the two lists.
void MapManager::CreateBaseMap(const MapData& mapData, const std::vector<Block>& blocks, engine::Node* parent,
                               std::vector<Block>& fall, std::vector<Block>& fixed) {
    // CellPosition and CellMaterialName read the remembered copy of the map, so it has to be
    // current before the first floor cell is made. The public build steps each do this for
    // themselves and can be called alone.
    RememberMap(mapData);
    const bool hasFall = std::any_of(blocks.begin(), blocks.end(), [](const Block& b) { return !b.IsFixed; });
    for (const Block& block : blocks) {
        // Fixed blocks stay fixed only if the set also has something to deal. In a set where every
        // block is fixed, all of them go to `fall` and get floor markers, so the level still has
        // blocks to play.
        if (block.IsFixed && hasFall) {
            fixed.push_back(block);
            continue;
        }
        for (const Point& p : block.value)
            CreateFloor(p, CellPosition(p, mapOrigin_.y), CellMaterialName(p), parent);
        fall.push_back(block);
    }
    // Which sides are shared depends on the neighbours, so the meshes are chosen in a second pass,
    // once floorDict holds the whole floor.
    const auto floor = [this](int x, int y) { return floorDict.count(Point(x, y)) > 0; };
    for (const auto& [cell, plate] : floorDict)
        SetMesh(plate,
                engine::MeshLibrary::OpenPlateName(engine::SharedCubeSides(cell.X(), cell.Y(), floor)));
}

// Copies the picture into the middle of the 21 x 21 table, then puts a blank cube on each board
// cell whose value is 0, both around the picture and in holes inside it.
void MapManager::CreateBlankCube(const MapData& mapData) {
    RememberMap(mapData);
    const int width = mapData.Width;
    const int height = mapData.Height;
    // Centres the map around board cell 10. A width of 5 gives startX 8 and columns 8 to 12; an
    // even width of 6 gives 7 and columns 7 to 12, one more on the low side.
    const int startX = 10 - width / 2;
    const int startY = 10 - height / 2;
    // Cells outside the new picture are not written below, so without this they would keep the
    // colours of the level before.
    for (auto& column : AllData) column.fill(0);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            // The table is stored column by column: with height 4, cell (2, 1) is entry 2 * 4 + 1
            // = 9. CellMaterialName uses the same formula and must change with it.
            const size_t at = static_cast<size_t>(x) * static_cast<size_t>(height) + static_cast<size_t>(y);
            const int gx = startX + x, gy = startY + y;
            // The map reader refuses maps that do not fit the board; this only guards the table.
            if (at < mapData.Table.size() && gx >= 0 && gx < BOARD && gy >= 0 && gy < BOARD)
                AllData[static_cast<size_t>(gx)][static_cast<size_t>(gy)] = mapData.Table[at];
        }
    StartOffset = {startX, startY};
    BackMat = GetRamdomBgMat(mapData);

    // Cells beyond the board count as not blank, so the sides on the outer rim are not taken for
    // shared ones.
    const auto blank = [this](int gx, int gy) {
        return gx >= 0 && gx < BOARD && gy >= 0 && gy < BOARD &&
               AllData[static_cast<size_t>(gx)][static_cast<size_t>(gy)] == 0;
    };
    for (int gx = 0; gx < BOARD; ++gx)
        for (int gy = 0; gy < BOARD; ++gy) {
            if (!blank(gx, gy)) continue;
            engine::Node* cube = GetNode(board_keys::kCube, BackMat);
            if (!cube) continue;
            SetMesh(cube, engine::MeshLibrary::OpenCubeName(engine::SharedCubeSides(gx, gy, blank)));
            cube->SetParent(blankParent, false);
            // Subtracting the start turns a board cell back into map coordinates, so board cell
            // (startX, startY) lands exactly on mapOrigin_ and the wall lines up with
            // CellPosition. Cells left of or below the picture get negative offsets.
            cube->SetLocalPosition({mapOrigin_.x + static_cast<float>(gx - startX), mapOrigin_.y,
                                    mapOrigin_.z + static_cast<float>(gy - startY)});
        }

    // The extra half cell is there because positions are cube centres while this is a corner. With
    // origin x 0 and startX 8 it is -8.5; a cube at world x 0 then gives 8.5, which truncates to
    // board column 8, the column of map cell 0.
    StartPos = {mapOrigin_.x - static_cast<float>(startX) - 0.5f, mapOrigin_.y,
                mapOrigin_.z - static_cast<float>(startY) - 0.5f};

    LevelFlow* flow = LevelFlow::Instance();
    if (flow && flow->Level()) flow->SetBgPosAndMat(flow->Level()->BGPosition(), BackMat);
}

void MapManager::CreateFloor(const Point& cell, const Vector3& position, const std::string& matName,
                             engine::Node* parent) {
    // The empty name leaves the plate with the material it came with; only the stud takes the
    // colour of the cell.
    engine::Node* plate = GetNode(board_keys::kFloorPlate, std::string());
    if (!plate) return;
    if (auto* r = plate->GetComponent<engine::MeshRenderer>()) r->castShadows = false;
    plate->SetParent(parent, false);
    plate->SetLocalPosition(position);
    if (engine::Node* stud = GetNode(board_keys::kFloorStud, matName)) {
        if (auto* r = stud->GetComponent<engine::MeshRenderer>()) r->castShadows = false;
        // RecyleFloor and ShowColourSymbols find the stud as child 0 of its plate, so nothing else
        // may be attached to the plate before it.
        stud->SetParent(plate, false);
        stud->SetLocalPosition({0.0f, 0.0f, 0.0f});
        FrameMarker(stud, plate);
        symbols_.Marker(stud, plate, matName, ColourAidOn());
    }
    floorDict[cell] = plate;
}

engine::Node* MapManager::GetNode(const std::string& name, const std::string& materialName) {
    engine::Node* node = ObjectManager::Instance()->InstantiateObject(name, false, true);
    // A pooled cube may still show the symbol of its last use. It starts without one, and the
    // caller dresses it again if the aid is on.
    ColourSymbolDress::Off(node);
    if (node && !materialName.empty()) SetMaterial(node, GetMaterial(materialName));
    return node;
}

// Takes a material already at hand, such as BackMat or the hint material. With a null material the
// node keeps the look it had.
engine::Node* MapManager::GetNode(const std::string& name, engine::Material* material) {
    engine::Node* node = ObjectManager::Instance()->InstantiateObject(name, false, true);
    ColourSymbolDress::Off(node);
    if (node) SetMaterial(node, material);
    return node;
}

void MapManager::SetMaterial(engine::Node* node, engine::Material* material) {
    if (!node || !material) return;
    auto* renderer = node->GetComponent<engine::MeshRenderer>();
    if (!renderer) return;
    // The renderer's own material, holding the asset's values: a pooled node reuses its copy, so
    // rebuilding a board makes no new materials.
    engine::Material* own = renderer->GetMaterial(0);
    // The comparison avoids copying a material onto itself when the renderer holds the asset
    // directly.
    if (own != material) *own = *material;
}

// Goes from colour name to path through the material table, then from path to material through the
// resource cache. Returns null when the name has no path or the load fails, and SetMaterial
// accepts that null.
engine::Material* MapManager::GetMaterial(const std::string& materialName) {
    if (!materialName.empty() && !materialDataLoaded) {
        materialDataLoaded = true;  // one attempt: a broken table is reported once, not per cube
        auto* text = ResourceManager::Instance()->LoadResource<engine::TextAsset>(board_keys::kMaterialTable);
        if (!text) {
            engine::Log::Error("the material table " + board_keys::kMaterialTable + " is missing");
        } else {
            try {
                mMaterialData = MaterialData::FromJson(text->Text());
            } catch (const std::exception& e) {
                engine::Log::Error("the material table " + board_keys::kMaterialTable +
                                   " cannot be read: " + e.what());
            }
        }
    }
    // The cache hands out the same material for a key while it holds it; remembering it per name spares
    // a table lookup and a load per cube when a board is built.
    if (auto known = materialByName_.find(materialName); known != materialByName_.end()) return known->second;
    const std::string path = mMaterialData.GetPath(materialName);
    engine::Material* material =
        path.empty() ? nullptr : ResourceManager::Instance()->LoadResource<engine::Material>(path);
    if (!material) {
        engine::Log::Info("材质获取失败， 名称：" + materialName + " 路径：" + path);
        return nullptr;
    }
    // Only successes are remembered, so a name that fails is looked up and logged again on each
    // call.
    materialByName_.emplace(materialName, material);
    return material;
}

// Picks at random among the backgrounds whose colour is not similar to one of the level's own
// colours, so the picture stands out from the wall. Level 1 skips the draw and has a set
// background.
engine::Material* MapManager::GetRamdomBgMat(const MapData& mapData) {
    const auto load = [](const char* name) {
        return ResourceManager::Instance()->LoadResource<engine::Material>(
            std::string(board_keys::kBgFolder) + name);
    };
    if (GameHost::Instance()->GetPlayerData().levelId == 1) return load("beijing_B");

    engine::Material* candidates[std::size(kBackgrounds)];
    size_t count = 0;
    for (const char* name : kBackgrounds) {
        engine::Material* bg = load(name);
        if (!bg) continue;
        bool clash = false;
        for (const std::string& colour : mapData.MaterialName) {
            engine::Material* cell = GetMaterial(colour);
            // A colour whose material cannot be loaded rules out no background. One similar colour
            // is enough to drop the candidate, hence the early break.
            if (cell && CommonTools::AreColorsSimilar(bg->Color(), cell->Color(), 100)) {
                clash = true;
                break;
            }
        }
        if (!clash) candidates[count++] = bg;
    }
    // Reached when each background clashed or failed to load. It also keeps the random draw below
    // from getting an empty range.
    if (count == 0) return load("beijing_A");
    return candidates[engine::Random::Range(0, static_cast<int>(count))];
}

void MapManager::PushNode(engine::Node* node) {
    ObjectManager::Instance()->ReleaseResource(node, -1, false, true);
}

// The stud goes back by itself before the plate; parked inside it, it would still be there when
// CreateFloor adds a new one. The entry in floorDict is left to the caller.
void MapManager::RecyleFloor(engine::Node* floor) {
    if (!floor) return;
    if (floor->ChildCount() > 0) PushNode(floor->GetChild(0));
    PushNode(floor);
}

void MapManager::RecyleBlock(BlockItem* item) {
    if (!item) return;
    // Comes first, so that no running animation goes on moving a node that is already in the pool
    // or on the next board.
    item->StopTweens();
    engine::Node* node = item->GetNode();
    for (size_t i = node->ChildCount(); i-- > 0;) {
        engine::Node* cube = node->GetChild(i);
        // A wrong-cell mark still on a cube goes back to its own pool, not parked inside the cube's.
        ReleaseChildren(cube);
        PushNode(cube);
    }
    // The item is pooled only once its cubes are out, because CreateBlocks fills a reused item on
    // the assumption that it is empty. The block lists are not touched here; the caller drops its
    // own pointers.
    PushBlockItem(item);
}

void MapManager::ClearMapNode() {
    // Filling's delayed step keeps the number it was started with and compares it, so a timer from
    // the old board does not touch the new floor or sink its fillers.
    ++boardGeneration_;
    effects_.Clear();
    waveCubes_.clear();
    ReleaseOpenCubes(blankParent);

    // Runs backwards because each release takes a plate out of floorParent and would shift the
    // indices still to come.
    if (floorParent)
        for (size_t i = floorParent->ChildCount(); i-- > 0;) RecyleFloor(floorParent->GetChild(i));
    floorDict.clear();

    // Recycling moves an item's node out of its parent, so the pass over blockParent below meets
    // only items that were not in this list, and none is pooled twice.
    for (size_t i = fallBlocks.size(); i-- > 0;) RecyleBlock(fallBlocks[i]);
    if (blockParent)
        for (size_t i = blockParent->ChildCount(); i-- > 0;)
            RecyleBlock(blockParent->GetChild(i)->GetComponent<BlockItem>());
    fallBlocks.clear();
    // Just the pointers are dropped: these blocks hang under cubeParent and are recycled by the
    // walk over its children below.
    fixedBlocks.clear();

    // Contour cubes live under cubeParent too; they go back through their own list.
    HideContour();
    // Placed blocks carry a BlockItem and must give back their cubes one by one, while a bare cube
    // goes straight to its pool.
    if (cubeParent)
        for (size_t i = cubeParent->ChildCount(); i-- > 0;) {
            engine::Node* child = cubeParent->GetChild(i);
            if (auto* item = child->GetComponent<BlockItem>())
                RecyleBlock(item);
            else
                PushNode(child);
        }

    // PlaceBlockItem takes a block off this list in the same step that moves it under cubeParent,
    // so the blocks left here were not recycled by the walk above.
    for (size_t i = CurrentBlockItems.size(); i-- > 0;) RecyleBlock(CurrentBlockItems[i]);
    CurrentBlockItems.clear();

    if (fillParent) {
        ReleaseOpenCubes(fillParent);
        FillerDict.clear();
        engine::Tweens::Kill(fillParent);  // a sink still running would drag the next board down
        // Filling lowers this parent to open the level, so it has to be back at zero before the
        // next board's fillers are hung on it.
        fillParent->SetPosition({0.0f, 0.0f, 0.0f});
    }

    placeDict.clear();
    // The blocks of the wave dealt last were recycled above, from the tray or from cubeParent, so
    // only the pointers go.
    prePlaceBlockItems.clear();
    quyuLst.clear();
    fangzhiLst.clear();
}

// ---------------------------------------------------------------------------------------------------
// block items

void MapManager::CreateBlocks(const MapData& mapData, const std::vector<Block>& blocks, engine::Node* parent,
                              bool isFixed) {
    // Builds one item per block, with its cubes laid out on their home cells. Waiting blocks go
    // under `parent` and replace fallBlocks as a whole; fixed ones are added to fixedBlocks and
    // placeDict and go under cubeParent whatever `parent` is.
    RememberMap(mapData);
    const std::string& templ = isFixed ? board_keys::kCube : board_keys::kRoundCube;
    const float h = isFixed ? mapOrigin_.y : mapOrigin_.y + 0.01f;
    std::vector<BlockItem*> created;
    if (!isFixed) created.reserve(blocks.size());
    const bool aidOn = ColourAidOn();

    for (const Block& block : blocks) {
        BlockItem* item = GetBlockItem();
        engine::Node* itemNode = item->GetNode();
        cubeScratch_.clear();
        Vector3 sum{0.0f};
        for (const Point& p : block.value) {
            engine::Node* cube = GetNode(templ, CellMaterialName(p));
            if (!cube) continue;
            symbols_.Cube(cube, CellMaterialName(p), aidOn);
            const Vector3 position = CellPosition(p, h);
            cube->SetPosition(position);
            sum += position;
            cubeScratch_.push_back(cube);
            // Fixed cubes are in place from the start. Those of dealt blocks join placeDict later,
            // in ReadWaveFallBlock.
            if (isFixed) placeDict[p] = cube;
        }
        const float n = static_cast<float>(std::max<size_t>(block.value.size(), 1));
        // Rounding the average down keeps the item on the cell grid, so its cubes get whole
        // offsets. With the origin at 0, cells (2,3), (3,3) and (3,4) average to x 2.67 and z
        // 3.33; the item stands at (2, 3) and the cubes at offsets (0,0), (1,0) and (1,1).
        const Vector3 itemPosition{std::floor(sum.x / n), sum.y / n, std::floor(sum.z / n)};
        itemNode->SetPosition(itemPosition);
        // The item is unrotated at scale 1 (GetBlockItem), so a cube keeps its world position with the
        // offset as its local one; no inverse transform per cube.
        for (engine::Node* cube : cubeScratch_) {
            const Vector3 world = cube->Position();
            cube->SetParent(itemNode, false);
            cube->SetLocalPosition(world - itemPosition);
        }

        item->Init(this, isFixed);
        item->mIsFixed = isFixed;
        // Both start as the same home. ThisBlock follows the home when it moves, while MapBlock
        // keeps the first one, by which ReadWaveFallBlock finds the block.
        item->ThisBlock = block;
        item->MapBlock = block;
        if (isFixed) {
            itemNode->SetParent(cubeParent, true);
            fixedBlocks.push_back(item);
        } else {
            itemNode->SetParent(parent, true);
            created.push_back(item);
        }
    }
    // The list is replaced, not extended, so earlier waiting blocks must have been recycled before
    // this call.
    if (!isFixed) fallBlocks = std::move(created);
}

// Hands out an item without cubes, the one pooled last if there is any. It is not tied to this
// board until CreateBlocks calls Init on it.
BlockItem* MapManager::GetBlockItem() {
    if (blockPool.empty()) {
        engine::World* world = engine::World::Current();
        engine::Node* node = world->CreateNode("Block");
        return node->AddComponent<BlockItem>();
    }
    BlockItem* item = blockPool.top();
    blockPool.pop();
    // A block pooled in the middle of an animation (a retry during a shake) keeps what the animation
    // left: it starts again unrotated at full size, or its cubes would be laid out askew.
    item->GetNode()->SetActive(true);
    item->GetNode()->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    item->GetNode()->SetLocalScale({1.0f, 1.0f, 1.0f});
    return item;
}

// Parks an item for reuse under the host's kept node. It does not empty the item, so a block that
// still has cubes has to go through RecyleBlock.
void MapManager::PushBlockItem(BlockItem* item) {
    if (!item) return;
    engine::Node* node = item->GetNode();
    item->IsVerify = false;
    GameHost* host = GameHost::Instance();
    node->SetParent(host ? host->KeptNode() : nullptr, true);
    // Parked items are empty; switched off, their trigger boxes stay out of the ray casts.
    node->SetActive(false);
    blockPool.push(item);
}

// ---------------------------------------------------------------------------------------------------
// helpers

void MapManager::RememberMap(const MapData& mapData) {
    // Both start at zero, so text that cannot be read is logged and the board is still built, just
    // without that shift.
    Vector3 origin{0.0f}, offset{0.0f};
    try {
        origin = CommonTools::StringToVector3(mapData.OrginPoint);
        offset = CommonTools::StringToVector3(mapData.Offset);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("map origin or offset cannot be read: ") + e.what());
    }
    // Only x and z of the offset count; the height comes from the origin alone.
    mapOrigin_ = {origin.x + offset.x, origin.y, origin.z + offset.z};
    mapWidth_ = mapData.Width;
    mapHeight_ = mapData.Height;
    // Copied, so the board can look up cells long after the caller's MapData is gone.
    mapMaterials_.assign(mapData.MaterialName.begin(), mapData.MaterialName.end());
    mapTable_.assign(mapData.Table.begin(), mapData.Table.end());
}

// The map's Y runs along world z. With mapOrigin_ at x -2 and z -3, cell (3, 4) is at x 1 and z 1.
Vector3 MapManager::CellPosition(const Point& p, float height) const {
    return {mapOrigin_.x + static_cast<float>(p.X()), height, mapOrigin_.z + static_cast<float>(p.Y())};
}

const std::string& MapManager::CellMaterialName(const Point& p) const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    if (p.X() < 0 || p.Y() < 0 || p.X() >= mapWidth_ || p.Y() >= mapHeight_) return none;
    const size_t at =
        static_cast<size_t>(p.X()) * static_cast<size_t>(mapHeight_) + static_cast<size_t>(p.Y());
    if (at >= mapTable_.size()) return none;
    // Value 0 is a blank cell and colours count from 1, so value 3 names mapMaterials_[2]. A value
    // beyond the list gives the empty name, which GetNode takes as "leave the material alone".
    const int v = mapTable_[at];
    if (v < 1 || static_cast<size_t>(v) > mapMaterials_.size()) return none;
    return mapMaterials_[static_cast<size_t>(v - 1)];
}

// ---------------------------------------------------------------------------------------------------
// the colour-blind aid

bool MapManager::ColourAidOn() {
    // Without a host there are no player settings to read, and the aid counts as off.
    GameHost* host = GameHost::Instance();
    return host && host->GetPlayerData().IsColourBlindAid;
}

// Changes the nodes in place, so the switch works in the middle of a level without a rebuild.
// Nodes made later pick up the setting through ColourAidOn.
void MapManager::ShowColourSymbols(bool on) {
    for (const auto& [cell, plate] : floorDict)
        if (plate && plate->ChildCount() > 0)
            symbols_.Marker(plate->GetChild(0), plate, CellMaterialName(cell), on);
    // Every block's cubes, wherever the block is now (waiting, in the tray, in the hand, placed).
    const auto blocks = [on](const std::vector<BlockItem*>& items) {
        for (BlockItem* item : items) {
            engine::Node* node = item ? item->GetNode() : nullptr;
            if (!node) continue;
            for (size_t i = 0; i < node->ChildCount(); ++i)
                ColourSymbolDress::ShowOnCube(node->GetChild(i), on);
        }
    };
    // The lists overlap: a block just dealt is in both CurrentBlockItems and prePlaceBlockItems.
    // It is then simply set to the same state twice.
    blocks(fixedBlocks);
    blocks(fallBlocks);
    blocks(CurrentBlockItems);
    blocks(prePlaceBlockItems);
    // Placed blocks of earlier waves are under the picture's node.
    if (cubeParent)
        for (size_t i = 0; i < cubeParent->ChildCount(); ++i) {
            engine::Node* block = cubeParent->GetChild(i);
            for (size_t k = 0; block && k < block->ChildCount(); ++k)
                ColourSymbolDress::ShowOnCube(block->GetChild(k), on);
        }
}

}  // namespace cubefill
