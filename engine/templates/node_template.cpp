/*
 * Parses a node tree from JSON, builds copies of it in a world and writes a live tree back out as
 * JSON. Building takes two passes: the first creates the nodes and components, the second lets the
 * components read their fields, so a reference may point at a node that comes later in the tree.
 * The copy is kept inactive through both, and is placed and activated only once they succeed.
 * Validation runs the same passes in a temporary world, which is how a decoded template with a bad
 * reference is turned away before use.
 */
#include "engine/templates/node_template.h"

#include <stdexcept>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_decoder.h"
#include "engine/core/json_fields.h"
#include "engine/core/log.h"
#include "engine/scene/euler.h"
#include "engine/scene/world.h"
#include "engine/templates/component_registry.h"
#include "engine/templates/template_capture.h"

namespace engine {
namespace {

// --- parsing ---

struct Parser {
    // Counted across the whole recursion, so the limit applies to the entire tree and each
    // template needs a fresh Parser.
    int nodes = 0;

    // Throws at the first problem, and FromJson turns the exception into an error string. The
    // where argument is the parent's path for messages, empty for the root.
    TemplateNode ParseNode(const nlohmann::json& json, int depth, const std::string& where) {
        // Tested on entry, before descending further, which bounds the recursion. The root is
        // depth 0, so kMaxDepth + 1 levels are accepted.
        if (depth > NodeTemplate::kMaxDepth) throw std::runtime_error("nodes nested deeper than allowed");
        if (++nodes > NodeTemplate::kMaxNodes) throw std::runtime_error("too many nodes");
        if (!json.is_object()) throw std::runtime_error(where + ": a node must be a JSON object");
        json_fields::OnlyKeys(json,
                              {"name", "tag", "active", "localPosition", "localEulerAngles", "localRotation",
                               "localScale", "components", "children"},
                              where);
        TemplateNode node;
        const nlohmann::json* name = json_fields::Member(json, "name");
        if (!name || !name->is_string()) throw std::runtime_error(where + ": a node needs a \"name\" string");
        node.name = name->get<std::string>();
        // Paths in messages begin with the root's name, as in "Menu/Panel", unlike template
        // references, which begin below the root.
        const std::string here = where.empty() ? node.name : where + "/" + node.name;
        node.tag = json_fields::StringOr(json, "tag", "Untagged");
        node.active = json_fields::BoolOr(json, "active", true);
        node.localPosition = json_fields::Vec3Or(json, "localPosition", glm::vec3(0.0f));
        node.localScale = json_fields::Vec3Or(json, "localScale", glm::vec3(1.0f));
        const nlohmann::json* euler = json_fields::Member(json, "localEulerAngles");
        const nlohmann::json* rotation = json_fields::Member(json, "localRotation");
        // Both keys set the same localRotation; without this check the quaternion would silently
        // override the angles.
        if (euler && rotation)
            throw std::runtime_error(here + ": give localEulerAngles or localRotation, not both");
        if (euler) node.localRotation = EulerToQuat(json_fields::ToVec3(*euler, "localEulerAngles"));
        if (rotation) node.localRotation = json_fields::ToQuat(*rotation, "localRotation");

        if (const nlohmann::json* components = json_fields::Member(json, "components")) {
            if (!components->is_array()) throw std::runtime_error(here + ": \"components\" must be a list");
            for (const nlohmann::json& c : *components) node.components.push_back(ParseComponent(c, here));
        }
        if (const nlohmann::json* children = json_fields::Member(json, "children")) {
            if (!children->is_array()) throw std::runtime_error(here + ": \"children\" must be a list");
            for (const nlohmann::json& child : *children)
                node.children.push_back(ParseNode(child, depth + 1, here));
        }
        return node;
    }

