#pragma once

#include <deque>
#include <glm/glm.hpp>

#include "engine/render/effect_geometry.h"
#include "engine/scene/component.h"
#include "engine/scene/world_registry.h"
#include "engine/templates/component_registry.h"

namespace engine {

// Leaves a fading ribbon behind its node: the node's world position is recorded whenever it has moved
// minVertexDistance since the last point, points older than `time` seconds (game time) are dropped, and
// the ribbon from the oldest point to the node is drawn facing the camera, its width and colour going
// from the start values at the node to the end values at the tail.
//
// Template fields (all optional): {"time", "startWidth", "endWidth", "startColor", "endColor",
// "minVertexDistance", "emitting", "additive"}
class TrailRenderer : public Component, public SerializableComponent {
  public:
    struct Point {
        glm::vec3 position{0.0f};
        double time = 0.0;  // game time it was recorded at
    };

    float time = 0.5f;
    float startWidth = 0.2f;
    float endWidth = 0.0f;
    glm::vec4 startColor{1.0f};
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    float minVertexDistance = 0.05f;
    bool emitting = true;
    bool additive = false;

    // Forgets every point, so a node moved (or taken from a pool) starts a fresh ribbon.
    void Clear() { points_.clear(); }
    size_t PointCount() const { return points_.size(); }
    const std::deque<Point>& Points() const { return points_; }

    // Records and expires points as of game time `now` (Update does this each frame).
    void Advance(double now);
    // Appends the ribbon's triangles in world space; nothing with fewer than two positions.
    void BuildGeometry(const EffectView& view, EffectGeometry& out) const;

    void ReadFields(const nlohmann::json& fields, TemplateBinder& binder) override;
    void WriteFields(nlohmann::json& fields) const override;

  protected:
    // Listed in their world's registry, so the renderer finds them without scanning every component.
    void JoinWorld(WorldRegistry& registry) override { registry.Add(this); }
    void LeaveWorld(WorldRegistry& registry) override { registry.Remove(this); }
    void Update() override;

  private:
    std::deque<Point> points_;
    double now_ = 0.0;
};

}  // namespace engine
