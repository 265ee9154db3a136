#include "board/map_manager.h"

#include "board/block_item.h"

MapManager::MapManager() = default;
MapManager::~MapManager() = default;

void MapManager::Init(engine::Node* blank, engine::Node* floor, engine::Node* cube, engine::Node* block,
                      engine::Node* group, engine::Node* fill) {
    blankParent = blank;
    floorParent = floor;
    cubeParent = cube;
    blockParent = block;
    groupParent = group;
    fillParent = fill;
}
void MapManager::CreateMap(const MapData&) {}
void MapManager::CreateBaseMap(const MapData&, engine::Node*, std::vector<Block>&, std::vector<Block>&) {}
void MapManager::CreateBaseMap(const MapData&, const std::vector<Block>&, engine::Node*, std::vector<Block>&,
                               std::vector<Block>&) {}
void MapManager::CreateBlankCube(const MapData&) {}
void MapManager::CreateFloor(const Point&, const Vector3&, const std::string&, engine::Node*) {}
engine::Node* MapManager::GetNode(const std::string&, const std::string&) {
    return nullptr;
}
engine::Node* MapManager::GetNode(const std::string&, engine::Material*) {
    return nullptr;
}
engine::Material* MapManager::GetRamdomBgMat(const MapData&) {
    return nullptr;
}
void MapManager::PushNode(engine::Node*) {}
void MapManager::RecyleFloor(engine::Node*) {}
void MapManager::RecyleBlock(BlockItem*) {}
void MapManager::ClearMapNode() {}
void MapManager::CreateBlocks(const MapData&, const std::vector<Block>&, engine::Node*, bool) {}
BlockItem* MapManager::GetBlockItem() {
    return nullptr;
}
void MapManager::PushBlockItem(BlockItem*) {}
void MapManager::SetMaterial(engine::Node*, engine::Material*) {}
void MapManager::HideAllFallBlocks() {}
void MapManager::ReadWaveFallBlock(const std::vector<Block>&) {}
void MapManager::ReadWaveFallBlock(int, bool) {}
void MapManager::LoadWaveFallBlock(int) {}
void MapManager::Filling() {}
void MapManager::ChangePlaceCubeColor() {}
void MapManager::PlaceBlockItem(BlockItem*) {}
void MapManager::BackPlaceCubeColor() {}
void MapManager::SetTip() {}
void MapManager::ShowContour(BlockItem*) {}
void MapManager::HideContour() {}
void MapManager::PlaceAllBlock() {}
engine::Material* MapManager::GetMaterial(const std::string&) {
    return nullptr;
}
