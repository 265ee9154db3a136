#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/render/render_queue.h"

namespace engine {

// The orthographic view of a directional light that covers what receives shadows, reaching back
// towards the light far enough to hold every caster in front of it.
struct ShadowProjection {
    bool valid = false;
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};  // depth 0..1
    glm::mat4 viewProjection{1.0f};
    float texelWorldSize = 0.0f;  // world units per shadow-map texel
};

// Casters count only where they overlap the receivers as seen from the light. Not valid when nothing
// receives shadows or the direction is zero. The covered square is snapped to
// whole texels so the shadow edges do not crawl as the fitted box changes size.
ShadowProjection FitShadow(const glm::vec3& lightDirection, const Bounds& receivers,
                           const std::vector<Bounds>& casters, int mapSize);

}  // namespace engine