    static TemplateNode::ComponentSpec ParseComponent(const nlohmann::json& json, const std::string& where) {
        if (!json.is_object()) throw std::runtime_error(where + ": a component must be a JSON object");
        json_fields::OnlyKeys(json, {"type", "enabled", "fields"}, where);
        TemplateNode::ComponentSpec spec;
        spec.type = json_fields::StringOr(json, "type", "");
        if (spec.type.empty()) throw std::runtime_error(where + ": a component needs a \"type\"");
        // Component types must be registered before a template using them is parsed, or the whole
        // template is rejected.
        if (!ComponentRegistry::Has(spec.type))
            throw std::runtime_error(where + ": unknown component type '" + spec.type + "'");
        spec.enabled = json_fields::BoolOr(json, "enabled", true);
        if (const nlohmann::json* fields = json_fields::Member(json, "fields");
            fields && !fields->is_null()) {
            if (!fields->is_object()) throw std::runtime_error(where + ": \"fields\" must be an object");
            spec.fields = *fields;
        }
        return spec;
    }
};

// Counts the node itself as well, so a root with two leaf children gives 3.
int CountNodes(const TemplateNode& node) {
    int count = 1;
    for (const TemplateNode& child : node.children) count += CountNodes(child);
    return count;
}

// --- building ---

// Creates the node, its components (created, not yet woken: the tree is inactive) and its children.
bool BuildTree(World& world, const TemplateNode& spec, Node* parent, Node** out, std::string* error) {
    // The node is handed out before anything below can fail, so that Build can destroy a
    // half-built tree through its root.
    Node* node = world.CreateNode(spec.name, parent);
    *out = node;
    // The root stays inactive until everything is bound; a child takes its own flag at once (it is
    // inactive in the hierarchy through the root either way).
    node->SetActive(parent ? spec.active : false);
    node->SetTag(spec.tag);
    node->SetLocalPosition(spec.localPosition);
    node->SetLocalRotation(spec.localRotation);
    node->SetLocalScale(spec.localScale);
    // Components are attached in the order of the spec with none skipped, because ReadTree pairs
    // spec.components[i] with GetComponentAt(i).
    for (const TemplateNode::ComponentSpec& c : spec.components) {
        std::unique_ptr<Component> component = ComponentRegistry::Create(c.type);
        // Parsing already checked the type, but it may have been unregistered since then.
        if (!component) {
            *error = "unknown component type '" + c.type + "' on '" + node->Path() + "'";
            return false;
        }
        component->SetEnabled(c.enabled);
        node->Attach(std::move(component));
    }
    for (const TemplateNode& child : spec.children) {
        Node* created = nullptr;
        // Only the root's pointer is needed by the caller; a failed child is cleaned up along with
        // the root.
        if (!BuildTree(world, child, node, &created, error)) return false;
    }
    return true;
}

// Lets every component read its fields, in hierarchy order; stops at the first failure.
bool ReadTree(const TemplateNode& spec, Node* node, TemplateBinder& binder, std::string* error) {
    for (size_t i = 0; i < spec.components.size(); ++i) {
        const TemplateNode::ComponentSpec& c = spec.components[i];
        Component* component = node->GetComponentAt(i);
        // Set before the fields are read, since the binder puts this text in front of each root
        // reference it notes.
        binder.SetReading(c.type + " on '" + node->Path() + "'");
        try {
            ComponentRegistry::ReadFields(*component, c.fields, binder);
        } catch (const std::exception& e) {
            // If a lookup had already failed, the binder keeps that earlier reason, so an
            // exception that follows from the null it returned does not hide the cause.
            binder.Fail(std::string("bad fields: ") + e.what());
        }
        // Tested after each component rather than each field: a component reads to its end even
        // when one of its references has failed.
        if (binder.Failed()) {
            *error = c.type + " on '" + node->Path() + "': " + binder.Error();
            return false;
        }
    }
    // Children are paired by index too, which relies on BuildTree having created them in the order
    // of the spec.
    for (size_t i = 0; i < spec.children.size(); ++i)
        if (!ReadTree(spec.children[i], node->GetChild(i), binder, error)) return false;
    return true;
}

// --- capture ---

nlohmann::json CaptureNode(const Node* node) {
    nlohmann::json json;
    json["name"] = node->Name();
    json["tag"] = node->Tag();
    json["active"] = node->ActiveSelf();
    json["localPosition"] = json_fields::Vec3(node->LocalPosition());
    // Written as a quaternion only; adding localEulerAngles beside it would make the parser refuse
    // the result.
    json["localRotation"] = json_fields::Quat(node->LocalRotation());
    json["localScale"] = json_fields::Vec3(node->LocalScale());
    nlohmann::json components = nlohmann::json::array();
    for (size_t i = 0; i < node->ComponentCount(); ++i) {
        const Component* c = node->GetComponentAt(i);
        if (c->IsDestroyed()) continue;
        std::string type = ComponentRegistry::NameOf(*c);
        // The parser rejects unknown types, so writing this component out would make the whole
        // captured template unreadable.
        if (type.empty()) {
            Log::Warning("component " + c->TypeName() + " on '" + node->Path() +
                             "' is not a registered template type; left out",
                         "NodeTemplate::Capture");
            continue;
        }
        nlohmann::json entry;
        entry["type"] = type;
        // Left out when true, which is the parser's default.
        if (!c->Enabled()) entry["enabled"] = false;
        nlohmann::json fields = nlohmann::json::object();
        // The result can be ignored because NameOf has just found the type. A type without a
        // writer leaves the empty object, which the parser accepts.
        ComponentRegistry::WriteFields(*c, fields);
        entry["fields"] = std::move(fields);
        components.push_back(std::move(entry));
    }
    // An empty list is omitted, and the parser reads a missing key as no components; children
    // below work the same way.
    if (!components.empty()) json["components"] = std::move(components);
    nlohmann::json children = nlohmann::json::array();
    for (size_t i = 0; i < node->ChildCount(); ++i)
        if (const Node* child = node->GetChild(i); !child->IsDestroyed())
            children.push_back(CaptureNode(child));
    if (!children.empty()) json["children"] = std::move(children);
    return json;
}

// A template file's bytes to a checked template. References can only be checked by binding them; a bad
// one makes the template corrupt here rather than failing every later instantiation.
std::unique_ptr<Asset> DecodeTemplate(std::string name, std::string_view bytes, AssetBundle* own,
                                      std::string* error) {
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
        *error = std::string("bad JSON: ") + e.what();
        return nullptr;
    }
    std::unique_ptr<NodeTemplate> prefab = NodeTemplate::FromJson(std::move(name), json, error);
    if (!prefab) return nullptr;
    // The bundle must be set before validation, because binding resolves asset keys through it.
    prefab->SetOwnBundle(own);
    if (!prefab->ValidateNotingRootReferences(error)) return nullptr;
    return prefab;
}

// Anything that uses templates links this file, so the asset layer can decode them from then on.
const bool kTemplateDecoderInstalled = (SetTemplateDecoder(&DecodeTemplate), true);

}  // namespace

