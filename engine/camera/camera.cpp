/*
 * Converts between world, screen and viewport points and picks the cameras a world draws with. The
 * projection, the inverse mapping and the rays all take their limits from SafeClip, so they agree
 * even when the public fields hold unusable values. Viewport conversions are screen conversions
 * scaled by the target size, and a ray is built from two screen points at different depths.
 */
#include "engine/camera/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/node.h"
#include "engine/scene/visual_hash.h"
#include "engine/scene/world.h"

namespace engine {
// The target size is not part of the hash; its setters ask for a redraw themselves.
uint64_t Camera::VisualHash() const {
    return VisualHasher()
        .Add(fieldOfView)
        .Add(nearClipPlane)
        .Add(farClipPlane)
        .Add(depth)
        .Add(backgroundColor)
        .Add(clearFlags)
        .Add(orthographic)
        .Add(orthographicSize)
        .Value();
}

void Camera::SetTargetSize(int width, int height) {
    targetSize_ = glm::ivec2(width, height);
    // Without a node there is no world to ask, but the size is kept.
    if (GetNode()) GetWorld().RequestRedrawOf(GetNode());
}

void Camera::ClearTargetSize() {
    targetSize_.reset();
    if (GetNode()) GetWorld().RequestRedrawOf(GetNode());
}

void Camera::JoinWorld(WorldRegistry& registry) {
    registry.Add(this);
}

void Camera::LeaveWorld(WorldRegistry& registry) {
    registry.Remove(this);
}

int Camera::PixelWidth() const {
    int w = targetSize_ ? targetSize_->x : GetWorld().GetScreen().width;
    // A screen 0 pixels high counts as 1, so Aspect never divides by zero.
    return std::max(w, 1);
}

int Camera::PixelHeight() const {
    int h = targetSize_ ? targetSize_->y : GetWorld().GetScreen().height;
    return std::max(h, 1);
}

float Camera::Aspect() const {
    return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight());
}

// Replaces NaN and infinity with the default values, then clamps: a field of view of 200 becomes
// 179, an infinite far plane 1000.
Camera::Clip Camera::SafeClip() const {
    auto finiteOr = [](float v, float fallback) { return std::isfinite(v) ? v : fallback; };
    Clip clip;
    clip.fov = std::clamp(finiteOr(fieldOfView, 60.0f), 0.01f, 179.0f);
    clip.nearPlane = finiteOr(nearClipPlane, 0.3f);
    // An orthographic view may start behind the eye; a perspective one may not.
    if (!orthographic) clip.nearPlane = std::max(clip.nearPlane, 1e-4f);
    clip.farPlane = finiteOr(farClipPlane, 1000.0f);
    // The gap grows with the near plane because floats get coarser: 0.001 at near 0.3, but 0.01 at
    // near 1000. A far plane of 0.1 with near 0.3 therefore becomes 0.301.
    float minGap = std::max(1e-3f, std::abs(clip.nearPlane) * 1e-5f);
    if (clip.farPlane < clip.nearPlane + minGap) clip.farPlane = clip.nearPlane + minGap;
    clip.orthoSize = std::max(std::abs(finiteOr(orthographicSize, 5.0f)), 1e-4f);
    return clip;
}

glm::mat4 Camera::ProjectionMatrix() const {
    Clip clip = SafeClip();
    float aspect = Aspect();
    if (orthographic) {
        // Size 5 at aspect 2 shows y from -5 to 5 and x from -10 to 10.
        float h = clip.orthoSize, w = h * aspect;
        return glm::orthoLH_ZO(-w, w, -h, h, clip.nearPlane, clip.farPlane);
    }
    return glm::perspectiveLH_ZO(glm::radians(clip.fov), aspect, clip.nearPlane, clip.farPlane);
}

glm::mat4 Camera::ViewMatrix() const {
    const Node* node = GetNode();
    // The conjugate of a unit quaternion is its inverse, hence the normalize. The world is first
    // moved so the camera is at the origin, then turned.
    glm::mat4 rotation = glm::mat4_cast(glm::conjugate(glm::normalize(node->Rotation())));
    return rotation * glm::translate(glm::mat4(1.0f), -node->Position());
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    glm::vec4 view = ViewMatrix() * glm::vec4(world, 1.0f);
    glm::vec4 clip = ProjectionMatrix() * view;
    // A point in the eye's plane has no projection; nudging w keeps the result finite (and far off-screen).
    float w = clip.w;
    // copysign keeps the sign of w, so the point stays on its side of the eye's plane.
    if (std::abs(w) < 1e-7f) w = std::copysign(1e-7f, w);
    glm::vec2 ndc = glm::vec2(clip) / w;
    // On a target 1920 wide, ndc.x = 0 lands at 960. The returned z is the view depth, not the
    // projected one, which is what ScreenToWorldPoint expects back.
    return {(ndc.x + 1.0f) * 0.5f * static_cast<float>(PixelWidth()),
            (ndc.y + 1.0f) * 0.5f * static_cast<float>(PixelHeight()), view.z};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    Clip clip = SafeClip();
    glm::vec2 ndc(screen.x / static_cast<float>(PixelWidth()) * 2.0f - 1.0f,
                  screen.y / static_cast<float>(PixelHeight()) * 2.0f - 1.0f);
    // The inverse of the projection, worked out by hand: inverting the matrix in single precision loses
    // digits with a far plane thousands of near planes away. In perspective the half extents grow with
    // depth, so depth 0 gives the camera's position.
    float halfHeight = orthographic ? clip.orthoSize : std::tan(glm::radians(clip.fov) * 0.5f) * screen.z;
    // With a 90 degree field of view at depth 10 the half height is 10, so ndc.y = 0.5 lies 5
    // units above the axis.
    glm::vec3 view(ndc.x * halfHeight * Aspect(), ndc.y * halfHeight, screen.z);
    const Node* node = GetNode();
    return node->Position() + glm::normalize(node->Rotation()) * view;
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    glm::vec3 s = WorldToScreenPoint(world);
    return {s.x / static_cast<float>(PixelWidth()), s.y / static_cast<float>(PixelHeight()), s.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
    return ScreenToWorldPoint({viewport.x * static_cast<float>(PixelWidth()),
                               viewport.y * static_cast<float>(PixelHeight()), viewport.z});
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
    Clip clip = SafeClip();
    // SafeClip keeps the far plane beyond the near one, so the two points differ and the direction
    // can be normalized. In an orthographic view the origin moves with the pixel and the rays run
    // parallel.
    glm::vec3 origin = ScreenToWorldPoint({screen, clip.nearPlane});
    glm::vec3 beyond = ScreenToWorldPoint({screen, clip.farPlane});
    return {origin, glm::normalize(beyond - origin)};
}

Camera* Camera::Main(const World& world) {
    for (Camera* c : world.Registry().List<Camera>())
        if (c->IsActiveAndEnabled() && c->GetNode()->CompareTag("MainCamera")) return c;
    return nullptr;
}

std::vector<Camera*> Camera::AllActive(const World& world) {
    std::vector<Camera*> cameras;
    for (Camera* c : world.Registry().List<Camera>())
        if (c->IsActiveAndEnabled()) cameras.push_back(c);
    // The sort must be stable: equal depths keep the registry's order.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return cameras;
}

Camera* Camera::Main() {
    // With no current world this gives null, just as when no camera qualifies.
    const World* world = World::Current();
    return world ? Main(*world) : nullptr;
}

std::vector<Camera*> Camera::AllActive() {
    const World* world = World::Current();
    return world ? AllActive(*world) : std::vector<Camera*>();
}

}  // namespace engine
