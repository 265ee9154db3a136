/*
 * Turns the bytes of one entry into an asset object, choosing the decoder by the extension of its
 * path. Kinds stored as JSON are parsed and handed to FromJson of their type, while images, audio
 * and fonts go straight to their own decoders. A material also resolves its texture through the
 * asset lookup, so decoding one can load another asset. Templates go through a function pointer
 * that has to be installed before the first template is decoded.
 */
#include "engine/assets/asset_decoder.h"

#include <nlohmann/json.hpp>

#include "engine/assets/animation_clip.h"
#include "engine/assets/asset_lookup.h"
#include "engine/assets/asset_path.h"
#include "engine/assets/timeline_asset.h"

namespace engine {
namespace {

// Installed by the template layer, which sits above the assets (a template is an asset).
TemplateDecoder gTemplateDecoder = nullptr;

// Turns the parser's exceptions into a false return with *error set, because decoders report
// corrupt input without throwing.
bool ParseJson(std::string_view bytes, nlohmann::json* out, std::string* error) {
    try {
        *out = nlohmann::json::parse(bytes.begin(), bytes.end());
        return true;
    } catch (const std::exception& e) {
        *error = std::string("bad JSON: ") + e.what();
        return false;
    }
}

std::unique_ptr<Asset> DecodeMaterial(std::string name, std::string_view bytes, AssetBundle* own,
                                      std::string* error) {
    nlohmann::json json;
    if (!ParseJson(bytes, &json, error)) return nullptr;
    std::unique_ptr<Material> material = Material::FromJson(std::move(name), json, error);
    if (!material) return nullptr;
    // A material that names no texture is valid and skips the lookup. Once it names one, a texture
    // that can't be loaded fails the whole material.
    if (!material->TextureName().empty()) {
        std::string why;
        Asset* found = ResolveAssetKey(material->TextureName(), own, &why);
        auto* sprite = dynamic_cast<Sprite*>(found);
        // The cast gives null both for a missing asset and for one of another type. found tells
        // the two apart, and why holds a reason only in the first case.
        if (!sprite) {
            *error = "texture '" + material->TextureName() + "': " + (found ? "not an image" : why);
            return nullptr;
        }
        material->SetMainTexture(sprite);
    }
    return material;
}

}  // namespace

void SetTemplateDecoder(TemplateDecoder decoder) {
    gTemplateDecoder = decoder;
}

std::unique_ptr<Asset> DecodeAsset(std::string_view path, std::string bytes, AssetBundle* own,
                                   std::string* error) {
    std::string name = asset_path::AssetNameOf(path);
    nlohmann::json json;
    switch (asset_path::KindOf(path)) {
        case asset_path::Kind::Text:
            return std::make_unique<TextAsset>(std::move(name), std::move(bytes));
        case asset_path::Kind::Material:
            return DecodeMaterial(std::move(name), bytes, own, error);
        case asset_path::Kind::Template:
            if (!gTemplateDecoder) {
                *error = "templates cannot be decoded: no template decoder installed";
                return nullptr;
            }
            return gTemplateDecoder(std::move(name), bytes, own, error);
        case asset_path::Kind::Sprite:
            return DecodePng(std::move(name), bytes, error);
        case asset_path::Kind::Audio:
            return DecodeAudio(std::move(name), bytes, error);
        case asset_path::Kind::Font:
            return DecodeFont(std::move(name), bytes, error);
        case asset_path::Kind::Animation:
            if (!ParseJson(bytes, &json, error)) return nullptr;
            return AnimationClip::FromJson(std::move(name), json, error);
        case asset_path::Kind::Timeline:
            if (!ParseJson(bytes, &json, error)) return nullptr;
            return TimelineAsset::FromJson(std::move(name), json, error);
        // Leaves the switch for the shared failure below.
        case asset_path::Kind::None:
            break;
    }
    *error = "not an asset type";
    return nullptr;
}

}  // namespace engine
