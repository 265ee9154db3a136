/*
 * Keeps a table from names to asset keys, loads it from JSON, writes it back and looks entries up
 * by name or at random. FromJson builds a complete object or throws, while random draws work on a
 * separate list that is copied from the table when first needed.
 */
#include "leveldata/material_data.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "leveldata/map_data.h"
#include "leveldata/text_excerpt.h"

namespace cubefill {

std::string MaterialData::GetPath(const std::string& name) const {
    auto it = MatPath.find(name);
    return it == MatPath.end() ? std::string() : it->second;
}

std::string MaterialData::GetRandomPath() {
    // An empty list means that nothing has been copied yet, so a call made on an empty table does
    // not prevent a later one from filling it.
    if (paths.empty()) {
        for (const auto& [name, path] : MatPath) paths.push_back(path);
    }
    if (paths.empty()) {
        engine::Log::Warning("MaterialData.GetRandomPath: the material table is empty", "MaterialData");
        return {};
    }
    int r = engine::Random::Range(0, static_cast<int>(paths.size()));
    return paths[static_cast<std::size_t>(r)];
}

MaterialData MaterialData::FromJson(std::string_view text) {
    using json = nlohmann::json;
    // A JSON tree costs many times its text; the cap keeps a broken file from costing more than a few MB.
    if (text.size() > kMaxBytes) {
        throw MapDataError("MaterialData is " + std::to_string(text.size()) + " bytes, more than the " +
                           std::to_string(kMaxBytes) + " bytes a material table may have");
    }
    json document;
    try {
        document = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        // The parser's own message quotes the whole last token; quote a short piece of the text instead.
        const size_t at = e.byte > 0 ? e.byte - 1 : 0;
        throw MapDataError("MaterialData is not valid JSON at byte " + std::to_string(at) +
                           "; the text there is " + ExcerptAround(text, at));
    } catch (const json::exception& e) {
        throw MapDataError("MaterialData is not valid JSON: " + Excerpt(e.what()));
    }
    // Needed before the lookup: find on an array or a number reports nothing found, and such a
    // document would pass for an empty table.
    if (!document.is_object())
        throw MapDataError(std::string("MaterialData must be an object, got ") + document.type_name());
    MaterialData data;
    auto table = document.find("MatPath");
    if (table == document.end() || table->is_null()) return data;
    if (!table->is_object())
        throw MapDataError(std::string("MaterialData.MatPath must be an object, got ") + table->type_name());
    for (const auto& [name, path] : table->items()) {
        if (!path.is_string())
            throw MapDataError("MaterialData.MatPath." + Shortened(name) + " must be a string, got " +
                               path.type_name());
        data.MatPath[name] = path.get<std::string>();
    }
    return data;
}

std::string MaterialData::ToJson(int indent) const {
    nlohmann::json out;
    out["MatPath"] = MatPath;
    // MatPath can hold any bytes, and dump throws on invalid UTF-8 by default; with replace it
    // writes a substitute character instead.
    return out.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace cubefill
