#include "engine/render/shadow_fit.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {
namespace {

void Corners(const Bounds& b, glm::vec3 out[8]) {
    for (int i = 0; i < 8; ++i)
        out[i] = {(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z};
}

}  // namespace

ShadowProjection FitShadow(const glm::vec3& lightDirection, const Bounds& receivers,
                           const std::vector<Bounds>& casters, int mapSize) {
    ShadowProjection s;
    if (receivers.empty || glm::length(lightDirection) < 1e-6f || mapSize <= 0) return s;
    glm::vec3 dir = glm::normalize(lightDirection);
    glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::vec3 centre = receivers.Centre();
    s.view = glm::lookAtLH(centre - dir, centre, up);

    glm::vec3 corners[8];
    Corners(receivers, corners);
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const glm::vec3& c : corners) {
        glm::vec3 p(s.view * glm::vec4(c, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Casters between the light and the receivers: only their nearest depth matters, and only for
    // casters whose shadow can reach the receivers.
    for (const Bounds& caster : casters) {
        Corners(caster, corners);
        glm::vec3 clo(1e30f), chi(-1e30f);
        for (const glm::vec3& c : corners) {
            glm::vec3 p(s.view * glm::vec4(c, 1.0f));
            clo = glm::min(clo, p);
            chi = glm::max(chi, p);
        }
        if (chi.x < lo.x || clo.x > hi.x || chi.y < lo.y || clo.y > hi.y) continue;
        lo.z = std::min(lo.z, clo.z);
    }

    // A square in whole texels, a little larger than the receivers so PCF taps at the rim stay inside.
    float extent = std::max(hi.x - lo.x, hi.y - lo.y);
    float texel = std::max(extent, 1e-3f) / static_cast<float>(std::max(mapSize - 8, 1));
    float half = texel * static_cast<float>(mapSize) * 0.5f;
    glm::vec2 mid((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
    mid = glm::floor(mid / texel) * texel;
    float zNear = lo.z - 0.5f, zFar = hi.z + 0.5f;
    s.projection = glm::orthoLH_ZO(mid.x - half, mid.x + half, mid.y - half, mid.y + half, zNear, zFar);
    s.viewProjection = s.projection * s.view;
    s.texelWorldSize = texel;
    s.valid = true;
    return s;
}

}  // namespace engine
