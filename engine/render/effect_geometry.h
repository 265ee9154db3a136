#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine {

// Camera-facing effect geometry (particles, trails) in world space, built on the CPU each frame and
// drawn as indexed triangles with alpha or additive blending.
struct EffectVertex {
    glm::vec3 position{0.0f};
    glm::vec2 uv{0.0f};
    glm::vec4 color{1.0f};
};

struct EffectGeometry {
    std::vector<EffectVertex> vertices;
    std::vector<uint32_t> indices;
    void Clear() {
        vertices.clear();
        indices.clear();
    }
};

// What a camera looks like to effects that face it.
struct EffectView {
    glm::vec3 position{0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
};

}  // namespace engine
