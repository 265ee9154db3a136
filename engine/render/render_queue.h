#pragma once

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/render/mesh.h"

namespace engine {

class Camera;
class Material;
class MeshRenderer;
class Sprite;
class World;

enum class ShaderKind { Standard, Unlit, Transparent };

// The kind a material's shader name selects: "standard", "unlit", "transparent"; anything else draws
// as standard (with one warning per name).
ShaderKind ShaderKindOf(std::string_view shaderName);

// An axis-aligned box in world space.
struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    bool empty = true;

    void Add(const glm::vec3& p);
    void Add(const Bounds& b);
    glm::vec3 Centre() const { return (min + max) * 0.5f; }
    // The eight corners: bit 0 of the index picks max.x, bit 1 max.y, bit 2 max.z.
    std::array<glm::vec3, 8> Corners() const {
        std::array<glm::vec3, 8> out;
        for (int i = 0; i < 8; ++i)
            out[i] = {(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
        return out;
    }
    // The box of a local box under a transform.
    static Bounds Transformed(const glm::vec3& localMin, const glm::vec3& localMax, const glm::mat4& m);
};

// The six planes of a view-projection (depth 0..1 clip space), for culling boxes.
class Frustum {
  public:
    explicit Frustum(const glm::mat4& viewProjection);
    bool Intersects(const Bounds& b) const;

  private:
    std::array<glm::vec4, 6> planes_;
};

// One drawn copy of a mesh part.
struct InstanceData {
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
};

// Everything drawn with one instanced call: a mesh part under one shader state. Materials that differ
// only in colour share a batch, the colour travelling with each instance, so a board of cubes in a few
// colours (and renderers with their own material copies) stays a single call.
struct Batch {
    std::shared_ptr<const MeshData> mesh;
    uint32_t submesh = 0;
    ShaderKind shader = ShaderKind::Standard;
    const Sprite* texture = nullptr;
    bool receiveShadows = true;
    std::vector<InstanceData> instances;
    float farthest = 0.0f;  // largest view depth of an instance (transparent batches draw far first)
    float nearest = 0.0f;   // smallest (opaque batches draw near first)
};

// Meshes that cast shadows: whole meshes (all parts at once, or their shadow proxies), models only.
struct ShadowBatch {
    std::shared_ptr<const MeshData> mesh;
    std::vector<glm::mat4> models;
};

// What one camera draws this frame, gathered from the world without touching the GPU.
struct RenderQueue {
    std::vector<Batch> opaque;       // standard and unlit
    std::vector<Batch> transparent;  // far to near, instances far to near within a batch
    std::vector<ShadowBatch> shadowCasters;
    Bounds visibleBounds;              // every drawn instance
    Bounds receiverBounds;             // drawn instances that receive shadows
    std::vector<Bounds> casterBounds;  // every shadow caster, seen or not
    size_t instanceCount = 0;
    size_t culledCount = 0;

    // Collects the active, enabled mesh renderers of the world that the camera can see (all of them when
    // camera is null), and every shadow caster.
    void Build(World& world, const Camera* camera);
    void Clear();
};

}  // namespace engine
