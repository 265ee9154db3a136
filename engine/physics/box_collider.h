#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/physics/ray.h"
#include "engine/scene/component.h"

namespace engine {

class World;

// A box in the world: centre, three unit axes and the half extent along each.
struct OrientedBox {
    glm::vec3 center{0.0f};
    glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    glm::vec3 halfExtents{0.5f};
};

// A box-shaped collider: `center` and `size` are in the node's local units, so the node's position,
// rotation and scale (its parents' included) place, turn and stretch the box.
class BoxCollider : public Component {
  public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    // Triggers take part in ray casts unless the cast leaves them out; they never block anything.
    bool isTrigger = false;

    // The box in world space. Exact unless a parent with non-uniform scale is rotated against it (the box
    // is then sheared); ray casts use the exact transform either way.
    OrientedBox WorldBox() const;

    // Where a ray with a unit direction enters this box within maxDistance. A ray that starts inside the
    // box does not hit it, as in mainstream engines; one that starts on its surface hits at distance 0.
    // Ignores the enabled and active flags: Physics::Raycast filters those.
    bool IntersectRay(const Ray& ray, float maxDistance, float* distance, glm::vec3* normal) const;

    // The box colliders of a world, in order of attachment (destroyed ones awaiting the end of the frame
    // included). For the ray casts.
    static const std::vector<BoxCollider*>& All(const World& world);

  protected:
    void JoinWorld(WorldRegistry& registry) override;
    void LeaveWorld(WorldRegistry& registry) override;

  private:
    // The inverse of the node's world matrix, recomputed only when that matrix changes: a scan of a
    // thousand boxes would otherwise invert a thousand matrices per cast.
    bool WorldToLocal(const glm::mat4** worldToLocal) const;

    mutable glm::mat4 cachedLocalToWorld_{0.0f};
    mutable glm::mat4 cachedWorldToLocal_{1.0f};
    mutable bool cacheValid_ = false;
    mutable bool invertible_ = false;
};

}  // namespace engine