NodeTemplate::NodeTemplate(std::string name, TemplateNode root, nlohmann::json source)
    : Asset(std::move(name)), root_(std::move(root)), source_(std::move(source)) {}

// Returns null on failure, with the reason in error when one is given. The source JSON is copied
// and kept beside the parsed tree.
std::unique_ptr<NodeTemplate> NodeTemplate::FromJson(std::string name, const nlohmann::json& json,
                                                     std::string* error) {
    try {
        Parser parser;
        TemplateNode root = parser.ParseNode(json, 0, "");
        return std::make_unique<NodeTemplate>(std::move(name), std::move(root), json);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

int NodeTemplate::NodeCount() const {
    return CountNodes(root_);
}

AssetBundle* NodeTemplate::OwnBundle() const {
    return bundle_.Get();
}

void NodeTemplate::SetOwnBundle(AssetBundle* bundle) {
    bundle_ = bundle;
}

// On success the root is still inactive and has no parent; the caller places and activates it. On
// failure the partial tree is destroyed, null is returned and error holds the reason.
Node* NodeTemplate::Build(World& world, std::string* error, std::vector<std::string>* rootReferences) const {
    Node* root = nullptr;
    bool ok = BuildTree(world, root_, nullptr, &root, error);
    if (ok) {
        // One binder serves the whole tree, so node paths in every component start from this root,
        // however deep the component sits.
        TemplateBinder binder(root, bundle_.Get());
        ok = ReadTree(root_, root, binder, error);
        // Replaces the caller's list instead of adding to it. After a failed read it holds just
        // the references noted up to that point.
        if (rootReferences) *rootReferences = binder.RootReferences();
    }
    if (!ok) {
        root->Destroy();
        return nullptr;
    }
    return root;
}

Node* NodeTemplate::TryInstantiate(World& world, Node* parent, std::string* error) const {
    std::string ignored;
    // Build and the checks below write through error without testing it, so a caller's null is
    // pointed at a local string.
    if (!error) error = &ignored;
    if (parent && (parent->IsDestroyed() || &parent->GetWorld() != &world)) {
        *error = parent->IsDestroyed() ? "the parent is destroyed" : "the parent belongs to another world";
        return nullptr;
    }
    Node* root = Build(world, error);
    if (!root) return nullptr;
    // Now the copy is complete and bound: placing and activating it runs the creation steps.
    if (parent) root->SetParent(parent, false);
    // BuildTree held the root's own flag back; it is applied after SetParent, so activation
    // happens with the copy already under its final parent.
    root->SetActive(root_.active);
    return root;
}

// Same as TryInstantiate, except that a failure is logged here instead of being handed to the
// caller.
Node* NodeTemplate::Instantiate(World& world, Node* parent) const {
    std::string error;
    Node* root = TryInstantiate(world, parent, &error);
    if (!root) {
        const AssetBundle* bundle = bundle_.Get();
        Log::Error("Instantiate '" + Name() + "'" +
                       (bundle ? " (bundle '" + bundle->Name() + "')" : std::string()) + " failed: " + error,
                   "NodeTemplate");
    }
    return root;
}

bool NodeTemplate::Validate(std::string* error) const {
    return ValidateInScratch(error, nullptr);
}

// Not const, unlike Validate, because it stores the noted references in the template.
bool NodeTemplate::ValidateNotingRootReferences(std::string* error) {
    return ValidateInScratch(error, &rootReferences_);
}

bool NodeTemplate::ValidateInScratch(std::string* error, std::vector<std::string>* rootReferences) const {
    // Read before the scratch world exists, so that the caller's current world can be made current
    // again.
    World* previous = World::Current();
    std::string ignored;
    if (!error) error = &ignored;
    bool ok;
    {
        World scratch;
        // Done before Build, so code that asks for the current world while components are created
        // and bound gets the caller's world, not the scratch one. With no earlier world there is
        // nothing to restore.
        if (previous) previous->MakeCurrent();
        // Only success is kept, since the node itself does not outlive the scratch world.
        ok = Build(scratch, error, rootReferences) != nullptr;
    }  // the inactive copy goes with the scratch world; none of its components woke
    return ok;
}

nlohmann::json NodeTemplate::Capture(const Node* root) {
    if (!root || root->IsDestroyed()) return nullptr;
    // Must stay alive until CaptureNode returns: components writing their fields call NodeRef,
    // which needs the running capture to work out paths relative to this root.
    template_capture::Scope scope(root);
    return CaptureNode(root);
}

}  // namespace engine
