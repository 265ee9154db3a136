#include "engine/physics/box_collider.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <limits>

#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

bool IsFinite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

}  // namespace

// Removal keeps the order: attachment order breaks ties between equally near hits.
void BoxCollider::JoinWorld(WorldRegistry& registry) {
    registry.Add(this);
}

void BoxCollider::LeaveWorld(WorldRegistry& registry) {
    registry.Remove(this);
}

const std::vector<BoxCollider*>& BoxCollider::All(const World& world) {
    return world.Registry().List<BoxCollider>();
}

OrientedBox BoxCollider::WorldBox() const {
    const glm::mat4& m = GetNode()->LocalToWorld();
    OrientedBox box;
    box.center = glm::vec3(m * glm::vec4(center, 1.0f));
    for (int i = 0; i < 3; ++i) {
        glm::vec3 axis(m[i]);
        float length = glm::length(axis);
        box.axes[i] = length > 0.0f ? axis / length : glm::vec3(i == 0, i == 1, i == 2);
        box.halfExtents[i] = std::abs(size[i]) * 0.5f * length;
    }
    return box;
}

bool BoxCollider::WorldToLocal(const glm::mat4** worldToLocal) const {
    const glm::mat4& m = GetNode()->LocalToWorld();
    if (!cacheValid_ || m != cachedLocalToWorld_) {
        cachedLocalToWorld_ = m;
        cacheValid_ = true;
        // A zero scale flattens the box into something a ray cannot meaningfully enter.
        invertible_ = glm::determinant(glm::mat3(m)) != 0.0f && IsFinite(m);
        if (invertible_) {
            cachedWorldToLocal_ = glm::affineInverse(m);
            invertible_ = IsFinite(cachedWorldToLocal_);
        }
    }
    *worldToLocal = &cachedWorldToLocal_;
    return invertible_;
}

bool BoxCollider::IntersectRay(const Ray& ray, float maxDistance, float* distance, glm::vec3* normal) const {
    const glm::mat4* toLocal = nullptr;
    if (!WorldToLocal(&toLocal)) return false;
    // An affine map keeps the ray parameter, so t found in local space is the world distance along the
    // unit world direction.
    glm::vec3 o(*toLocal * glm::vec4(ray.origin, 1.0f));
    glm::vec3 d(glm::mat3(*toLocal) * ray.direction);
    glm::vec3 half = glm::abs(size) * 0.5f;
    glm::vec3 lo = center - half;
    glm::vec3 hi = center + half;

    float tEnter = -std::numeric_limits<float>::infinity();
    float tExit = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    float enterSign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0.0f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float inv = 1.0f / d[i];
        float t1 = (lo[i] - o[i]) * inv;
        float t2 = (hi[i] - o[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tEnter) {
            tEnter = t1;
            enterAxis = i;
            enterSign = d[i] > 0.0f ? -1.0f : 1.0f;
        }
        tExit = std::min(tExit, t2);
        if (tEnter > tExit || tExit < 0.0f || tEnter > maxDistance) return false;
    }
    // tEnter < 0: the ray starts inside the box, or the box lies behind it.
    if (enterAxis < 0 || tEnter < 0.0f || tEnter > maxDistance) return false;

    if (distance) *distance = tEnter;
    if (normal) {
        // Normals go through the inverse transpose, i.e. a row of the world-to-local matrix.
        glm::vec3 n((*toLocal)[0][enterAxis], (*toLocal)[1][enterAxis], (*toLocal)[2][enterAxis]);
        *normal = glm::normalize(n * enterSign);
    }
    return true;
}

}  // namespace engine
