#pragma once

#include <vector>

#include "engine/render/mesh.h"

namespace engine {

// One unit cube of a voxel model: its integer cell and the colour part it belongs to.
struct VoxelCell {
    int x = 0, y = 0, z = 0;
    int part = 0;
};

// Builds a mesh of unit cubes centred on their cells, with one submesh per part index from 0 to the
// highest part used (a part without cells gets an empty submesh, so material i still draws part i).
// Faces between two filled cells are left out whatever their parts. A cell given twice keeps its first
// part; cells with a negative part are skipped with a warning.
MeshData BuildVoxelMesh(const std::vector<VoxelCell>& cells);

}  // namespace engine
