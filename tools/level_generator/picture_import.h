#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

// The picture importer: a PNG (any size) becomes a level picture of at most `size` x `size` cells in
// the game's palette, or is refused with the reason why.

struct PaletteEntry {
    std::string name;  // the material name, ZS_...
    uint8_t r = 0, g = 0, b = 0;
};

struct ImportOptions {
    std::string name;  // display name
    std::string key;   // level key; empty: made from the name
    int size = 21;     // the picture's longer side, in cells, at most (1..21)
};

struct ImportResult {
    bool ok = false;
    std::string reason;  // why a picture was refused
    Picture picture;
    int sourceWidth = 0, sourceHeight = 0;  // the decoded image
    int cropWidth = 0, cropHeight = 0;      // after cutting the transparent or background border
};

// Fewest picture cells a level may have.
inline constexpr int kMinImportCells = 9;
// Most colours a picture of `cells` cells may keep: a colour needs room to be seen (about a dozen
// cells each), and eight is the most a picture of the board's size reads well with.
int MaxColoursFor(int cells);

// Decodes (PNG up to 16384 pixels a side), crops the border (transparent pixels, or a plain background colour
// running round the corners), scales down by area averaging keeping the aspect, maps every cell to the
// nearest palette colour by CIEDE2000, drops lone noise (single cells and specks of fewer than three cells,
// single cells surrounded by one other colour, colours too rare to be seen) and builds the text picture.
// Never throws.
ImportResult ImportPicture(const std::string& pngBytes, const std::vector<PaletteEntry>& palette,
                           const ImportOptions& options);

// The key a display name gives: lower-case ASCII letters and digits, other runs of characters as '_'.
std::string KeyFromName(const std::string& name);

// The picture as a content/pictures text file (name, key, legend, grid).
std::string PictureText(const Picture& picture);
