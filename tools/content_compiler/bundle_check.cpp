/*
 * Checks assets by really loading them: bundles are zipped in memory, opened through the engine
 * and their assets decoded, first while templates are being baked and again on the finished
 * archives. A scoped holder owns the bundles opened for one plan and closes them before the next
 * plan's are opened, so a plan sees only its own dependencies. Baking rewrites asset bytes in the
 * shared set, so archives built before it are out of date afterwards, and the caller has to zip
 * again for the final check.
 */
#include "bundle_check.h"

#include <algorithm>
#include <memory>

#include "content_checks.h"
#include "content_error.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_decoder.h"
#include "engine/assets/asset_path.h"
#include "engine/assets/resources_folder.h"
#include "sources.h"
#include "template_baker.h"
#include "zip_writer.h"

namespace fs = std::filesystem;

namespace {

// Bundles opened from memory for one check, closed (with everything loaded from them) when it ends.
// They are registered under a prefixed name so they cannot collide with bundles the process has open.
class OpenBundles {
  public:
    OpenBundles() = default;
    OpenBundles(const OpenBundles&) = delete;
    OpenBundles& operator=(const OpenBundles&) = delete;
    // Runs when a check throws as well, so a failed check closes its bundles too.
    ~OpenBundles() {
        for (engine::AssetBundle* bundle : open_) bundle->Unload(true);
    }

    engine::AssetBundle* Open(const std::string& name, const std::string& zip) {
        engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(
            std::vector<uint8_t>(zip.begin(), zip.end()), "content:" + name);
        // Thrown before the push, so open_ holds no null pointer for the destructor to call.
        if (!bundle) throw ContentError("bundle '" + name + "': the zip archive does not open");
        open_.push_back(bundle);
        return bundle;
    }

  private:
    std::vector<engine::AssetBundle*> open_;
};

std::string Where(const ContentAsset& asset) {
    return asset.origin + " ('" + asset.key + "')";
}

// `own` is the bundle the asset sits in, or null for a file outside the bundles; `bundle` only
// goes into the message. The decoded asset is dropped on return, since only success matters here.
void Decode(const ContentAsset& asset, engine::AssetBundle* own, const std::string& bundle) {
    CheckJsonText(asset);
    std::string error;
    std::unique_ptr<engine::Asset> decoded = engine::DecodeAsset(asset.entry, asset.bytes, own, &error);
    if (!decoded) throw ContentError(Where(asset) + ": does not load from bundle '" + bundle + "': " + error);
}

template <class Zips>
void OpenWithDependencies(OpenBundles& open, const BundlePlan& plan, const Zips& zipOf,
                          engine::AssetBundle** own) {
    *own = open.Open(plan.name, zipOf(plan.name));
    // The list is already complete, so nothing is followed from one dependency to the next.
    for (const std::string& dep : plan.dependencies) open.Open(dep, zipOf(dep));
}

}  // namespace

std::string BundleZip(const std::string& bundle, const AssetSet& assets) {
    std::map<std::string, std::string> entries;
    for (const ContentAsset* asset : assets.All())
        if (asset->bundle == bundle) entries[asset->entry] = asset->bytes;
    return BuildZip(entries);
}

void BakeAndCheckBundles(const std::vector<BundlePlan>& bundles, AssetSet& assets) {
    // The zips of the authored assets, templates not yet baked; built once and reused as dependencies.
    std::map<std::string, std::string> zips;
    // Taken before the loop so that each plan is checked against the same unbaked state, whatever
    // the order of the bundles; bytes replaced below do not reach these copies.
    for (const BundlePlan& plan : bundles) zips[plan.name] = BundleZip(plan.name, assets);
    auto zipOf = [&](const std::string& name) -> const std::string& { return zips.at(name); };

    for (const BundlePlan& plan : bundles) {
        OpenBundles open;
        engine::AssetBundle* own = nullptr;
        OpenWithDependencies(open, plan, zipOf, &own);
        for (ContentAsset* asset : assets.InBundle(plan.name)) {
            // Only a template's bytes change. Its key and entry stay, so the archive rebuilt later
            // has the same entries with new contents.
            if (engine::asset_path::KindOf(asset->entry) == engine::asset_path::Kind::Template)
                asset->bytes = BakeTemplate(asset->key, asset->bytes, own, Where(*asset)).dump();
            else
                Decode(*asset, own, plan.name);
        }
    }
}

void CheckFinalBundles(const std::vector<BundlePlan>& bundles, const std::map<std::string, std::string>& zips,
                       const AssetSet& assets) {
    auto zipOf = [&](const std::string& name) -> const std::string& { return zips.at(name); };
    for (const BundlePlan& plan : bundles) {
        OpenBundles open;
        engine::AssetBundle* own = nullptr;
        OpenWithDependencies(open, plan, zipOf, &own);
        for (const ContentAsset* asset : assets.All()) {
            // InBundle exists only for a non-const set, so the plan's assets are picked out here.
            if (asset->bundle != plan.name) continue;
            // Asked for by key, not by entry: a material stored as "a.mat" has to be found as "a".
            if (!own->Contains(asset->key))
                throw ContentError(Where(*asset) + ": bundle '" + plan.name + "' has no asset of that name");
            // Loaded from the bundle itself, as the resource cache does, and given back at once: a
            // catalogue of thousands of levels would otherwise hold every thumbnail decoded and run into
            // the decoded-image budget.
            if (!own->AcquireAsset(asset->key)) {
                Decode(*asset, own, plan.name);  // throws with the decoder's reason
                // Reached when the bytes decode on their own but the bundle still did not hand the
                // asset out.
                throw ContentError(Where(*asset) + ": does not load from the written bundle '" + plan.name +
                                   "'");
            }
            own->ReleaseAsset(asset->key);
        }
    }
}

void CheckBuiltinFolder(const fs::path& folder, const std::vector<BundlePlan>& bundles,
                        const std::map<std::string, std::string>& zips) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    OpenBundles open;
    // One set of open bundles serves the whole folder, unlike the checks above, which reopen for
    // each plan.
    for (const BundlePlan& plan : bundles) open.Open(plan.name, zips.at(plan.name));
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting makes the first file to fail the same on
    // every run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string relative = fs::relative(file, folder).generic_string();
        // Files of no known asset kind may lie in the folder and are passed over.
        if (engine::asset_path::KindOf(relative) == engine::asset_path::Kind::None) continue;
        ContentAsset asset;
        asset.key = relative;
        asset.entry = relative;
        asset.origin = file.string();
        asset.bytes = ReadFileBytes(file);
        Decode(asset, nullptr, "builtin");
    }
}
