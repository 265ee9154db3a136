#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/physics/box_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/trail.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/scene/object.h"
#include "engine/templates/component_registry.h"

namespace cubefill {

// The state a template's hierarchy had when it was authored, recorded on its root so that a node taken
// out of a pool can be put back into it. BindData records (the content compiler runs it before it
// captures the template, so the arrays are stored in the template file as this component's fields);
// ResetProp restores, at run time.
//
// Arrays are indexed alike over every node of the hierarchy, the root first, inactive nodes included, in
// depth-first order. Template fields: {"nodes": [path, ...], "childCount": [n, ...], "active": [b, ...],
// "pos": [[x, y, z], ...], "rotate": [[x, y, z, w], ...], "scale": [[x, y, z], ...],
// "collider": path|null, "meshRenderer": path|null}. The engine has no physics bodies, so there is no
// recorded body.
class OfflineData : public engine::Component, public engine::SerializableComponent {
  public:
    engine::Ref<engine::BoxCollider> m_Collider;
    engine::Ref<engine::MeshRenderer> m_MeshRenderer;
    std::vector<engine::Ref<engine::Node>> m_AllNode;
    std::vector<int> m_AllNodeChildCount;
    std::vector<bool> m_AllNodeActive;
    std::vector<glm::vec3> m_Pos;
    std::vector<glm::vec3> m_Scale;
    std::vector<glm::quat> m_Rotate;

    virtual void ResetProp();
    virtual void BindData();

    void ReadFields(const nlohmann::json& fields, engine::TemplateBinder& binder) override;
    void WriteFields(nlohmann::json& fields) const override;

  protected:
    // Restores node i's transform and own active flag, and destroys the children added since that the
    // object pools did not create.
    void ResetNode(size_t index);
    void RecordNodes(const std::vector<engine::Node*>& nodes);
    std::vector<engine::Node*> CollectHierarchy() const;
};

// For UI templates: besides the base state, every node's UI rectangle (anchors, pivot, size and anchored
// position with depth), so a pooled screen comes back laid out as its template was, and the particle
// systems. BindData gives every node that lacks one a UI rectangle first. Extra fields, indexed like the
// base arrays (empty in templates recorded before rectangles were): {"anchorMax": [[x, y], ...],
// "anchorMin": [...], "pivot": [...], "sizeDelta": [...], "anchoredPos": [[x, y, z], ...],
// "particles": [path, ...]}.
class UIOfflineData : public OfflineData {
  public:
    std::vector<glm::vec2> m_AnchorMax;
    std::vector<glm::vec2> m_AnchorMin;
    std::vector<glm::vec2> m_Pivot;
    std::vector<glm::vec2> m_SizeDelta;
    std::vector<glm::vec3> m_AnchoredPos;
    std::vector<engine::Ref<engine::ParticleSystem>> m_Particle;

    void ResetProp() override;
    void BindData() override;
    void ReadFields(const nlohmann::json& fields, engine::TemplateBinder& binder) override;
    void WriteFields(nlohmann::json& fields) const override;

  private:
    void RecordRects();
    void ResetRect(size_t index);
};

// For effect templates: the base state, then every particle system restarted and every trail cleared.
// Extra fields: {"particles": [path, ...], "trails": [path, ...]}.
class EffectOfflineData : public OfflineData {
  public:
    std::vector<engine::Ref<engine::ParticleSystem>> m_Particle;
    std::vector<engine::Ref<engine::TrailRenderer>> m_Trail;

    void ResetProp() override;
    void BindData() override;
    void ReadFields(const nlohmann::json& fields, engine::TemplateBinder& binder) override;
    void WriteFields(nlohmann::json& fields) const override;
};

// Registers "OfflineData", "UIOfflineData" and "EffectOfflineData" with the template registry (the game
// at start-up and the content compiler). Safe to call more than once.
void RegisterOfflineDataComponents();

}  // namespace cubefill
