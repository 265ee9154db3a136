/*
 * Turns the paths, asset keys and type names held in template JSON into live nodes, assets and
 * components, and back into JSON values for capture. The binder resolves references against one
 * copy's root and bundle and remembers the first failure, so a component can do several lookups
 * before its caller tests Failed() once. The registry is one table keyed by type name. Creating
 * goes from name to entry, while reading and writing fields start from a live component and scan
 * the table for its exact type.
 */
#include "engine/templates/component_registry.h"

#include <charconv>
#include <map>

#include "engine/assets/asset_lookup.h"
#include "engine/core/log.h"
#include "engine/templates/template_capture.h"

namespace engine {
namespace {

// The index of a "#N" segment, or -1 for a name.
long IndexSegment(std::string_view segment) {
    if (segment.size() < 2 || segment.front() != '#') return -1;
    long index = -1;
    auto [end, ec] = std::from_chars(segment.data() + 1, segment.data() + segment.size(), index);
    // The digits must fill the rest of the segment: "#3" gives 3, while "#3a", "#-1" and a number
    // too large for a long give -1 and are matched as child names.
    if (ec != std::errc() || end != segment.data() + segment.size() || index < 0) return -1;
    return index;
}

}  // namespace

// --- TemplateBinder ---

TemplateBinder::TemplateBinder(engine::Node* root, AssetBundle* bundle) : root_(root), bundle_(bundle) {}

// Takes one segment per turn and skips empty ones, so "" and "/" both give the root and "A//B"
// equals "A/B". "Panel/#1" finds the first live child named Panel, then that node's second live
// child.
engine::Node* TemplateBinder::Resolve(engine::Node* root, std::string_view path) {
    engine::Node* at = root;
    while (at && !path.empty()) {
        size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (segment.empty()) continue;
        engine::Node* next = nullptr;
        long wanted = IndexSegment(segment);
        long live = 0;
        for (size_t i = 0; i < at->ChildCount() && !next; ++i) {
            engine::Node* child = at->GetChild(i);
            // Destroyed children take no index: if the first of three children is destroyed, "#0"
            // is the second.
            if (child->IsDestroyed()) continue;
            if (wanted >= 0 ? live == wanted : child->Name() == segment) next = child;
            ++live;
        }
        // Without a match this becomes null, which ends the walk even when segments remain.
        at = next;
    }
    return at;
}

engine::Node* TemplateBinder::Node(const std::string& path) {
    engine::Node* node = Resolve(root_, path);
    if (!node) Fail("no node at path '" + path + "'");
    return node;
}

engine::Asset* TemplateBinder::Asset(const std::string& key) {
    std::string why;
    engine::Asset* asset = ResolveAssetKey(key, bundle_, &why);
    if (!asset) Fail(why);
    return asset;
}

// The returned pointer aims into the fields object, so it holds only while that JSON is alive and
// unchanged. A null result alone does not tell an absent reference from a wrong type; Failed()
// does.
const std::string* TemplateBinder::ReadPath(const nlohmann::json& fields, std::string_view key) {
    if (!fields.is_object()) return nullptr;
    auto it = fields.find(key);
    if (it == fields.end() || it->is_null()) return nullptr;
    if (!it->is_string()) {
        Fail("field '" + std::string(key) + "' must be a path or key string, or null");
        return nullptr;
    }
    return it->get_ptr<const std::string*>();
}

engine::Node* TemplateBinder::NodeField(const nlohmann::json& fields, std::string_view key) {
    const std::string* path = ReadPath(fields, key);
    if (!path) return nullptr;
    engine::Node* node = Node(*path);
    NoteRootReference(node, key, *path);
    return node;
}

void TemplateBinder::NoteRootReference(const engine::Node* node, std::string_view key,
                                       const std::string& path) {
    if (!node || node != root_) return;
    rootReferences_.push_back((reading_.empty() ? std::string("a component") : reading_) + ": field '" +
                              std::string(key) + "' refers to the template's root through '" + path + "'");
}

engine::Asset* TemplateBinder::AssetField(const nlohmann::json& fields, std::string_view key) {
    const std::string* path = ReadPath(fields, key);
    return path ? Asset(*path) : nullptr;
}

// No method clears the failure, so each binding needs a binder of its own.
void TemplateBinder::Fail(std::string reason) {
    if (failed_) return;
    failed_ = true;
    error_ = std::move(reason);
}

// --- SerializableComponent ---

nlohmann::json SerializableComponent::NodeRef(const engine::Node* node) {
    if (!node) return nullptr;
    std::string path;
    if (!template_capture::PathOf(node, &path)) {
        Log::Warning(
            "a reference to '" + node->Path() + "' lies outside the captured template; written as null",
            "NodeTemplate::Capture");
        return nullptr;
    }
    return path;
}

// Only the node's path is written; the component type comes from the T that ComponentField is
// called with when the path is read back.
nlohmann::json SerializableComponent::ComponentRef(const engine::Component* component) {
    return component && !component->IsDestroyed() ? NodeRef(component->GetNode()) : nlohmann::json();
}

// An asset without a name has no key to be looked up by, so it is written as null.
nlohmann::json SerializableComponent::AssetRef(const engine::Asset* asset) {
    if (!asset || asset->Name().empty()) return nullptr;
    return asset->Name();
}

// --- ComponentRegistry ---

std::map<std::string, ComponentRegistry::Entry>& ComponentRegistry::Table() {
    // Never destroyed: a component may be created or captured while other statics are torn down.
    static auto* table = new std::map<std::string, Entry>();
    // Built on the first call, so static initialisers in other files can register types whatever
    // order they run in.
    return *table;
}

void ComponentRegistry::Add(const std::string& typeName, Entry entry) {
    Table()[typeName] = std::move(entry);
}

bool ComponentRegistry::Unregister(const std::string& typeName) {
    return Table().erase(typeName) > 0;
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& typeName) {
    auto it = Table().find(typeName);
    return it == Table().end() ? nullptr : it->second.create();
}

bool ComponentRegistry::Has(const std::string& typeName) {
    return Table().count(typeName) != 0;
}

// The match is on the exact dynamic type, so a subclass of a registered type gets no name. A type
// registered under two names reports the alphabetically first, because the map is sorted.
std::string ComponentRegistry::NameOf(const Component& component) {
    const std::type_index type = typeid(component);
    for (const auto& [name, entry] : Table())
        if (entry.type == type) return name;
    return {};
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : Table()) names.push_back(name);
    return names;
}

// A type with no reader, or one that is not registered, leaves the component at its defaults
// without an error.
void ComponentRegistry::ReadFields(Component& component, const nlohmann::json& fields,
                                   TemplateBinder& binder) {
    const std::type_index type = typeid(component);
    for (const auto& [name, entry] : Table())
        if (entry.type == type) {
            if (entry.read) entry.read(component, fields, binder);
            return;
        }
}

// True means the type is registered, not that something was written: without a writer, fields
// stays untouched.
bool ComponentRegistry::WriteFields(const Component& component, nlohmann::json& fields) {
    const std::type_index type = typeid(component);
    for (const auto& [name, entry] : Table())
        if (entry.type == type) {
            if (entry.write) entry.write(component, fields);
            return true;
        }
    return false;
}

}  // namespace engine
