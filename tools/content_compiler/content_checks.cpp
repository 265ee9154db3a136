/*
 * Parses single assets with the game's own readers and turns whatever goes wrong into a
 * ContentError that names the asset. The map and material table checks return the parsed data, so
 * a caller can use it without parsing again. A checked table can be passed to CheckMap, which
 * looks up the map's colours in it.
 */
#include "content_checks.h"

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "content_error.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_path.h"

namespace {

std::string Where(const ContentAsset& asset) {
    return asset.origin + " ('" + asset.key + "')";
}

uint8_t ToByte(float channel) {
    // Clamping comes first because a value above 1 would wrap in the cast: 1.2 gives 306, which
    // would become 50 instead of 255. Halves round up, so 0.5 gives 127.5 and then 128.
    return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

MapData CheckMap(const ContentAsset& map, const MaterialData* table) {
    MapData data;
    try {
        data = MapData::FromJson(map.bytes);
    } catch (const std::exception& e) {
        throw ContentError(Where(map) + ": the map is not playable: " + e.what());
    }
    // Searches the raw text, so a '.' inside a string, such as a colour name, is refused as well
    // as one in a number.
    if (map.bytes.find('.') != std::string::npos)
        throw ContentError(Where(map) + ": a map file must hold whole numbers only (it contains '.')");
    if (table) {
        for (const std::string& colour : data.MaterialName)
            if (table->GetPath(colour).empty())
                throw ContentError(Where(map) + ": the colour '" + colour + "' is not in the material table");
    }
    return data;
}

MaterialData CheckMaterialTable(const ContentAsset& table, const AssetSet& assets) {
    MaterialData data;
    try {
        data = MaterialData::FromJson(table.bytes);
    } catch (const std::exception& e) {
        throw ContentError(Where(table) + ": bad material table: " + e.what());
    }
    for (const auto& [name, key] : data.MatPath) {
        const ContentAsset* material = assets.Find(key);
        if (!material)
            throw ContentError(Where(table) + ": '" + name + "' names the material '" + key +
                               "', which no bundle holds");
        // The kind is judged from the entry path, since the key may lack the extension.
        if (engine::asset_path::KindOf(material->entry) != engine::asset_path::Kind::Material)
            throw ContentError(Where(table) + ": '" + name + "' names '" + key +
                               "', which is not a material");
    }
    return data;
}

Rgba MaterialColour(const ContentAsset& material) {
    std::string error;
    std::unique_ptr<engine::Material> decoded;
    try {
        // Fails in two ways: parse throws on malformed JSON, while FromJson can return null and
        // fill in error. Both end at the null test below.
        decoded = engine::Material::FromJson(material.key, nlohmann::json::parse(material.bytes), &error);
    } catch (const std::exception& e) {
        error = std::string("bad JSON: ") + e.what();
    }
    if (!decoded) throw ContentError(Where(material) + ": bad material: " + error);
    const glm::vec4& c = decoded->Color();
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

void CheckJsonText(const ContentAsset& asset) {
    std::string_view key = asset.key;
    // The match is case-sensitive, and keys without the extension pass unchecked. Empty bytes
    // under a .json key fail, as empty text is not valid JSON.
    if (!key.ends_with(".json")) return;
    try {
        const nlohmann::json parsed = nlohmann::json::parse(asset.bytes);
    } catch (const std::exception& e) {
        throw ContentError(Where(asset) + ": bad JSON: " + e.what());
    }
}
