/*
 * Builds the visible shell of a voxel model. A first pass records every filled cell in a hash map
 * and drops repeats; a second emits a quad for each face whose neighbour is not in the map,
 * sorting its indices by part. The per-part lists are then joined into one index buffer with a
 * submesh each. A lone cube gives 24 vertices and 36 indices, two touching cubes 40 and 60.
 */
#include "engine/render/voxel_mesh.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/core/log.h"

namespace engine {
namespace {

// Masking keeps the low bits of the two's complement value, so -1 packs as 0x1FFFFF and stays
// distinct from 0 and 1. Coordinates must lie from -1048576 to 1048575, as cells 2097152 apart on
// an axis share a key.
uint64_t CellKey(int x, int y, int z) {
    // 21 bits per axis holds any coordinate a picture or a showcase model uses, negatives included.
    auto pack = [](int v) { return static_cast<uint64_t>(static_cast<uint32_t>(v) & 0x1FFFFFu); };
    return pack(x) | (pack(y) << 21) | (pack(z) << 42);
}

}  // namespace

MeshData BuildVoxelMesh(const std::vector<VoxelCell>& cells) {
    std::unordered_map<uint64_t, int> occupied;
    occupied.reserve(cells.size() * 2);
    std::vector<const VoxelCell*> unique;
    int partCount = 0;
    size_t skipped = 0;
    for (const VoxelCell& c : cells) {
        if (c.part < 0) {
            ++skipped;
            continue;
        }
        // The insert fails for a cell already present, which is how the first part wins. The
        // stored pointers refer into the caller's vector, which stays unchanged during the build.
        if (occupied.emplace(CellKey(c.x, c.y, c.z), c.part).second) {
            unique.push_back(&c);
            partCount = std::max(partCount, c.part + 1);
        }
    }
    if (skipped > 0)
        Log::Warning("voxel mesh: skipped " + std::to_string(skipped) + " cell(s) with a negative part",
                     "BuildVoxelMesh");

    MeshData mesh;
    std::vector<std::vector<uint32_t>> partIndices(static_cast<size_t>(partCount));
    const glm::ivec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const VoxelCell* c : unique) {
        glm::vec3 centre(static_cast<float>(c->x), static_cast<float>(c->y), static_cast<float>(c->z));
        for (const glm::ivec3& d : dirs) {
            if (occupied.count(CellKey(c->x + d.x, c->y + d.y, c->z + d.z))) continue;
            glm::vec3 n(d);
            // Two in-plane axes of the face.
            glm::vec3 u = d.x != 0 ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
            // For the +x face, u is +y and w is +z. Each face gets its own four vertices, since
            // corners shared between faces would need several normals.
            glm::vec3 w = glm::cross(n, u);
            glm::vec3 f = centre + n * 0.5f;
            glm::vec3 p[4] = {f - 0.5f * u - 0.5f * w, f + 0.5f * u - 0.5f * w, f + 0.5f * u + 0.5f * w,
                              f - 0.5f * u + 0.5f * w};
            const glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            auto base = static_cast<uint32_t>(mesh.vertices.size());
            for (int k = 0; k < 4; ++k) mesh.vertices.push_back({p[k], n, uvs[k]});
            auto& out = partIndices[static_cast<size_t>(c->part)];
            uint32_t tri[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            // Swapping the last two indices of both triangles reverses their winding and leaves
            // the vertices alone.
            if (!FrontFacing(p[0], p[1], p[2], n)) {
                std::swap(tri[1], tri[2]);
                std::swap(tri[4], tri[5]);
            }
            out.insert(out.end(), tri, tri + 6);
        }
    }
    // Parts 0 and 2 alone still give three submeshes, the middle one with a count of 0.
    for (const auto& indices : partIndices) {
        Submesh s{static_cast<uint32_t>(mesh.indices.size()), static_cast<uint32_t>(indices.size())};
        mesh.indices.insert(mesh.indices.end(), indices.begin(), indices.end());
        mesh.submeshes.push_back(s);
    }
    mesh.ComputeBounds();
    return mesh;
}

}  // namespace engine
