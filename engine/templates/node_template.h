#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/scene/object.h"

namespace engine {

class AssetBundle;
class Node;
class World;

// One node of a template, as parsed.
struct TemplateNode {
    struct ComponentSpec {
        std::string type;
        bool enabled = true;
        nlohmann::json fields = nlohmann::json::object();
    };
    std::string name;
    std::string tag = "Untagged";
    bool active = true;
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};
    std::vector<ComponentSpec> components;
    std::vector<TemplateNode> children;
};

// A node tree stored as JSON (.prefab):
//   {"name": "fang", "tag": "Untagged", "active": true,
//    "localPosition": [0, 0, 0], "localEulerAngles": [0, 90, 0],   (or "localRotation": [x, y, z, w])
//    "localScale": [1, 1, 1],
//    "components": [{"type": "MeshRenderer", "enabled": true, "fields": {...}}],
//    "children": [ ...nodes... ]}
// Every key but "name" may be left out. Component types are registry names (ComponentRegistry); their
// fields are read by the component (references: see TemplateBinder).
class NodeTemplate : public Asset {
  public:
    static constexpr AssetType kType = AssetType::Template;
    // Nesting deeper than this, or more nodes than kMaxNodes, is refused as corrupt.
    static constexpr int kMaxDepth = 64;
    static constexpr int kMaxNodes = 100000;

    NodeTemplate(std::string name, TemplateNode root, nlohmann::json source);
    AssetType Type() const override { return kType; }

    // Parses template JSON; null with *error set when it is malformed. The component types must be
    // registered. References are not checked here (that needs an instantiation).
    static std::unique_ptr<NodeTemplate> FromJson(std::string name, const nlohmann::json& json,
                                                  std::string* error);

    // Deep-copies the tree into the world: the copy is built inactive, its components are created and
    // read their fields, references are bound, and only then is it moved under `parent` (or made a
    // root) with the template's own active flag, so every Awake sees bound references. The copy keeps
    // the template's local transform. On failure (unknown type, bad reference, a parent in another world
    // or destroyed) the partial copy is destroyed, one error is logged and null is returned.
    Node* Instantiate(World& world, Node* parent = nullptr) const;
    // Same, reporting the failure instead of logging it.
    Node* TryInstantiate(World& world, Node* parent, std::string* error) const;
    // Binds every reference by instantiating into a scratch world that is thrown away at once (no
    // component of it wakes). False with *error set when an instantiation would fail.
    bool Validate(std::string* error) const;
    // Validate, keeping the references to the template's own root it finds (TemplateBinder::RootReferences);
    // the asset layer runs it on every template it decodes.
    bool ValidateNotingRootReferences(std::string* error);
    const std::vector<std::string>& RootReferences() const { return rootReferences_; }

    // Writes a node tree (inactive nodes included, destroyed ones left out) back to template JSON:
    // transforms as localPosition / localRotation (quaternion) / localScale, and every component whose
    // type is registered, with its fields. Components of unregistered types are left out with a warning.
    static nlohmann::json Capture(const Node* root);

    const TemplateNode& Root() const { return root_; }
    // The JSON the template was read from.
    const nlohmann::json& Source() const { return source_; }
    int NodeCount() const;

    // The bundle whose assets references look up first; null for the resources folder.
    AssetBundle* OwnBundle() const;
    void SetOwnBundle(AssetBundle* bundle);

  private:
    // The bound copy as an inactive root node, or null (partial copy destroyed) with *error set.
    Node* Build(World& world, std::string* error, std::vector<std::string>* rootReferences = nullptr) const;
    bool ValidateInScratch(std::string* error, std::vector<std::string>* rootReferences) const;

    TemplateNode root_;
    nlohmann::json source_;
    Ref<AssetBundle> bundle_;
    std::vector<std::string> rootReferences_;
};

}  // namespace engine
