#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "asset_set.h"

// A bundle as it will be written: its name and every bundle it depends on, directly or through another
// (the game opens only the listed ones, so the list is complete).
struct BundlePlan {
    std::string name;
    std::vector<std::string> dependencies;
};

// Loads every asset the way the game will: each bundle opened (from memory) together with its
// dependencies only, so a reference into a bundle that is not a dependency fails here rather than in
// the game. Templates are baked (their OfflineData recorded, template_baker.h) and their bytes
// replaced; every other asset is decoded. Throws ContentError naming the asset.
void BakeAndCheckBundles(const std::vector<BundlePlan>& bundles, AssetSet& assets);

// The same check on the final bundle files (bundle name -> zip bytes): every catalogued asset loads from
// its bundle, baked templates included.
void CheckFinalBundles(const std::vector<BundlePlan>& bundles, const std::map<std::string, std::string>& zips,
                       const AssetSet& assets);

// Every file of the built-in folder that is an asset decodes, with all bundles open (the game may have
// any of them open when it loads one).
void CheckBuiltinFolder(const std::filesystem::path& folder, const std::vector<BundlePlan>& bundles,
                        const std::map<std::string, std::string>& zips);

// The bytes of a bundle's zip file.
std::string BundleZip(const std::string& bundle, const AssetSet& assets);
