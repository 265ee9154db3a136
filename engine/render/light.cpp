/*
 * Reads, writes and hashes the fields of a directional light, and takes its direction from the
 * node it sits on.
 */
#include "engine/render/light.h"

#include <algorithm>

#include "engine/core/json_fields.h"
#include "engine/scene/node.h"
#include "engine/scene/visual_hash.h"

namespace engine {

// The direction is not part of the hash: it belongs to the node.
uint64_t Light::VisualHash() const {
    return VisualHasher().Add(color).Add(intensity).Add(shadows).Add(shadowStrength).Value();
}

glm::vec3 Light::Direction() const {
    // Needs a node, so call it on an attached light.
    return glm::normalize(GetNode()->Forward());
}

void Light::ReadFields(const nlohmann::json& fields, TemplateBinder& /*binder*/) {
    using namespace json_fields;
    color = ColorOr(fields, "color", color);
    // A missing key keeps the present value; -2 becomes 0.
    intensity = std::max(0.0f, FloatOr(fields, "intensity", intensity));
    shadows = BoolOr(fields, "shadows", shadows);
    shadowStrength = std::clamp(FloatOr(fields, "shadowStrength", shadowStrength), 0.0f, 1.0f);
}

void Light::WriteFields(nlohmann::json& fields) const {
    fields["color"] = json_fields::Vec4(color);
    fields["intensity"] = intensity;
    fields["shadows"] = shadows;
    fields["shadowStrength"] = shadowStrength;
}

}  // namespace engine
