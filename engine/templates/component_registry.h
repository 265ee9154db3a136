#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace engine {

class AssetBundle;

// Resolves what a template's component fields refer to while the template is being instantiated, before
// any component of the copy runs its creation step (Awake).
//
// Node and component references are slash paths relative to the template's root: "" is the root itself,
// "Panel/btn_Retry" a node below it. A path segment "#3" means the child at index 3 (written by Capture
// where sibling names repeat); any other segment is a child's name, the first one of that name winning.
// Asset references are asset keys, looked up in the template's own bundle first, then in every open
// bundle, then in the built-in resources folder.
//
// A reference that cannot be resolved fails the binding: the instantiation is abandoned and logged once.
// The *Field forms read an optional reference from a fields object: a missing key or JSON null is "no
// reference" (null, not a failure); a present value that cannot be resolved fails.
class TemplateBinder {
  public:
    TemplateBinder(engine::Node* root, AssetBundle* bundle);

    engine::Node* Root() const { return root_; }
    AssetBundle* Bundle() const { return bundle_; }

    engine::Node* Node(const std::string& path);
    template <class T>
    T* Component(const std::string& path);
    engine::Asset* Asset(const std::string& key);
    template <class T>
    T* Asset(const std::string& key);

    engine::Node* NodeField(const nlohmann::json& fields, std::string_view key);
    template <class T>
    T* ComponentField(const nlohmann::json& fields, std::string_view key);
    engine::Asset* AssetField(const nlohmann::json& fields, std::string_view key);
    template <class T>
    T* AssetField(const nlohmann::json& fields, std::string_view key);

    // Marks the binding as failed; the first reason is the one reported.
    void Fail(std::string reason);
    bool Failed() const { return failed_; }
    const std::string& Error() const { return error_; }

    // Follows a template path from a root (see above); null when a segment does not match.
    static engine::Node* Resolve(engine::Node* root, std::string_view path);

    // Node fields (NodeField) that resolved to the root itself ("" or "/"), each as "<where>: field
    // '<key>' refers to the template's root through '<path>'". Legal, but no shipped template has one: a
    // damaged one whose node fields point at the root binds and draws an unplayable screen, so the install
    // check reports them. (Component fields may name a component on the root, as a model's renderer is,
    // and lists of paths hold the root by design; neither is noted.) `where` names the component whose
    // fields are being read (SetReading).
    const std::vector<std::string>& RootReferences() const { return rootReferences_; }
    void SetReading(std::string where) { reading_ = std::move(where); }

  private:
    // The string under key, or null when absent/null; fails (and returns null) on another JSON type.
    const std::string* ReadPath(const nlohmann::json& fields, std::string_view key);
    void NoteRootReference(const engine::Node* node, std::string_view key, const std::string& path);

    engine::Node* root_;
    AssetBundle* bundle_;
    bool failed_ = false;
    std::string error_;
    std::string reading_;
    std::vector<std::string> rootReferences_;
};

// Components that live in templates implement this beside engine::Component. ReadFields is called once
// per instantiation, after the whole copy exists and before Awake; it should only store what it reads
// (it may throw on malformed fields: the instantiation then fails with that message). WriteFields writes
// the same fields back (NodeTemplate::Capture), writing references with the helpers below.
class SerializableComponent {
  public:
    virtual ~SerializableComponent() = default;
    virtual void ReadFields(const nlohmann::json& fields, TemplateBinder& binder) = 0;
    virtual void WriteFields(nlohmann::json& fields) const = 0;

    // For WriteFields: the template path of a node or component (its node) relative to the root being
    // captured, or JSON null when there is none, it is outside the captured tree, or no capture runs.
    static nlohmann::json NodeRef(const engine::Node* node);
    static nlohmann::json ComponentRef(const engine::Component* component);
    // The asset's key, or JSON null.
    static nlohmann::json AssetRef(const engine::Asset* asset);
};

