#pragma once

// What the screen shows of a level, as a checker sees it: every picture cell of the board and every cube
// waiting in the tray as the main camera shows them, the HUD's controls and the banner. `--layout FILE`
// writes it beside a `--screenshot` of the same frame, so a test of the real executable (in a real window)
// can check the board and tray are on screen and clear of the HUD, and look at the cubes' pixels.

#include <nlohmann/json.hpp>

namespace engine {
class World;
}

namespace cubefill {

// Screen pixels from the bottom-left corner; boxes are [left, bottom, right, top].
//   {"screen": {"width", "height"}, "level": N,
//    "cells": [box...],                         each picture cell from the floor to a cube's height
//    "tray": [{"box", "top": [x, y], "colour": [r, g, b]}...],   each cube of each block waiting in the
//                                               tray (not one held or flying back), the
//                                               middle of its top face and its colour (0 to 1)
//    "background": [r, g, b],                  the board's background colour
//    "obstacles": [{"name", "box"}...]}         shown HUD buttons, progress bar, level name, notice
//                                               button and the banner
// Empty lists while no level is loaded.
nlohmann::json ScreenLayoutJson(engine::World& world);

}  // namespace cubefill
