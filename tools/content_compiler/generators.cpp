/*
 * Makes the assets nobody writes by hand and adds them to the shared set: colour materials, the
 * material table, the level catalogue, thumbnails and showcase models. Thumbnails and models take
 * their colours from the material assets already in the set, reached through the material table,
 * so the materials have to be added before them. Each asset's origin names the palette entry,
 * level or step it came from, which is what later error messages show. Adding a key twice is
 * refused by the set, so the functions here are meant to run once per build.
 */
#include "generators.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "content_checks.h"
#include "content_error.h"
#include "resources/binary_serialize_option.h"
#include "thumbnail.h"

using namespace cubefill;

namespace {

// The key has no extension and the entry adds ".mat". The generators below look materials up by
// the path from the material table, so that path must equal this key.
void AddMaterial(const std::string& key, const Rgba& rgba, const std::string& origin,
                 const std::string& bundle, AssetSet& assets) {
    ContentAsset asset;
    asset.key = key;
    asset.entry = key + ".mat";
    asset.bundle = bundle;
    asset.origin = origin;
    asset.bytes = ColourMaterialJson(rgba);
    assets.Add(std::move(asset));
}

}  // namespace

void GeneratePaletteMaterials(const Palette& palette, const std::string& bundle, AssetSet& assets) {
    for (const Palette::Colour& c : palette.colours)
        AddMaterial(palette.ColourKey(c.name), c.rgba, palette.file + " colour '" + c.name + "'", bundle,
                    assets);
}

void GenerateBackgroundMaterials(const Palette& palette, const std::string& bundle, AssetSet& assets) {
    for (const Palette::Colour& c : palette.backgrounds)
        AddMaterial(palette.BackgroundKey(c.name), c.rgba, palette.file + " background '" + c.name + "'",
                    bundle, assets);
}

void GenerateMaterialTable(const Palette& palette, const std::string& bundle, AssetSet& assets) {
    ContentAsset asset;
    asset.key = kMaterialTableKey;
    asset.entry = asset.key;
    asset.bundle = bundle;
    asset.origin = palette.file + " (material table)";
    asset.bytes = MaterialTableJson(palette);
    assets.Add(std::move(asset));
}

void GenerateLevelCatalogue(const LevelCatalogue& catalogue, const std::string& bundle, AssetSet& assets) {
    ContentAsset asset;
    asset.key = kLevelCatalogueKey;
    asset.entry = asset.key;
    asset.bundle = bundle;
    asset.origin = catalogue.file;
    asset.bytes = BinarySerializeOption::ToBinary(catalogue.ToLevelIdData());
    assets.Add(std::move(asset));
}

void GenerateThumbnails(const LevelCatalogue& catalogue, const std::map<std::string, MapData>& maps,
                        const MaterialData& table, const std::string& bundle, AssetSet& assets) {
    for (const LevelCatalogue::Level& level : catalogue.levels) {
        // Relies on the caller having stored a checked map for every level of the catalogue; at()
        // throws otherwise.
        const MapData& map = maps.at(MapKey(level.details.FileName));
        // Kept in the order of map.MaterialName, one colour per name, so that a position in one
        // list matches the same position in the other.
        std::vector<Rgba> colours;
        for (const std::string& name : map.MaterialName) {
            const ContentAsset* material = assets.Find(table.GetPath(name));
            if (!material)
                throw ContentError(catalogue.Where(level) + ": no material for the colour '" + name + "'");
            colours.push_back(MaterialColour(*material));
        }
        ContentAsset asset;
        asset.key = ThumbnailKey(level.details.PicName);
        asset.entry = asset.key;
        asset.bundle = bundle;
        asset.origin = catalogue.Where(level) + " thumbnail";
        // The renderer's message does not know the level, so it is thrown again with the level's
        // place in the catalogue in front.
        try {
            asset.bytes = RenderThumbnail(map, colours);
        } catch (const ContentError& e) {
            throw ContentError(catalogue.Where(level) + ": " + e.what());
        }
        // Levels cannot share a PicName: the second would bring the same key and be refused.
        assets.Add(std::move(asset));
    }
}

namespace {

// Pixels per palette colour in the booth palette texture (square blocks, so filtering never mixes two).
constexpr int kBoothTexelPixels = 4;

// Lays the colours out in one row of square blocks. Three colours give a 12 x 4 image in which
// pixels 0 to 3 across are colour 0 and 4 to 7 are colour 1. The list must not be empty, which
// GenerateBoothModels makes sure of before calling.
std::string BoothPaletteTexture(const std::vector<Rgba>& colours) {
    const int width = static_cast<int>(colours.size()) * kBoothTexelPixels, height = kBoothTexelPixels;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    for (int px = 0; px < width; ++px)
        for (int py = 0; py < height; ++py)
            std::copy(colours[px / kBoothTexelPixels].begin(), colours[px / kBoothTexelPixels].end(),
                      &pixels[(static_cast<size_t>(py) * width + px) * 4]);
    std::string png;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, pixels.data(), width * 4))
        throw ContentError(std::string(kBoothPaletteTextureKey) + ": cannot encode the palette texture");
    return png;
}

}  // namespace

