#pragma once

#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/physics/ray.h"
#include "engine/scene/component.h"

namespace engine {

class World;

enum class CameraClearFlags { Color, DepthOnly, Nothing };

// A camera looking along its node's forward axis (+z), with its node's up as screen up.
// Screen points are pixels from the bottom-left corner of the target, y up; their z is the depth along
// the camera's forward axis in world units (negative behind the camera). Viewport points are the same
// with x and y from 0 to 1. The node's scale plays no part.
class Camera : public Component {
  public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;  // draw order: lower depths draw first
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    CameraClearFlags clearFlags = CameraClearFlags::Color;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the vertical extent in world units

    uint64_t VisualHash() const override;

    // Renders to a target of its own size (an offscreen texture) instead of the world's screen.
    void SetTargetSize(int width, int height);
    void ClearTargetSize();
    bool HasTargetSize() const { return targetSize_.has_value(); }
    // The target in pixels, at least 1 x 1 so the projections stay finite.
    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;

    // Left-handed, depth from 0 (near) to 1 (far). Out-of-range settings (a field of view outside
    // (0, 180), a near plane at or behind the eye, a far plane before the near one) are clamped here,
    // not in the fields.
    glm::mat4 ProjectionMatrix() const;
    // The inverse of the node's world rotation and position.
    glm::mat4 ViewMatrix() const;

    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    // The world point that shows at screen (x, y) at depth z along the forward axis.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
    // From the near plane through the screen point, with a unit direction.
    Ray ScreenPointToRay(const glm::vec2& screen) const;

    // The first camera of the world, in order of attachment, that is active and enabled and whose node is
    // tagged "MainCamera"; null when there is none.
    static Camera* Main(const World& world);
    // The active and enabled cameras of the world, by depth (equal depths in order of attachment).
    static std::vector<Camera*> AllActive(const World& world);
    // The same for World::Current(), the world the game runs in (none: null, empty).
    static Camera* Main();
    static std::vector<Camera*> AllActive();

  protected:
    void JoinWorld(WorldRegistry& registry) override;
    void LeaveWorld(WorldRegistry& registry) override;

  private:
    struct Clip {
        float fov, nearPlane, farPlane, orthoSize;
    };
    Clip SafeClip() const;

    std::optional<glm::ivec2> targetSize_;
};

}  // namespace engine
