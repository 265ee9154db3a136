/*
 * Holds the mesh name and the material slots of a drawn node, and asks for a redraw when its
 * setters change them. Each slot in materials_ points to a shared asset or to the renderer's own
 * copy, which own_ keeps alive at the same index. The two lists must therefore change size
 * together, and a slot must stop pointing to a copy before that copy is freed.
 */
#include "engine/render/mesh_renderer.h"

#include <stdexcept>

#include "engine/core/json_fields.h"
#include "engine/scene/node.h"
#include "engine/scene/visual_hash.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

void Redraw(const Component& c) {
    // A renderer without a node can be set up freely; there is nothing to redraw yet.
    if (c.GetNode()) c.GetWorld().RequestRedrawOf(c.GetNode());
}

}  // namespace

MeshRenderer::MeshRenderer() = default;
MeshRenderer::~MeshRenderer() = default;

uint64_t MeshRenderer::VisualHash() const {
    // A material's colour and texture change through its own setters, which know no world: its version
    // number tells.
    VisualHasher h;
    h.Add(castShadows).Add(receiveShadows);
    for (const auto& m : materials_) {
        const Material* material = m.Get();
        // The address goes in beside the version, because two materials can have the same version
        // number.
        h.Add(material).Add(material ? material->Version() : 0);
    }
    return h.Value();
}

void MeshRenderer::SetMesh(std::string mesh) {
    if (mesh == mesh_) return;
    mesh_ = std::move(mesh);
    Redraw(*this);
}

void MeshRenderer::SetMaterialCount(size_t count) {
    Redraw(*this);
    // Slots are cut before the copies, so none is left pointing to a freed material.
    materials_.resize(count);
    own_.resize(count);
}

Material* MeshRenderer::GetSharedMaterial(size_t index) const {
    return index < materials_.size() ? materials_[index].Get() : nullptr;
}

void MeshRenderer::SetSharedMaterial(size_t index, Material* material) {
    if (index >= materials_.size()) SetMaterialCount(index + 1);
    Redraw(*this);
    materials_[index] = material;
    // The slot already points to the new material when the old copy goes. Setting the own copy
    // itself again keeps it.
    if (own_[index] && own_[index].get() != material) own_[index].reset();
}

bool MeshRenderer::HasOwnMaterial(size_t index) const {
    return index < own_.size() && own_[index] && materials_[index].Get() == own_[index].get();
}

Material* MeshRenderer::GetMaterial(size_t index) {
    // Handed out to be changed, as a rule.
    Redraw(*this);
    if (index >= materials_.size()) SetMaterialCount(index + 1);
    if (HasOwnMaterial(index)) return own_[index].get();
    Material* shared = materials_[index].Get();
    // An empty slot has nothing to copy, so it gets a new default material.
    own_[index] =
        shared ? std::make_unique<Material>(*shared) : std::make_unique<Material>("Default-Material");
    // From here GetSharedMaterial returns the copy as well. It lives on the heap, so its address
    // holds when own_ grows.
    materials_[index] = own_[index].get();
    return own_[index].get();
}

void MeshRenderer::ReadFields(const nlohmann::json& fields, TemplateBinder& binder) {
    json_fields::OnlyKeys(fields, {"mesh", "materials", "castShadows", "receiveShadows"}, "MeshRenderer");
    // Missing keys go back to the defaults here; they do not keep the present values.
    mesh_ = json_fields::StringOr(fields, "mesh", "cube");
    castShadows = json_fields::BoolOr(fields, "castShadows", true);
    receiveShadows = json_fields::BoolOr(fields, "receiveShadows", true);
    materials_.clear();
    own_.clear();
    const nlohmann::json* list = json_fields::Member(fields, "materials");
    if (!list || list->is_null()) return;
    if (!list->is_array()) throw std::runtime_error("'materials' must be a list of material keys");
    SetMaterialCount(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& key = (*list)[i];
        // The slot stays empty but keeps its place: in ["a", null, "b"], "b" is still the material
        // of part 2.
        if (key.is_null()) continue;
        if (!key.is_string()) throw std::runtime_error("'materials' must be a list of material keys");
        materials_[i] = binder.Asset<Material>(key.get<std::string>());
    }
}

// The list keeps one entry per slot, so part numbers survive writing and reading. A null written
// for the default material reads back as an empty slot, for which GetMaterial makes the default
// again.
void MeshRenderer::WriteFields(nlohmann::json& fields) const {
    fields["mesh"] = mesh_;
    nlohmann::json list = nlohmann::json::array();
    for (size_t i = 0; i < materials_.size(); ++i) {
        const Material* m = materials_[i].Get();
        // An own copy is written as the asset it was copied from: templates hold assets, not copies.
        if (m && m->IsInstance())
            list.push_back(m->InstanceOf());
        else if (HasOwnMaterial(i))
            list.push_back(nullptr);  // the default material made in code: no asset to name
        else
            list.push_back(AssetRef(m));
    }
    fields["materials"] = std::move(list);
    fields["castShadows"] = castShadows;
    fields["receiveShadows"] = receiveShadows;
}

}  // namespace engine
