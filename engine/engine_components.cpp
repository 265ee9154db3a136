/*
 * Ties engine component types to the names they are registered under in ComponentRegistry. Most
 * are registered by name alone, while BoxCollider also supplies a reader and a writer for its
 * fields.
 */
#include "engine/engine_components.h"

#include "engine/core/json_fields.h"
#include "engine/physics/box_collider.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/trail.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/ui_components.h"

namespace engine {

void RegisterEngineComponents() {
    ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
    ComponentRegistry::Register<Light>("Light");
    ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
    ComponentRegistry::Register<TrailRenderer>("TrailRenderer");
    ComponentRegistry::Register<BoxCollider>(
        "BoxCollider",
        [](BoxCollider& box, const nlohmann::json& fields, TemplateBinder&) {
            // Runs before any assignment, so an unknown key throws with the box unchanged. A new
            // field must be added to this list, the reads below and the writer.
            json_fields::OnlyKeys(fields, {"center", "size", "isTrigger"}, "BoxCollider");
            // An absent field resets the box to the default instead of keeping its present value.
            box.center = json_fields::Vec3Or(fields, "center", glm::vec3(0.0f));
            box.size = json_fields::Vec3Or(fields, "size", glm::vec3(1.0f));
            box.isTrigger = json_fields::BoolOr(fields, "isTrigger", false);
        },
        [](const BoxCollider& box, nlohmann::json& fields) {
            fields["center"] = json_fields::Vec3(box.center);
            fields["size"] = json_fields::Vec3(box.size);
            fields["isTrigger"] = box.isTrigger;
        });
    RegisterUIComponents();
}

}  // namespace engine
