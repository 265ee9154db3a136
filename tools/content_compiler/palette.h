#pragma once

#include <string>
#include <vector>

#include "thumbnail.h"

inline constexpr const char* kColourMaterialFolder = "Assets_puzzle/Models/Materials/Add/";
inline constexpr const char* kBackgroundMaterialFolder = "Assets_puzzle/Models/Materials/Bg/";

// content/palette.json: the colours pictures are drawn in and the level backgrounds.
//   {"materialFolder": "Assets_puzzle/Models/Materials/Add/", "colors": [{"name": "ZS_hong", "rgb":
//   "#E53935"}],
//    "backgroundFolder": "Assets_puzzle/Models/Materials/Bg/", "backgrounds": [{"name": "beijing_A", ...}]}
// Each colour becomes a material <materialFolder><name> and an entry of the material table; each
// background a material <backgroundFolder><name>. The folders default to the ones above; other members
// (labels for people, the level generator's own) are ignored.
struct Palette {
    struct Colour {
        std::string name;
        Rgba rgba{0, 0, 0, 255};
    };
    std::string file;
    std::string colourFolder = kColourMaterialFolder;
    std::string backgroundFolder = kBackgroundMaterialFolder;
    std::vector<Colour> colours;
    std::vector<Colour> backgrounds;

    std::string ColourKey(const std::string& name) const { return colourFolder + name; }
    std::string BackgroundKey(const std::string& name) const { return backgroundFolder + name; }
};
inline constexpr const char* kMaterialTableKey = "AssetsPackages/Data/Json/MaterialData.json";

// Checks names (usable in asset keys, unique), "#RRGGBB" colours and that the nine backgrounds the board
// picks from ("beijing_A" to "beijing_I") are all there. Throws ContentError.
Palette ReadPalette(const std::string& file, const std::string& text);

// A lit material of that colour, as material JSON text.
std::string ColourMaterialJson(const Rgba& rgba);
// {"MatPath": {colour name: material key}}.
std::string MaterialTableJson(const Palette& palette);
