#include "generators.h"

#include "content_checks.h"
#include "content_error.h"
#include "resources/binary_serialize_option.h"
#include "thumbnail.h"

namespace {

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
        const MapData& map = maps.at(MapKey(level.details.FileName));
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
        try {
            asset.bytes = RenderThumbnail(map, colours);
        } catch (const ContentError& e) {
            throw ContentError(catalogue.Where(level) + ": " + e.what());
        }
        assets.Add(std::move(asset));
    }
}
