/*
 * Turns the manifest's JSON text into a Manifest and stops at the first structural problem with a
 * ContentError that says where it is. An object's keys are held against a list of allowed ones
 * before typed getters read its members, so a misspelled key fails instead of being ignored.
 * Bundles are read in list order; dependencies and repeated generators are checked in a second
 * pass, once all bundle names are known. Sources are neither opened nor looked for here.
 */
#include "manifest.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>

#include "content_error.h"
#include "engine/assets/asset_path.h"

namespace {

using nlohmann::json;

// Since this cannot return, the code after a failed check may rely on what was checked, for
// example by dereferencing an iterator, without an else branch.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw ContentError(where + ": " + what);
}

// Looks at one level only, so nested bundles and assets need a call of their own. The caller must
// have made sure that the value is an object.
void OnlyKeys(const json& object, std::initializer_list<const char*> allowed, const std::string& where) {
    for (const auto& item : object.items()) {
        const std::string& key = item.key();
        // "comment" is for people, anywhere.
        if (key == "comment") continue;
        if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; }))
            Fail(where, "unknown key \"" + key + "\"");
    }
}

// A null member counts as absent. An optional member that is absent comes back as an empty string,
// so callers cannot tell it from "", while a required one is refused in both cases.
std::string String(const json& object, const char* key, const std::string& where, bool required) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required) Fail(where, "\"" + std::string(key) + "\" is missing");
        return {};
    }
    if (!it->is_string()) Fail(where, "\"" + std::string(key) + "\" must be a string");
    std::string value = it->get<std::string>();
    if (required && value.empty()) Fail(where, "\"" + std::string(key) + "\" is empty");
    return value;
}

// Absent and null both mean false; there is no conversion, so 1 or "true" is an error.
bool Bool(const json& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return false;
    if (!it->is_boolean()) Fail(where, "\"" + std::string(key) + "\" must be true or false");
    return it->get<bool>();
}

// The kind follows from which key is present: "generate" wins over "folder", and everything else
// is read as a single file. Mixing forms fails on the key check: {"generate": ..., "key": ...}
// reports "key" as unknown. An empty object is taken as a file and fails because "key" is missing.
AssetSpec ReadAsset(const json& entry, const std::string& where) {
    if (!entry.is_object()) Fail(where, "an asset entry must be an object");
    AssetSpec spec;
    spec.where = where;
    if (entry.contains("generate")) {
        OnlyKeys(entry, {"generate"}, where);
        spec.kind = AssetSpec::Kind::Generate;
        spec.generator = String(entry, "generate", where, true);
        if (std::none_of(std::begin(kGenerators), std::end(kGenerators),
                         [&](const char* g) { return spec.generator == g; }))
            Fail(where, "unknown generator \"" + spec.generator + "\"");
        return spec;
    }
    if (entry.contains("folder")) {
        OnlyKeys(entry, {"folder", "match", "key", "recursive", "optional", "check"}, where);
        spec.kind = AssetSpec::Kind::Folder;
        spec.source = String(entry, "folder", where, true);
        spec.match = String(entry, "match", where, false);
        // String has just overwritten the member's default with an empty string when "match" was
        // absent, so the match-everything pattern has to be put back.
        if (spec.match.empty()) spec.match = "*";
        spec.key = String(entry, "key", where, true);
        spec.recursive = Bool(entry, "recursive", where);
        spec.optional = Bool(entry, "optional", where);
        if (spec.key.find("{stem}") == std::string::npos && spec.key.find("{name}") == std::string::npos)
            Fail(where, "a folder's key pattern must use {stem} or {name}, or every file gets the same key");
    } else {
        OnlyKeys(entry, {"key", "source", "check"}, where);
        spec.kind = AssetSpec::Kind::File;
        spec.key = String(entry, "key", where, true);
        spec.source = String(entry, "source", where, true);
    }
    // Reached by files and folders only; a generated entry has returned already and may not carry
    // a "check" at all.
    spec.check = String(entry, "check", where, false);
    if (!spec.check.empty() && spec.check != "map") Fail(where, "unknown check \"" + spec.check + "\"");
    return spec;
}

}  // namespace

