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
// or empty. A template with a node or component reference pointing at its own root fails too: no
// shipped template has one, and a damaged one that binds every field to the root draws nothing.
std::string CheckInstalledAssets();

// The bundles the game cannot start without: their fonts, materials, templates and screens draw every
// screen. (A broken level picture, sound or thumbnail is said in a line and the game goes on.)
bool IsRequiredBundle(const std::string& name);

// While it lives, notes the first asset of a required bundle that is found broken as it is decoded
// (corrupt, or a template pointing a reference at its root), as a sentence naming bundle and asset.
// The game watches its start with it, so a broken font in an intact bundle is named instead of an
// empty screen being drawn.
class StartDamageWatch {
  public:
    StartDamageWatch();
    ~StartDamageWatch();
    StartDamageWatch(const StartDamageWatch&) = delete;
    StartDamageWatch& operator=(const StartDamageWatch&) = delete;

    // Empty while nothing required was found broken.
    const std::string& Problem() const { return problem_; }

  private:
    std::string problem_;
};

}  // namespace cubefill
