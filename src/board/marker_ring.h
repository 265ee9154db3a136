#pragma once

namespace engine {
class Node;
}

namespace cubefill {

// A floor marker's dark ring (the stud template's child "ring") shows where the stud's own colour has
// less than 3:1 contrast with the floor plate's (white, grey, pale and mid colours); a dark stud stands
// out by itself and keeps no ring.
void FrameMarker(engine::Node* stud, const engine::Node* plate);

// WCAG contrast ratio of two sRGB colours (channels 0 to 1).
float ColourContrast(float r1, float g1, float b1, float r2, float g2, float b2);

}  // namespace cubefill
