#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "asset_set.h"
#include "level_catalogue.h"
#include "leveldata/map_data.h"
#include "leveldata/material_data.h"
#include "palette.h"

using namespace cubefill;

// The assets the compiler derives instead of reading them. Each adds its assets to `bundle`.

inline constexpr const char* kLevelCatalogueKey = "AssetsPackages/Data/Binary/LevelIdData.bytes";

// One lit material per palette colour.
void GeneratePaletteMaterials(const Palette& palette, const std::string& bundle, AssetSet& assets);
// One material per background.
void GenerateBackgroundMaterials(const Palette& palette, const std::string& bundle, AssetSet& assets);
// "AssetsPackages/Data/Json/MaterialData.json": colour name -> material key.
void GenerateMaterialTable(const Palette& palette, const std::string& bundle, AssetSet& assets);
// "AssetsPackages/Data/Binary/LevelIdData.bytes", the catalogue in the game's binary record form.
void GenerateLevelCatalogue(const LevelCatalogue& catalogue, const std::string& bundle, AssetSet& assets);
// One thumbnail per level, drawn from its map in the colours of the materials the table names.
// `maps` holds the checked map of every level by map key.
void GenerateThumbnails(const LevelCatalogue& catalogue, const std::map<std::string, MapData>& maps,
                        const MaterialData& table, const std::string& bundle, AssetSet& assets);

inline constexpr const char* kBoothPaletteTextureKey = "Assets_puzzle/Models/Textures/booth_palette.png";
inline constexpr const char* kBoothPaletteMaterialKey = "Assets_puzzle/Models/Materials/Booth/booth_palette";
// The showcase models: one template per level, "AssetsPackages/Prefabs/<PrefabName>", holding the
// finished picture as a BoothModel (one voxel mesh) drawn with the shared palette material; and that
// material with its texture, one texel column per colour the levels use, in the colours of the
// materials the table names.
void GenerateBoothModels(const LevelCatalogue& catalogue, const std::map<std::string, MapData>& maps,
                         const MaterialData& table, const std::string& bundle, AssetSet& assets);
// One showcase model template: texels[v-1] is the palette column of cell value v.
nlohmann::json BoothModelTemplate(const std::string& prefab, const MapData& map,
                                  const std::vector<int>& texels, int paletteColumns);
