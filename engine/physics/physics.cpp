/*
 * Casts rays against the box colliders of a world by testing them one after another. A cast first
 * brings the ray to unit length, then a shared scan filters the colliders and passes each hit to a
 * callback, which either keeps the nearest or collects them all. The overloads without a world
 * look up the current one and forward to those that take it. No state is kept between casts.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/box_collider.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// The ray with a unit direction, or false when it has no usable direction.
bool Normalized(const Ray& ray, Ray* out) {
    float length = glm::length(ray.direction);
    // The comparison is negated so that a NaN length fails it as well as a zero one. On failure
    // out is left as it was.
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    *out = {ray.origin, ray.direction / length};
    return true;
}

bool Castable(const BoxCollider* c, bool hitTriggers) {
    return c->IsActiveAndEnabled() && (hitTriggers || !c->isTrigger);
}

// maxDistance is a reference to a local of the caller and is read anew for each collider, so a
// value the callback writes at one hit already limits the next test.
template <typename OnHit>
// onHit may shrink maxDistance to cull what lies beyond.
void Scan(const World& world, const Ray& ray, float& maxDistance, bool hitTriggers, OnHit&& onHit) {
    // A NaN or negative range hits nothing, while zero and infinity are valid ranges.
    if (std::isnan(maxDistance) || maxDistance < 0.0f) return;
    for (BoxCollider* c : BoxCollider::All(world)) {
        if (!Castable(c, hitTriggers)) continue;
        float distance = 0.0f;
        glm::vec3 normal;
        if (c->IntersectRay(ray, maxDistance, &distance, &normal)) onHit(c, distance, normal);
    }
}

RaycastHit MakeHit(const Ray& ray, BoxCollider* c, float distance, const glm::vec3& normal) {
    return {c, c->GetNode(), ray.GetPoint(distance), normal, distance};
}

}  // namespace

bool Physics::Raycast(const World& world, const Ray& ray, RaycastHit* hit, float maxDistance,
                      bool hitTriggers) {
    Ray unit;
    if (!Normalized(ray, &unit)) return false;
    BoxCollider* best = nullptr;
    float bestDistance = 0.0f;
    glm::vec3 bestNormal(0.0f);
    float range = maxDistance;
    Scan(world, unit, range, hitTriggers, [&](BoxCollider* c, float distance, const glm::vec3& normal) {
        // A box exactly at the shrunken range can still be reported, so ties must be refused here.
        // With hits at 5, 3 and 3 in attachment order, the second replaces the first and the third
        // is dropped.
        if (best && distance >= bestDistance) return;
        best = c;
        bestDistance = distance;
        bestNormal = normal;
        // Nothing beyond the nearest hit so far can win; shrinking the range culls later boxes sooner.
        range = distance;
    });
    if (!best) return false;
    // hit may be null when the caller only needs a yes or no. The point is computed from the unit
    // ray, because the distance is measured along that one.
    if (hit) *hit = MakeHit(unit, best, bestDistance, bestNormal);
    return true;
}

std::vector<RaycastHit> Physics::RaycastAll(const World& world, const Ray& ray, float maxDistance,
                                            bool hitTriggers) {
    std::vector<RaycastHit> hits;
    RaycastAll(world, ray, hits, maxDistance, hitTriggers);
    return hits;
}

size_t Physics::RaycastAll(const World& world, const Ray& ray, std::vector<RaycastHit>& hits,
                           float maxDistance, bool hitTriggers) {
    // Cleared before the direction is checked, so an unusable ray does not leave the previous
    // cast's hits in the buffer.
    hits.clear();
    Ray unit;
    if (!Normalized(ray, &unit)) return 0;
    // Unlike in Raycast, the callback leaves the range alone, since farther hits are wanted too.
    float range = maxDistance;
    Scan(world, unit, range, hitTriggers, [&](BoxCollider* c, float distance, const glm::vec3& normal) {
        hits.push_back(MakeHit(unit, c, distance, normal));
    });
    // The scan yields hits in attachment order, and a stable sort keeps that order among equal
    // distances.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits.size();
}

bool Physics::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, bool hitTriggers) {
    const World* world = World::Current();
    return world && Raycast(*world, ray, hit, maxDistance, hitTriggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, bool hitTriggers) {
    std::vector<RaycastHit> hits;
    RaycastAll(ray, hits, maxDistance, hitTriggers);
    return hits;
}

size_t Physics::RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance,
                           bool hitTriggers) {
    const World* world = World::Current();
    if (!world) {
        hits.clear();
        return 0;
    }
    return RaycastAll(*world, ray, hits, maxDistance, hitTriggers);
}

}  // namespace engine
