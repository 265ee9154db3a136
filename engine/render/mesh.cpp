/*
 * Appends geometry to a mesh: boxes are made of quads, quads of triangles, and AddTriangle settles
 * the winding for them. Adding does not touch the bounds, so ComputeBounds belongs after the last
 * vertex, and EndSubmesh after the last index of a part.
 */
#include "engine/render/mesh.h"

#include <algorithm>

namespace engine {

void MeshData::ComputeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = glm::vec3(0.0f);
        return;
    }
    // Starting from zero instead would pull the origin into the box.
    boundsMin = boundsMax = vertices.front().position;
    for (const Vertex& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

uint32_t MeshBuilder::AddVertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv) {
    mesh_.vertices.push_back({position, normal, uv});
    return static_cast<uint32_t>(mesh_.vertices.size() - 1);
}

void MeshBuilder::AddTriangle(uint32_t a, uint32_t b, uint32_t c, const glm::vec3& facing) {
    const auto& v = mesh_.vertices;
    // Swapping two corners turns the cross product round. For (0,0,0), (1,0,0), (0,1,0) facing +z
    // the dot product is 1, not negative, so a, c, b is stored.
    if (!FrontFacing(v[a].position, v[b].position, v[c].position, facing)) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
}

void MeshBuilder::AddQuad(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3,
                          const glm::vec3& normal) {
    uint32_t i0 = AddVertex(p0, normal, {0, 0});
    uint32_t i1 = AddVertex(p1, normal, {1, 0});
    uint32_t i2 = AddVertex(p2, normal, {1, 1});
    uint32_t i3 = AddVertex(p3, normal, {0, 1});
    AddTriangle(i0, i1, i2, normal);
    AddTriangle(i0, i2, i3, normal);
}

void MeshBuilder::AddBox(const glm::vec3& c, const glm::vec3& hx, const glm::vec3& hy, const glm::vec3& hz) {
    // Each face: its outward axis n and two in-plane axes (u, v) so corners run around the edge.
    const glm::vec3 axes[3] = {hx, hy, hz};
    for (int axis = 0; axis < 3; ++axis) {
        // For axis 1 this picks hz and hx. The corners run the wrong way round for one of the two
        // signs, which AddTriangle corrects. Half axes must not be zero, or the normal cannot be
        // normalised.
        glm::vec3 u = axes[(axis + 1) % 3], w = axes[(axis + 2) % 3];
        for (float sign : {-1.0f, 1.0f}) {
            glm::vec3 n = axes[axis] * sign;
            glm::vec3 centre = c + n;
            AddQuad(centre - u - w, centre + u - w, centre + u + w, centre - u + w, glm::normalize(n));
        }
    }
}

void MeshBuilder::EndSubmesh() {
    auto end = static_cast<uint32_t>(mesh_.indices.size());
    // A first call after 36 indices stores {0, 36}; one after 6 more stores {36, 6}.
    mesh_.submeshes.push_back({submeshStart_, end - submeshStart_});
    submeshStart_ = end;
}

}  // namespace engine