// Creates components from the type names templates use. The game registers its own component types at
// start-up; RegisterEngineComponents() adds the engine's.
class ComponentRegistry {
  public:
    template <class T>
    using Reader = std::function<void(T&, const nlohmann::json&, TemplateBinder&)>;
    template <class T>
    using Writer = std::function<void(const T&, nlohmann::json&)>;

    // T must be default-constructible. A SerializableComponent reads and writes its own fields; any other
    // component is created with its defaults and its fields are ignored. Registering a name again
    // replaces the earlier entry.
    template <class T>
    static void Register(const std::string& typeName);
    // For a component type that cannot implement SerializableComponent itself: its fields are read and
    // written by these functions.
    template <class T>
    static void Register(const std::string& typeName, Reader<T> read, Writer<T> write);
    static bool Unregister(const std::string& typeName);

    static std::unique_ptr<Component> Create(const std::string& typeName);
    static bool Has(const std::string& typeName);
    // The registered name of the component's type, or "" when its type is not registered.
    static std::string NameOf(const Component& component);
    static std::vector<std::string> Names();

    // Reads or writes a component's fields through its SerializableComponent side or its registered
    // functions. Read may throw what the component throws; Write is false when the type is not registered.
    static void ReadFields(Component& component, const nlohmann::json& fields, TemplateBinder& binder);
    static bool WriteFields(const Component& component, nlohmann::json& fields);

  private:
    struct Entry {
        std::type_index type = typeid(void);
        std::function<std::unique_ptr<Component>()> create;
        std::function<void(Component&, const nlohmann::json&, TemplateBinder&)> read;
        std::function<void(const Component&, nlohmann::json&)> write;
    };
    static void Add(const std::string& typeName, Entry entry);
    static std::map<std::string, Entry>& Table();
};

// --- templates ---

template <class T>
T* TemplateBinder::Component(const std::string& path) {
    engine::Node* node = Node(path);
    if (!node) return nullptr;
    if (T* c = node->GetComponent<T>()) return c;
    Fail("no such component on node '" + path + "'");
    return nullptr;
}

template <class T>
T* TemplateBinder::Asset(const std::string& key) {
    engine::Asset* asset = Asset(key);
    if (!asset) return nullptr;
    if (T* typed = dynamic_cast<T*>(asset)) return typed;
    Fail("asset '" + key + "' is a " + AssetTypeName(asset->Type()) + ", not a " + AssetTypeName(T::kType));
    return nullptr;
}

template <class T>
T* TemplateBinder::ComponentField(const nlohmann::json& fields, std::string_view key) {
    const std::string* path = ReadPath(fields, key);
    return path ? Component<T>(*path) : nullptr;
}

template <class T>
T* TemplateBinder::AssetField(const nlohmann::json& fields, std::string_view key) {
    const std::string* path = ReadPath(fields, key);
    return path ? Asset<T>(*path) : nullptr;
}

template <class T>
void ComponentRegistry::Register(const std::string& typeName) {
    static_assert(std::is_base_of_v<Component, T>, "templates hold components");
    Entry entry;
    entry.type = typeid(T);
    entry.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    if constexpr (std::is_base_of_v<SerializableComponent, T>) {
        entry.read = [](Component& c, const nlohmann::json& fields, TemplateBinder& binder) {
            static_cast<T&>(c).ReadFields(fields, binder);
        };
        entry.write = [](const Component& c, nlohmann::json& fields) {
            static_cast<const T&>(c).WriteFields(fields);
        };
    }
    Add(typeName, std::move(entry));
}

template <class T>
void ComponentRegistry::Register(const std::string& typeName, Reader<T> read, Writer<T> write) {
    static_assert(std::is_base_of_v<Component, T>, "templates hold components");
    Entry entry;
    entry.type = typeid(T);
    entry.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    if (read)
        entry.read = [read](Component& c, const nlohmann::json& fields, TemplateBinder& binder) {
            read(static_cast<T&>(c), fields, binder);
        };
    if (write)
        entry.write = [write](const Component& c, nlohmann::json& fields) {
            write(static_cast<const T&>(c), fields);
        };
    Add(typeName, std::move(entry));
}

}  // namespace engine
