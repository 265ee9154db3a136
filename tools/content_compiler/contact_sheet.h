#pragma once

#include <string>
#include <vector>

// A contact sheet: the thumbnails of one showcase group side by side, for people to look over the
// pictures of a group at a glance. Written next to the build's data folder, never shipped.

// The thumbnails (PNG bytes, any sizes up to 21 x 21 cells of 8 pixels) in rows of `columns`, in order,
// each centred on a tile of the board's background colour. Returns PNG bytes; throws ContentError when a
// thumbnail does not decode.
std::string RenderContactSheet(const std::vector<std::string>& thumbnails, int columns = 4);
