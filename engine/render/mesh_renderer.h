#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/scene/component.h"
#include "engine/scene/world_registry.h"
#include "engine/templates/component_registry.h"

namespace engine {

// What a mesh on a node is drawn with: a built-in mesh by name ("cube", "rounded_cube", "plate",
// "cylinder", "cross", "quad", or one the renderer builds in code) and one material per mesh part.
// Shared materials are assets; GetMaterial(i) makes the renderer's own copy on first use (owned by the
// renderer) and draws with it from then on, so changing its colour leaves the asset alone.
//
// Template fields: {"mesh": "cube", "materials": ["<material key>", ...], "castShadows": true,
//                   "receiveShadows": true}
class MeshRenderer : public Component, public SerializableComponent {
  public:
    MeshRenderer();
    ~MeshRenderer() override;

    const std::string& Mesh() const { return mesh_; }
    void SetMesh(std::string mesh);

    size_t MaterialCount() const { return materials_.size(); }
    // Grows the list with empty slots, or cuts it.
    void SetMaterialCount(size_t count);
    // What part i draws with (the renderer's own copy once GetMaterial made one); null when empty.
    Material* GetSharedMaterial(size_t index = 0) const;
    // Replaces part i's material, dropping the renderer's own copy for that part; grows the list.
    void SetSharedMaterial(size_t index, Material* material);
    void SetSharedMaterial(Material* material) { SetSharedMaterial(0, material); }
    // The renderer's own copy of part i's material, made on first call; grows the list. An empty slot
    // gets a copy of a default white "standard" material.
    Material* GetMaterial(size_t index = 0);
    // Whether part i draws with a copy owned by this renderer.
    bool HasOwnMaterial(size_t index = 0) const;

    bool castShadows = true;
    bool receiveShadows = true;

    uint64_t VisualHash() const override;

    void ReadFields(const nlohmann::json& fields, TemplateBinder& binder) override;
    void WriteFields(nlohmann::json& fields) const override;

  protected:
    // Listed in their world's registry, so the renderer finds them without scanning every component.
    void JoinWorld(WorldRegistry& registry) override { registry.Add(this); }
    void LeaveWorld(WorldRegistry& registry) override { registry.Remove(this); }

  private:
    std::string mesh_ = "cube";
    std::vector<Ref<Material>> materials_;
    std::vector<std::unique_ptr<Material>> own_;  // index-aligned with materials_, null when none
};

}  // namespace engine
