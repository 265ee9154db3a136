#pragma once

#include "asset_set.h"
#include "leveldata/map_data.h"
#include "leveldata/material_data.h"
#include "thumbnail.h"

using namespace cubefill;

// Checks of single assets that need no open bundle. Each throws ContentError naming the asset's source.

// The map as the game reads it (MapData::FromJson), with no '.' anywhere in the text (the game reports such
// a file as broken) and, when a material table is given, every colour name in it.
MapData CheckMap(const ContentAsset& map, const MaterialData* table);

// The material table: it parses and every entry names a material asset of the build.
MaterialData CheckMaterialTable(const ContentAsset& table, const AssetSet& assets);

// The main colour of a material asset, as 8-bit RGBA.
Rgba MaterialColour(const ContentAsset& material);

// Text assets with a .json key must hold JSON.
void CheckJsonText(const ContentAsset& asset);
