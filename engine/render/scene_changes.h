#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "engine/render/pixel_rect.h"
#include "engine/render/render_queue.h"

namespace engine {

class MeshRenderer;
class World;

// What a mesh renderer was drawn as in one frame, kept so the next frame can tell what changed.
struct DrawnState {
    const MeshRenderer* renderer = nullptr;
    // Held, not just compared: a mesh freed and another made at its address must not match.
    std::shared_ptr<const MeshData> mesh;
    glm::mat4 model{1.0f};
    uint64_t look = 0;  // materials (which, their colour, shader and texture) and the shadow flags
    Bounds bounds;      // in the world, of the mesh and its shadow proxy
    bool castShadows = false;

    bool SameAs(const DrawnState& o) const {
        return renderer == o.renderer && mesh == o.mesh && look == o.look && castShadows == o.castShadows &&
               model == o.model;
    }
};

// The world's drawable mesh renderers as the render queue takes them (enabled, with a mesh), in the
// world's order, into states (reused from frame to frame).
void CollectDrawnStates(World& world, std::vector<DrawnState>& states);

// What moved, appeared, vanished or changed its look between two frames: the bounds each such
// renderer had before and has now.
struct SceneChanges {
    std::vector<Bounds> changed;
    std::vector<Bounds> changedCasters;  // of those, the ones that cast shadows (then or now)
    bool Any() const { return !changed.empty(); }
    void Clear() {
        changed.clear();
        changedCasters.clear();
    }
};

// Renderers are matched by identity: in step while both lists agree (the usual case, the world's
// order being stable), through a lookup from the first disagreement on.
void DiffDrawnStates(const std::vector<DrawnState>& before, const std::vector<DrawnState>& after,
                     SceneChanges& changes);

// How far a changed caster's shadow can fall: along the light's direction down to the lowest
// receiver, widened by what the shadow lookup reaches around a point (filter taps, normal offset).
struct ShadowReach {
    glm::vec3 direction{0, -1, 0};
    float floorY = 0.0f;
    float margin = 0.0f;  // world units
};

// The pixels a set of changes can have touched as a camera (viewProjection with depth 0..1) sees them
// on a screen of the given size, with their shadows when shadow is given; clamped to the screen. No
// value when it cannot be bounded (a box reaching behind the camera, a light not shining down): the
// whole screen must be drawn then.
std::optional<PixelRect> ChangedPixels(const SceneChanges& changes, const glm::mat4& viewProjection,
                                       glm::ivec2 screen, const ShadowReach* shadow);
// The same for boxes alone, without shadows.
std::optional<PixelRect> ChangedPixels(const std::vector<Bounds>& boxes, const glm::mat4& viewProjection,
                                       glm::ivec2 screen);

}  // namespace engine