// `texels` gives the palette column for each of the map's colours, and `paletteColumns` is the
// width of the whole shared palette in colours, not the number this map uses. Both components name
// the same mesh, "booth/" plus the prefab name.
nlohmann::json BoothModelTemplate(const std::string& prefab, const MapData& map,
                                  const std::vector<int>& texels, int paletteColumns) {
    std::vector<int> cells(static_cast<size_t>(map.Width) * map.Height, 0);
    for (int x = 0; x < map.Width; ++x)
        for (int y = 0; y < map.Height; ++y)
            cells[static_cast<size_t>(x) * map.Height + y] = map.CellValue(x, y);
    return {{"name", prefab},
            {"components",
             {{{"type", "BoothModel"},
               {"fields",
                {{"mesh", "booth/" + prefab},
                 {"width", map.Width},
                 {"height", map.Height},
                 {"cells", cells},
                 {"texels", texels},
                 {"paletteColumns", paletteColumns}}}},
              {{"type", "MeshRenderer"},
               {"fields", {{"mesh", "booth/" + prefab}, {"materials", {kBoothPaletteMaterialKey}}}}}}}};
}

void GenerateBoothModels(const LevelCatalogue& catalogue, const std::map<std::string, MapData>& maps,
                         const MaterialData& table, const std::string& bundle, AssetSet& assets) {
    // Palette columns: every colour any level uses, by name, so the texture does not depend on level order.
    std::map<std::string, int> columns;
    // Only collects the names; the zeros are placeholders until the next loop numbers them.
    for (const LevelCatalogue::Level& level : catalogue.levels)
        for (const std::string& name : maps.at(MapKey(level.details.FileName)).MaterialName)
            columns.emplace(name, 0);
    std::vector<Rgba> colours;
    for (auto& [name, column] : columns) {
        const ContentAsset* material = assets.Find(table.GetPath(name));
        if (!material)
            throw ContentError(std::string(kBoothPaletteTextureKey) + ": no material for the colour '" +
                               name + "'");
        // The column is the colour's index in `colours`, so it must be taken before the push. The
        // map runs in name order: if the levels use red and then blue, blue becomes column 0 and
        // red column 1.
        column = static_cast<int>(colours.size());
        colours.push_back(MaterialColour(*material));
    }
    // With no levels, or maps without colours, nothing is added at all: no texture, no material
    // and no models.
    if (colours.empty()) return;

    ContentAsset texture;
    texture.key = kBoothPaletteTextureKey;
    texture.entry = texture.key;
    texture.bundle = bundle;
    texture.origin = "showcase models (palette texture)";
    texture.bytes = BoothPaletteTexture(colours);
    assets.Add(std::move(texture));

    ContentAsset material;
    // One material serves all the models, each of which names it by this key, so they differ in
    // mesh and texels but not in material.
    material.key = kBoothPaletteMaterialKey;
    material.entry = material.key + ".mat";
    material.bundle = bundle;
    material.origin = "showcase models (palette material)";
    material.bytes = nlohmann::json{{"shader", "standard"},
                                    {"color", {1, 1, 1, 1}},
                                    {"texture", kBoothPaletteTextureKey},
                                    {"floats", {{"smoothness", 0.3}}}}
                         .dump() +
                     "\n";
    assets.Add(std::move(material));

    std::set<std::string> made;
    for (const LevelCatalogue::Level& level : catalogue.levels) {
        const std::string& prefab = level.details.PrefabName;
        // The first level in catalogue order supplies the map for a shared template; without the
        // skip, the second would be refused as a duplicate key.
        if (!made.insert(prefab).second) continue;  // levels sharing a model template
        const MapData& map = maps.at(MapKey(level.details.FileName));
        // Translates the map's own colour numbering to the shared one: with blue, green and red in
        // columns 0, 1 and 2, a map listing red, blue gets the texels 2, 0.
        std::vector<int> texels;
        for (const std::string& name : map.MaterialName) texels.push_back(columns.at(name));
        const nlohmann::json model =
            BoothModelTemplate(prefab, map, texels, static_cast<int>(colours.size()));
        ContentAsset asset;
        // The entry gets ".prefab" on top of the key, as materials get ".mat". The model is in the
        // set before baking starts, so it goes through the same loading checks as the authored
        // assets.
        asset.key = "AssetsPackages/Prefabs/" + prefab;
        asset.entry = asset.key + ".prefab";
        asset.bundle = bundle;
        asset.origin = catalogue.Where(level) + " showcase model";
        asset.bytes = model.dump() + "\n";
        assets.Add(std::move(asset));
    }
}
