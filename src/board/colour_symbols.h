#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cubefill {

// The colour-blind aid's symbols: every colour of the palette has a shape of its own (a disc, a ring,
// a triangle, bars, dots, ...), drawn on its floor markers and on its cubes' tops, so two colours a
// player cannot tell apart still differ by shape. The shapes are drawn here, by code, as small
// pictures: a white shape with a dark rim on transparent. Tinted with the colour (a floor marker) the
// shape shows in that colour, framed in dark; untinted (a cube's top) it shows white framed in dark,
// which stands out on light and dark cubes alike.
namespace colour_symbols {

// Pixels along each side of a symbol's picture.
inline constexpr int kSize = 64;

// The symbol of a palette colour (its material name, "ZS_hong"), or -1 for a colour without one.
int SymbolOf(const std::string& colour);
// How many symbols there are; SymbolOf gives 0 .. Count() - 1.
int Count();
// A word for the shape ("disc", "ring", ...), for logs and tests.
const char* ShapeName(int symbol);
// The palette colours that have a symbol, in the order of the symbols.
std::vector<std::string> Colours();

// The symbol's picture, kSize x kSize RGBA, rows from the top: white inside the shape, dark in its
// rim, transparent outside. Empty for a symbol out of range.
std::vector<uint8_t> Draw(int symbol);

}  // namespace colour_symbols

}  // namespace cubefill
