#pragma once

#include <array>
#include <stack>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "board/colour_symbol_dress.h"
#include "board/settle_effects.h"
#include "core/common_tools.h"
#include "leveldata/block.h"
#include "leveldata/map_data.h"
#include "leveldata/material_data.h"
#include "leveldata/point.h"

namespace engine {
class Material;
class Node;
}  // namespace engine

namespace cubefill {

class BlockItem;

// The board of a level: a 21 x 21 grid of cubes in the x-z plane with the level's picture in the
// middle. Builds and clears it through the object pools, keeps the bookkeeping of floor markers, placed
// cubes, fillers and the three block lists (waiting, current wave, finished), deals waves into the tray,
// and handles placement, hints, the guide contour and the skip. A plain object owned by the level flow.
class MapManager {
  public:
    static constexpr int BOARD = 21;
    using Grid = std::array<std::array<int, BOARD>, BOARD>;

    MapManager();
    ~MapManager();

    void Init(engine::Node* blankParent, engine::Node* floorParent, engine::Node* cubeParent,
              engine::Node* blockParent, engine::Node* groupParent, engine::Node* fillParent);

    // --- construction ---
    void CreateMap(const MapData& mapData);
    void CreateBaseMap(const MapData& mapData, engine::Node* floorParent, std::vector<Block>& fallBlocks,
                       std::vector<Block>& fixedBlocks);
    void CreateBaseMap(const MapData& mapData, const std::vector<Block>& blocks, engine::Node* floorParent,
                       std::vector<Block>& fallBlocks, std::vector<Block>& fixedBlocks);
    void CreateBlankCube(const MapData& mapData);
    void CreateFloor(const Point& cell, const Vector3& position, const std::string& matName,
                     engine::Node* parent);
    engine::Node* GetNode(const std::string& name, const std::string& materialName);
    engine::Node* GetNode(const std::string& name, engine::Material* material);
    engine::Material* GetRamdomBgMat(const MapData& mapData);
    void PushNode(engine::Node* node);
    void RecyleFloor(engine::Node* floor);
    void RecyleBlock(BlockItem* item);
    void ClearMapNode();

    // --- block items ---
    void CreateBlocks(const MapData& mapData, const std::vector<Block>& blocks, engine::Node* parent,
                      bool isFixed);
    BlockItem* GetBlockItem();
    void PushBlockItem(BlockItem* item);
    void SetMaterial(engine::Node* node, engine::Material* material);

    // --- waves ---
    void HideAllFallBlocks();
    void ReadWaveFallBlock(const std::vector<Block>& blocks);
    void ReadWaveFallBlock(int count, bool f);
    void LoadWaveFallBlock(int index);

    // --- placement, fillers, hints ---
    // Covers the floor markers with filler cubes, which then sink away (the level opening).
    void Filling();
    // Fills quyuLst, the fillable region, with the home cells of the blocks still to deal. It changes
    // no colour: the name is kept from the design (docs/game.md, "Names").
    void ChangePlaceCubeColor();
    // The block settled on its home: it joins fixedBlocks, its cells fangzhiLst; the wave's last block
    // ends the wave.
    void PlaceBlockItem(BlockItem* item);
    // At the level's end: every cube in placeDict takes the material of the cell it stands on.
    void BackPlaceCubeColor();
    // The hint: flies a random block of the wave in the tray home.
    void SetTip();
    // A block of the wave in the tray that a hint can fly home (not placed, not flying already).
    bool HasHintableBlock() const;
    void ShowContour(BlockItem* blockItem);
    void HideContour();
    void PlaceAllBlock();

    engine::Material* GetMaterial(const std::string& materialName);

