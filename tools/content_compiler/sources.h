#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "asset_set.h"
#include "manifest.h"

// The whole file; throws ContentError naming it when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// The path of an asset inside its bundle: templates, materials, animation clips and timelines are named
// without their extension, so their entry is the key plus the source's extension; every other asset is
// named by its entry path, so the entry is the key, whose extension must give the same asset type as the
// source's. Throws ContentError (prefixed with `where`) when key and source do not fit together.
std::string EntryPathFor(const std::string& key, const std::string& sourceName, const std::string& where);

// Adds the assets of a file or folder entry of the manifest to `assets`. A missing source fails the
// build; a missing folder does too unless the entry is optional (then a note says so and the result is
// false).
bool AddSourceAssets(const std::filesystem::path& contentDir, const BundleSpec& bundle, const AssetSpec& spec,
                     AssetSet& assets, std::vector<std::string>& notes);
