#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/gl/screenshot.h"

// Finds thin straight lines on a picture's background, outside an outline (the board on the screen):
// what a stray edge of the scenery looks like. Built with optimisation even in the sanitizer build
// (tests/CMakeLists.txt): it looks at every pixel of full-size phone frames.
namespace background_lines {

// A convex outline on the screen (pixels, bottom-left origin), its corners in order round it.
struct Outline {
    std::vector<glm::vec2> corners;
    bool Contains(glm::vec2 p) const;
};

// The convex hull of points.
Outline Hull(std::vector<glm::vec2> points);

// A line found: its extent along its direction, and one of its pixels (y from the top).
struct Line {
    int length = 0;
    int x = 0, y = 0;
    bool horizontal = true;
};

// The longest horizontal ([0]) and vertical ([1]) line outside `board`. A line pixel's colour differs
// (by at least 18 in summed channels) from both pixels `gap` away across the line, for some gap up to
// `maxGap`, while those two are alike: a line up to about twice maxGap thick, not the edge between two
// areas (which is like one side) nor a gradient (which lies between its sides). Line pixels that touch
// (8-connected, so slanted lines count too) make one line.
std::array<Line, 2> LongestLines(const engine::Image8& image, const Outline& board, int maxGap);

}  // namespace background_lines
