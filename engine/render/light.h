#pragma once

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/world_registry.h"
#include "engine/templates/component_registry.h"

namespace engine {

// A directional light shining along its node's forward axis (+z). The renderer uses the first active
// and enabled one (in order of attachment); shadows come from it alone.
//
// Template fields: {"color": [r, g, b, a], "intensity": 1, "shadows": true, "shadowStrength": 0.75}
class Light : public Component, public SerializableComponent {
  public:
    glm::vec4 color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    bool shadows = true;
    // How dark a full shadow is: 0 none, 1 only ambient light left.
    float shadowStrength = 0.75f;

    // The unit direction light travels in, world space.
    glm::vec3 Direction() const;
    uint64_t VisualHash() const override;

    void ReadFields(const nlohmann::json& fields, TemplateBinder& binder) override;
    void WriteFields(nlohmann::json& fields) const override;

  protected:
    // Listed in their world's registry, so the renderer finds them without scanning every component.
    void JoinWorld(WorldRegistry& registry) override { registry.Add(this); }
    void LeaveWorld(WorldRegistry& registry) override { registry.Remove(this); }
};

}  // namespace engine
