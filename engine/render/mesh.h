#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace engine {

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
};

// A run of indices drawn with one material: part i of a mesh uses its renderer's material i.
struct Submesh {
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
};

// Triangle lists in the engine's left-handed space. A triangle (a, b, c) is front-facing when it winds
// counter-clockwise on screen; in world terms its arithmetic cross(b - a, c - a) points against the
// outward normal (see FrontFacing).
struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<Submesh> submeshes;
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
    // A simpler mesh of about the same shape that the shadow map draws instead (a rounded cube's plain
    // cube); null to cast with this mesh itself.
    std::shared_ptr<const MeshData> shadowProxy;

    size_t TriangleCount() const { return indices.size() / 3; }
    // Recomputes the bounds from the vertices (zero box when there are none).
    void ComputeBounds();
};

// Whether triangle (a, b, c) faces the side the normal points to, under the engine's winding rule.
inline bool FrontFacing(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& normal) {
    return glm::dot(glm::cross(b - a, c - a), normal) < 0.0f;
}

// Appends geometry to a mesh, choosing the winding from the given normals so every face is front-facing
// from the side its normal points to.
class MeshBuilder {
  public:
    explicit MeshBuilder(MeshData& mesh) : mesh_(mesh) {}

    uint32_t AddVertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv);
    // A triangle of existing vertices, flipped if needed so it faces `facing`.
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c, const glm::vec3& facing);
    // A flat quad with corners in order around its edge (either direction).
    void AddQuad(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3,
                 const glm::vec3& normal);
    // An axis-free box: centre, three half-axis vectors (mutually perpendicular).
    void AddBox(const glm::vec3& centre, const glm::vec3& halfX, const glm::vec3& halfY,
                const glm::vec3& halfZ);

    // Closes the indices added since the last call (or the start) into a submesh.
    void EndSubmesh();

  private:
    MeshData& mesh_;
    uint32_t submeshStart_ = 0;
};

}  // namespace engine
