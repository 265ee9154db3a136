#pragma once

#include "engine/render/mesh.h"

namespace engine {

// The meshes the engine makes in code, all centred on the origin and fitting the unit cube unless said
// otherwise. Each has one submesh.

// Side faces of a cube or plate (bits of MakeOpenCube's and MakeOpenPlate's omittedSides). A side
// shared with a neighbour in a flat wall or floor of them is never seen, yet it meets the neighbours'
// tops at their common rim, nearly edge-on to a camera looking down: there its depth ties with theirs
// and rounding lets single pixels of it through.
enum CubeSide : unsigned {
    kCubeSidePosX = 1u,
    kCubeSideNegX = 2u,
    kCubeSidePosZ = 4u,
    kCubeSideNegZ = 8u,
};
inline constexpr unsigned kAllCubeSides = kCubeSidePosX | kCubeSideNegX | kCubeSidePosZ | kCubeSideNegZ;

// The sides of the box on grid cell (x, z) of a flat wall of unit boxes that face another box of it,
// `isNeighbour(x, z)` telling which cells hold one: the sides to leave out.
template <typename IsNeighbour>
unsigned SharedCubeSides(int x, int z, const IsNeighbour& isNeighbour) {
    return (isNeighbour(x + 1, z) ? kCubeSidePosX : 0u) | (isNeighbour(x - 1, z) ? kCubeSideNegX : 0u) |
           (isNeighbour(x, z + 1) ? kCubeSidePosZ : 0u) | (isNeighbour(x, z - 1) ? kCubeSideNegZ : 0u);
}

// A unit cube, 24 vertices (flat faces).
MeshData MakeCube();
// The same less the side faces in `omittedSides` (top and bottom stay), the rest face for face as in it.
MeshData MakeOpenCube(unsigned omittedSides);
// A unit cube whose edges and corners are rounded with the given radius (0 < radius <= 0.5); normals
// follow the rounding. Each face bends through 45 degrees at its rims in `segments` steps, so an edge's
// quarter arc has 2 x segments. One step already shades smoothly at board sizes (and keeps a board of
// 441 of them light for a software rasteriser); more pay off only in close-ups.
MeshData MakeRoundedCube(float radius = 0.1f, int segments = 1);
// A floor plate: a slab 1 x 0.1 x 1, top face at y = +0.05.
MeshData MakePlate();
// The same less the side faces in `omittedSides`.
MeshData MakeOpenPlate(unsigned omittedSides);
// An upright cylinder of diameter 1 and height 1 with flat caps.
MeshData MakeCylinder(int segments = 20);
// A flat "X" lying on the ground: two bars 0.9 long and 0.16 wide crossing at right angles, 0.04 high
// (bottom at y = 0).
MeshData MakeCross();
// A 1 x 1 quad in the xy plane facing -z (towards a camera looking along +z), uvs from (0, 0) bottom-left.
MeshData MakeQuad();

}  // namespace engine
