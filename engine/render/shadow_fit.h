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
    // In the light's view: the covered square's centre and half size, the depth range.
    glm::vec2 mid{0.0f};
    float half = 0.0f;
    float zNear = 0.0f, zFar = 0.0f;
    glm::vec3 direction{0.0f};  // unit
    int mapSize = 0;
};

// The part of the receivers' box the camera sees: its height range cut to the camera's view
// (`cameraViewProjection` with depth 0..1). A ground stretching far beyond the screen would otherwise
// spread the shadow map over all of it, a few texels to a cube. The whole box when the view misses it.
Bounds VisibleReceivers(const Bounds& receivers, const glm::mat4& cameraViewProjection);

// Casters count only where they overlap the receivers as seen from the light. Not valid when nothing
// receives shadows or the direction is zero. The covered square is snapped to
// whole texels so the shadow edges do not crawl as the fitted box changes size.
ShadowProjection FitShadow(const glm::vec3& lightDirection, const Bounds& receivers,
                           const std::vector<Bounds>& casters, int mapSize);

// The same, kept steady from frame to frame: the last fit stays while it still covers what this
// frame needs and is not much larger; when it has to change, the new one is made a little larger
// (square and depth range), so a block lifted and dragged about does not change the light's
// projection, and with it every shadow edge on screen, in every frame. The first fit is FitShadow's.
ShadowProjection SteadyShadow(const ShadowProjection& last, const glm::vec3& lightDirection,
                              const Bounds& receivers, const std::vector<Bounds>& casters, int mapSize);

}  // namespace engine