Manifest ReadManifest(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ContentError(name + ": cannot read the bundle manifest");
    json root;
    try {
        root = json::parse(in);
    } catch (const std::exception& e) {
        throw ContentError(name + ": bad JSON: " + e.what());
    }
    if (!root.is_object()) Fail(name, "the manifest must be a JSON object");
    OnlyKeys(root, {"bundles", "builtin"}, name);
    Manifest manifest;
    manifest.file = file;
    manifest.builtin = String(root, "builtin", name, false);
    // Empty means that there is no built-in folder, so it must skip the path test.
    if (!manifest.builtin.empty() && !engine::asset_path::IsSafeRelativePath(manifest.builtin))
        Fail(name, "\"builtin\" must be a folder inside the content folder");

    auto bundles = root.find("bundles");
    if (bundles == root.end() || !bundles->is_array()) Fail(name, "\"bundles\" must be a list");
    std::set<std::string> names;
    for (size_t b = 0; b < bundles->size(); ++b) {
        const json& entry = (*bundles)[b];
        // Until the name has been read, messages can only give the bundle's position, counted from
        // 1; after that they quote the name.
        std::string where = name + ": bundle " + std::to_string(b + 1);
        if (!entry.is_object()) Fail(where, "a bundle must be an object");
        OnlyKeys(entry, {"name", "dependencies", "assets"}, where);
        BundleSpec bundle;
        bundle.name = String(entry, "name", where, true);
        where = name + ": bundle '" + bundle.name + "'";
        if (!engine::asset_path::IsSafeFileName(bundle.name))
            Fail(where, "a bundle name must be a plain file name");
        // The catalogue has its own bundle, and the built-in folder sits beside the bundles.
        if (bundle.name == "assetbundleconfig" || bundle.name == "builtin")
            Fail(where, "the name is reserved");
        if (!names.insert(bundle.name).second) Fail(where, "the bundle is listed twice");
        // Absent or null dependencies mean none. Whether the names exist cannot be decided yet,
        // because a bundle may depend on one listed further down.
        if (auto deps = entry.find("dependencies"); deps != entry.end() && !deps->is_null()) {
            if (!deps->is_array()) Fail(where, "\"dependencies\" must be a list of bundle names");
            for (const json& d : *deps) {
                if (!d.is_string()) Fail(where, "\"dependencies\" must be a list of bundle names");
                bundle.dependencies.push_back(d.get<std::string>());
            }
        }
        // Unlike "dependencies", this list must be present, though it may be empty.
        auto assets = entry.find("assets");
        if (assets == entry.end() || !assets->is_array()) Fail(where, "\"assets\" must be a list");
        for (size_t a = 0; a < assets->size(); ++a)
            bundle.assets.push_back(ReadAsset((*assets)[a], where + ", asset " + std::to_string(a + 1)));
        manifest.bundles.push_back(std::move(bundle));
    }

    // One set spans all bundles, so naming a generator in two different bundles fails just like
    // naming it twice in one.
    std::set<std::string> generators;
    for (const BundleSpec& bundle : manifest.bundles) {
        for (const std::string& dep : bundle.dependencies) {
            // The bundle's own name is in `names`, so the unknown-bundle test below would let a
            // self-dependency pass.
            if (dep == bundle.name) Fail(name + ": bundle '" + bundle.name + "'", "depends on itself");
            if (!names.count(dep))
                Fail(name + ": bundle '" + bundle.name + "'", "depends on unknown bundle '" + dep + "'");
        }
        for (const AssetSpec& spec : bundle.assets)
            if (spec.kind == AssetSpec::Kind::Generate && !generators.insert(spec.generator).second)
                Fail(spec.where, "generator \"" + spec.generator + "\" is listed twice");
    }
    return manifest;
}
