#pragma once

#include <glm/glm.hpp>
#include <limits>
#include <vector>

#include "engine/physics/ray.h"

namespace engine {

class BoxCollider;
class Node;
class World;

struct RaycastHit {
    BoxCollider* collider = nullptr;
    Node* node = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // unit, facing the ray
    float distance = 0.0f;   // world units from the ray's origin
};

// Ray casts against the box colliders of a world: enabled colliders, not destroyed, on nodes active in the
// hierarchy. The ray's direction need not be unit length (a zero one hits nothing); distances are in world
// units. A ray that starts inside a box does not hit that box, but goes on to hit the boxes beyond. A flat
// scan: fast enough for the board's thousand or so boxes. The forms without a world cast in
// World::Current(), the world the game runs in.
class Physics {
  public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The nearest hit; among equally near ones, the collider attached first. No allocation.
    static bool Raycast(const World& world, const Ray& ray, RaycastHit* hit, float maxDistance = kInfinity,
                        bool hitTriggers = true);
    // Every hit, nearest first.
    static std::vector<RaycastHit> RaycastAll(const World& world, const Ray& ray,
                                              float maxDistance = kInfinity, bool hitTriggers = true);
    // Same, into a caller's buffer (cleared first) so per-frame casts can reuse it. Returns the count.
    static size_t RaycastAll(const World& world, const Ray& ray, std::vector<RaycastHit>& hits,
                             float maxDistance = kInfinity, bool hitTriggers = true);

    static bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance = kInfinity,
                        bool hitTriggers = true);
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                              bool hitTriggers = true);
    static size_t RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance = kInfinity,
                             bool hitTriggers = true);
};

}  // namespace engine
