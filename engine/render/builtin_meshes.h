#pragma once

#include "engine/render/mesh.h"

namespace engine {

// The meshes the engine makes in code, all centred on the origin and fitting the unit cube unless said
// otherwise. Each has one submesh.

// A unit cube, 24 vertices (flat faces).
MeshData MakeCube();
// A unit cube whose edges and corners are rounded with the given radius (0 < radius <= 0.5); normals
// follow the rounding. Each face bends through 45 degrees at its rims in `segments` steps, so an edge's
// quarter arc has 2 x segments. One step already shades smoothly at board sizes (and keeps a board of
// 441 of them light for a software rasteriser); more pay off only in close-ups.
MeshData MakeRoundedCube(float radius = 0.1f, int segments = 1);
// A floor plate: a slab 1 x 0.1 x 1, top face at y = +0.05.
MeshData MakePlate();
// An upright cylinder of diameter 1 and height 1 with flat caps.
MeshData MakeCylinder(int segments = 20);
// A flat "X" lying on the ground: two bars 0.9 long and 0.16 wide crossing at right angles, 0.04 high
// (bottom at y = 0).
MeshData MakeCross();
// A 1 x 1 quad in the xy plane facing -z (towards a camera looking along +z), uvs from (0, 0) bottom-left.
MeshData MakeQuad();

}  // namespace engine
