#pragma once

#include <string>
#include <vector>

namespace cubefill {

// What an install holds, checked against the list of files the content compiler wrote into the data
// folder (".content-files": the bundles, and the built-in resources as "builtin/<path>").
//
// The game checks the cheap half at start-up (BrokenBundle: every bundle is there and opens), so a
// damaged install says which file is broken instead of drawing an empty board; --check-content checks
// the rest (CheckInstalledAssets: every asset of every bundle and every built-in resource loads).

// The data folder's list of shipped files; empty with *problem set when the list cannot be read.
std::vector<std::string> ShippedDataFiles(std::string* problem);

// The first shipped bundle that is missing or cannot be opened, as a sentence naming it; empty when
// every bundle opens.
std::string BrokenBundle();

// Opens every shipped bundle and loads every asset in it (fonts, materials, templates, screens, sounds,
// images, data), and every built-in resource; the first failure as a sentence naming bundle and asset,
// or empty.
std::string CheckInstalledAssets();

}  // namespace cubefill