    // The level's nodes by kind, under "MapContainer": the blank wall, the floor markers, placed cubes,
    // blocks waiting to be dealt, the tray ("GroupParent") and the fillers.
    engine::Node* blankParent = nullptr;
    engine::Node* floorParent = nullptr;
    engine::Node* cubeParent = nullptr;
    engine::Node* blockParent = nullptr;
    engine::Node* groupParent = nullptr;
    engine::Node* fillParent = nullptr;
    // Map cell to the floor marker still showing on it (a placement takes it away).
    std::unordered_map<Point, engine::Node*> floorDict;
    // Block items given back, handed out again before a new one is made.
    std::stack<BlockItem*, std::vector<BlockItem*>> blockPool;
    // The material table (colour name to material key), read once.
    MaterialData mMaterialData;
    bool materialDataLoaded = false;
    // Block items on the board: placed, or shown finished from the start.
    std::vector<BlockItem*> fixedBlocks;
    // Block items not dealt yet; waves are taken from here.
    std::vector<BlockItem*> fallBlocks;
    // Map cell to the cube of a dealt block on it (blocks of earlier waves, and the fixed ones).
    std::unordered_map<Point, engine::Node*> placeDict;
    // The level's background material: the blank wall, the fillers and the scenery.
    engine::Material* BackMat = nullptr;
    // The world corner of board cell (0, 0): a world position minus it, truncated, is a board cell.
    Vector3 StartPos{0.0f};
    // The 21 x 21 board: each cell's map value (0 blank, v >= 1 the colour MaterialName[v - 1]).
    Grid AllData{};
    // The board cell of map cell (0, 0): the map is centred on the board.
    std::pair<int, int> StartOffset{0, 0};
    // The wave in the tray: dealt and not placed yet.
    std::vector<BlockItem*> CurrentBlockItems;
    // The wave dealt last; its cubes join placeDict when the next wave is dealt.
    std::vector<BlockItem*> prePlaceBlockItems;
    // Map cell to the filler cube covering it while the level opens.
    std::unordered_map<Point, engine::Node*> FillerDict;
    // The hint-material cubes of the guide contour under a block's home.
    std::vector<engine::Node*> contourLst;
    // The fillable region: every home cell of the blocks dealt in this level (ChangePlaceCubeColor).
    std::vector<Point> quyuLst;
    // The cells blocks have been placed on so far.
    std::vector<Point> fangzhiLst;

    // World centre of map cell p at a height: (origin.x + offset.x + x, height, origin.z + offset.z + y).
    Vector3 CellPosition(const Point& p, float height) const;
    // The material name of a map cell of the level on the board; empty outside the picture.
    const std::string& CellMaterialName(const Point& p) const;
    int MapWidth() const { return mapWidth_; }

    // --- the colour-blind aid ---
    // Whether the player has the aid on (PlayerData.IsColourBlindAid); nodes are built with it.
    static bool ColourAidOn();
    // Shows or hides the symbols on the board as it stands: floor markers and every block's cubes.
    void ShowColourSymbols(bool on);
    ColourSymbolDress& Symbols() { return symbols_; }
    int MapHeight() const { return mapHeight_; }
    // The pop where a block settles and the burst when a wave is cleared.
    const SettleEffects& Effects() const { return effects_; }

  private:
    // Takes what the board needs of a level's map (origin, size, cells, colours).
    void RememberMap(const MapData& mapData);
    // The settle pop over a block's cubes; a block of the wave in the tray joins the wave's burst.
    void PopSettled(BlockItem* item, bool ofTheWave);

    Vector3 mapOrigin_{0.0f};  // (origin.x + offset.x, origin.y, origin.z + offset.z)
    int mapWidth_ = 0;
    int mapHeight_ = 0;
    std::vector<std::string> mapMaterials_;
    std::vector<int> mapTable_;
    // Reused between builds so a board is rebuilt without growing new lists.
    std::vector<Block> fallScratch_;
    std::vector<Block> fixedScratch_;
    std::vector<engine::Node*> cubeScratch_;
    // Materials already loaded through the cache, by colour name.
    std::unordered_map<std::string, engine::Material*> materialByName_;
    ColourSymbolDress symbols_;
    // Raised by every clear: a delayed step of an earlier board finds it changed and does nothing.
    int boardGeneration_ = 0;
    SettleEffects effects_;
    // The cubes of the block settling now, and of every block of the wave in the tray settled so far
    // (the wave's burst covers them); kept between uses so a settle grows no list.
    std::vector<SettleEffects::Cube> popScratch_;
    std::vector<SettleEffects::Cube> waveCubes_;
};

}  // namespace cubefill
