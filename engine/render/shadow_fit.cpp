#include "engine/render/shadow_fit.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {
namespace {

// How much larger a refit of a changing scene is made than needed: the square (a factor) and the
// depth range towards the light (world units); how much larger than needed a kept fit may be.
constexpr float kSquareHeadroom = 1.06f;
constexpr float kNearHeadroom = 1.5f;
constexpr float kKeptSquareSlack = 1.15f;
constexpr float kKeptDepthSlack = 3.0f;

// What the light must cover, in its view: the receivers' box, reaching back to the nearest caster
// whose shadow can fall on them.
void NeededBox(const glm::mat4& view, const Bounds& receivers, const std::vector<Bounds>& casters,
               glm::vec3& lo, glm::vec3& hi) {
    lo = glm::vec3(1e30f);
    hi = glm::vec3(-1e30f);
    for (const glm::vec3& c : receivers.Corners()) {
        glm::vec3 p(view * glm::vec4(c, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Casters between the light and the receivers: only their nearest depth matters, and only for
    // casters whose shadow can reach the receivers.
    for (const Bounds& caster : casters) {
        glm::vec3 clo(1e30f), chi(-1e30f);
        for (const glm::vec3& c : caster.Corners()) {
            glm::vec3 p(view * glm::vec4(c, 1.0f));
            clo = glm::min(clo, p);
            chi = glm::max(chi, p);
        }
        if (chi.x < lo.x || clo.x > hi.x || chi.y < lo.y || clo.y > hi.y) continue;
        lo.z = std::min(lo.z, clo.z);
    }
}

glm::mat4 LightView(const glm::vec3& dir, const Bounds& receivers) {
    glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::vec3 centre = receivers.Centre();
    return glm::lookAtLH(centre - dir, centre, up);
}

// A square in whole texels, a little larger than the box so PCF taps at the rim stay inside.
ShadowProjection Fit(const glm::mat4& view, const glm::vec3& dir, glm::vec3 lo, glm::vec3 hi, int mapSize,
                     float squareGrowth, float nearHeadroom) {
    ShadowProjection s;
    s.view = view;
    float extent = std::max(hi.x - lo.x, hi.y - lo.y) * squareGrowth;
    float texel = std::max(extent, 1e-3f) / static_cast<float>(std::max(mapSize - 8, 1));
    float half = texel * static_cast<float>(mapSize) * 0.5f;
    glm::vec2 mid((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
    mid = glm::floor(mid / texel) * texel;
    float zNear = lo.z - 0.5f - nearHeadroom, zFar = hi.z + 0.5f;
    s.projection = glm::orthoLH_ZO(mid.x - half, mid.x + half, mid.y - half, mid.y + half, zNear, zFar);
    s.viewProjection = s.projection * s.view;
    s.texelWorldSize = texel;
    s.mid = mid;
    s.half = half;
    s.zNear = zNear;
    s.zFar = zFar;
    s.direction = dir;
    s.mapSize = mapSize;
    s.valid = true;
    return s;
}

}  // namespace

Bounds VisibleReceivers(const Bounds& receivers, const glm::mat4& cameraViewProjection) {
    if (receivers.empty) return receivers;
    const glm::mat4 inverse = glm::inverse(cameraViewProjection);
    glm::vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 p =
            inverse * glm::vec4((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : 0.0f, 1.0f);
        if (!(std::abs(p.w) > 1e-12f)) return receivers;
        corners[i] = glm::vec3(p) / p.w;
        if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y) || !std::isfinite(corners[i].z))
            return receivers;
    }
    // The view's part of the receivers' height slab is a convex solid whose corners lie on the view's
    // twelve edges (the edges' pieces inside the slab): their box is its box.
    const float lo = receivers.min.y, hi = receivers.max.y;
    Bounds seen;
    for (int a = 0; a < 8; ++a)
        for (int bit = 1; bit < 8; bit <<= 1) {
            if (a & bit) continue;
            const glm::vec3 p = corners[a], q = corners[a | bit];
            float t0 = 0.0f, t1 = 1.0f;
            const float dy = q.y - p.y;
            if (std::abs(dy) < 1e-9f) {
                if (p.y < lo || p.y > hi) continue;
            } else {
                float ta = (lo - p.y) / dy, tb = (hi - p.y) / dy;
                if (ta > tb) std::swap(ta, tb);
                t0 = std::max(t0, ta);
                t1 = std::min(t1, tb);
                if (t0 > t1) continue;
            }
            seen.Add(p + (q - p) * t0);
            seen.Add(p + (q - p) * t1);
        }
    if (seen.empty) return receivers;
    Bounds cut = receivers;
    cut.min.x = std::max(receivers.min.x, seen.min.x);
    cut.max.x = std::min(receivers.max.x, seen.max.x);
    cut.min.z = std::max(receivers.min.z, seen.min.z);
    cut.max.z = std::min(receivers.max.z, seen.max.z);
    if (cut.min.x > cut.max.x || cut.min.z > cut.max.z) return receivers;
    return cut;
}

ShadowProjection FitShadow(const glm::vec3& lightDirection, const Bounds& receivers,
                           const std::vector<Bounds>& casters, int mapSize) {
    if (receivers.empty || glm::length(lightDirection) < 1e-6f || mapSize <= 0) return {};
    glm::vec3 dir = glm::normalize(lightDirection);
    glm::mat4 view = LightView(dir, receivers);
    glm::vec3 lo, hi;
    NeededBox(view, receivers, casters, lo, hi);
    return Fit(view, dir, lo, hi, mapSize, 1.0f, 0.0f);
}

ShadowProjection SteadyShadow(const ShadowProjection& last, const glm::vec3& lightDirection,
                              const Bounds& receivers, const std::vector<Bounds>& casters, int mapSize) {
    if (!last.valid || receivers.empty || glm::length(lightDirection) < 1e-6f || mapSize <= 0)
        return FitShadow(lightDirection, receivers, casters, mapSize);
    glm::vec3 dir = glm::normalize(lightDirection);
    if (dir == last.direction && mapSize == last.mapSize) {
        // What this frame needs, seen in the last fit's view (the same light, so only shifted).
        glm::vec3 lo, hi;
        NeededBox(last.view, receivers, casters, lo, hi);
        const float rim = 4.0f * last.texelWorldSize;
        const float extent = std::max(hi.x - lo.x, hi.y - lo.y);
        const bool covered = lo.x >= last.mid.x - last.half + rim && hi.x <= last.mid.x + last.half - rim &&
                             lo.y >= last.mid.y - last.half + rim && hi.y <= last.mid.y + last.half - rim &&
                             lo.z - 0.5f >= last.zNear && hi.z + 0.5f <= last.zFar;
        const bool snug = 2.0f * last.half <= extent * kKeptSquareSlack * static_cast<float>(mapSize) /
                                                  static_cast<float>(std::max(mapSize - 8, 1)) &&
                          lo.z - 0.5f - last.zNear <= kKeptDepthSlack &&
                          last.zFar - (hi.z + 0.5f) <= kKeptDepthSlack;
        if (covered && snug) return last;
    }
    glm::mat4 view = LightView(dir, receivers);
    glm::vec3 lo, hi;
    NeededBox(view, receivers, casters, lo, hi);
    return Fit(view, dir, lo, hi, mapSize, kSquareHeadroom, kNearHeadroom);
}

}  // namespace engine
