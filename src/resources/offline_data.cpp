/*
 * Records the state of a node hierarchy in parallel arrays, converts those arrays to and from JSON
 * template fields, and writes the state back onto the nodes. BindData fills the arrays from live
 * nodes and ReadFields fills the same arrays from a template, so ResetProp works after either.
 * Index i means the same node in every per-node array, and the UI rectangles are recorded or read
 * after the base arrays because they follow that index. Malformed fields throw std::runtime_error,
 * while a node or component that no longer exists is skipped during a reset.
 */
#include "resources/offline_data.h"

#include <stdexcept>
#include <string>

#include "engine/core/json_fields.h"
#include "engine/templates/node_template.h"
#include "engine/ui/rect_transform.h"
#include "resources/object_manager.h"

namespace cubefill {

namespace {

namespace jf = engine::json_fields;

// An absent or null member counts as an empty array, which lets optional fields be left out. The
// result otherwise refers into fields, so it must not outlive that object.
const nlohmann::json& ArrayField(const nlohmann::json& fields, const char* key) {
    // Static because the function returns a reference, which would dangle if it named a local.
    static const nlohmann::json empty = nlohmann::json::array();
    const nlohmann::json* value = jf::Member(fields, key);
    if (!value || value->is_null()) return empty;
    if (!value->is_array())
        throw std::runtime_error(std::string("OfflineData field '") + key + "' is not an array");
    // Checked before any caller loops over or stores the entries. Exactly kMaxNodes entries still
    // pass; one more throws.
    if (value->size() > static_cast<size_t>(engine::NodeTemplate::kMaxNodes))
        throw std::runtime_error(std::string("OfflineData field '") + key + "' is too long");
    return *value;
}

// Replaces out with the components named by the paths, in file order. If an entry throws, out
// keeps those read before it.
template <class T>
void ReadComponents(const nlohmann::json& fields, const char* key, engine::TemplateBinder& binder,
                    std::vector<engine::Ref<T>>& out) {
    out.clear();
    for (const nlohmann::json& path : ArrayField(fields, key)) {
        if (!path.is_string())
            throw std::runtime_error(std::string("OfflineData field '") + key + "' holds a non-path");
        out.emplace_back(binder.Component<T>(path.get<std::string>()));
    }
}

// Emits one entry per reference in list order, the order in which ReadComponents later rebuilds
// the list.
template <class T>
nlohmann::json WriteComponents(const std::vector<engine::Ref<T>>& list) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& c : list) out.push_back(engine::SerializableComponent::ComponentRef(c.Get()));
    return out;
}

// Passing true asks for components on inactive nodes too, so an effect that starts switched off is
// still recorded.
template <class T>
std::vector<engine::Ref<T>> Collect(const engine::Node* root) {
    std::vector<engine::Ref<T>> out;
    for (T* c : root->GetComponentsInChildren<T>(true)) out.emplace_back(c);
    return out;
}

// Clear comes before Play so that particles left from the previous use do not show up in the new
// run.
void RestartParticles(const std::vector<engine::Ref<engine::ParticleSystem>>& particles) {
    for (const auto& ref : particles) {
        if (engine::ParticleSystem* ps = ref.Get()) {
            ps->Clear(true);
            ps->Play(true);
        }
    }
}

// Appends a parent before its children: a root with children A and B, where A has child A1, gives
// root, A, A1, B at indexes 0 to 3. A null or destroyed node is left out together with everything
// below it.
void AddPreOrder(engine::Node* node, std::vector<engine::Node*>& out) {
    if (!node || node->IsDestroyed()) return;
    out.push_back(node);
    for (size_t i = 0; i < node->ChildCount(); ++i) AddPreOrder(node->GetChild(i), out);
}

}  // namespace

// --- OfflineData ---

std::vector<engine::Node*> OfflineData::CollectHierarchy() const {
    std::vector<engine::Node*> nodes;
    AddPreOrder(GetNode(), nodes);
    return nodes;
}

// Clears all six arrays first, so binding again replaces the old record instead of adding to it.
// The nodes must not be null, which AddPreOrder ensures.
void OfflineData::RecordNodes(const std::vector<engine::Node*>& nodes) {
    m_AllNode.clear();
    m_AllNodeChildCount.clear();
    m_AllNodeActive.clear();
    m_Pos.clear();
    m_Scale.clear();
    m_Rotate.clear();
    for (engine::Node* node : nodes) {
        m_AllNode.emplace_back(node);
        m_AllNodeChildCount.push_back(static_cast<int>(node->ChildCount()));
        // The node's own flag is stored, not whether its parents are active too; otherwise a child
        // under an inactive parent would be recorded as off and stay off once the parent is shown.
        m_AllNodeActive.push_back(node->ActiveSelf());
        m_Pos.push_back(node->LocalPosition());
        m_Scale.push_back(node->LocalScale());
        m_Rotate.push_back(node->LocalRotation());
    }
}

void OfflineData::BindData() {
    engine::Node* root = GetNode();
    m_Collider = root->GetComponentInChildren<engine::BoxCollider>(true);
    m_MeshRenderer = root->GetComponentInChildren<engine::MeshRenderer>(true);
    RecordNodes(CollectHierarchy());
}

void OfflineData::ResetNode(size_t index) {
    engine::Node* node = m_AllNode[index].Get();
    // The node was destroyed since recording; its index stays in the arrays, so later indexes
    // still match.
    if (!node) return;
    node->SetLocalPosition(m_Pos[index]);
    node->SetLocalRotation(m_Rotate[index]);
    node->SetLocalScale(m_Scale[index]);
    if (node->ActiveSelf() != m_AllNodeActive[index]) node->SetActive(m_AllNodeActive[index]);
    // A negative count is raised to 0 before the cast, since -1 as size_t would become a huge
    // number and no child would count as added.
    const size_t recorded = static_cast<size_t>(std::max(0, m_AllNodeChildCount[index]));
    if (node->ChildCount() <= recorded) return;
    ObjectManager* objects = ObjectManager::Instance();
    // Extra children are told by position: with 2 recorded and 4 present, indexes 2 and 3 are
    // examined. This relies on added children standing after the recorded ones.
    for (size_t i = recorded; i < node->ChildCount(); ++i) {
        engine::Node* child = node->GetChild(i);
        // A child that came from the pools belongs to whoever took it, who gives it back.
        if (child && !child->IsDestroyed() && !objects->IsObjectManagerCreate(child)) child->Destroy();
    }
}

// Goes by m_AllNode's size alone, so the other per-node arrays must be just as long; RecordNodes
// and ReadFields both keep them so. Parents are restored before their children.
void OfflineData::ResetProp() {
    for (size_t i = 0; i < m_AllNode.size(); ++i) ResetNode(i);
}

void OfflineData::ReadFields(const nlohmann::json& fields, engine::TemplateBinder& binder) {
    const nlohmann::json& nodes = ArrayField(fields, "nodes");
    const nlohmann::json& childCount = ArrayField(fields, "childCount");
    const nlohmann::json& active = ArrayField(fields, "active");
    const nlohmann::json& pos = ArrayField(fields, "pos");
    const nlohmann::json& rotate = ArrayField(fields, "rotate");
    const nlohmann::json& scale = ArrayField(fields, "scale");
    const size_t n = nodes.size();
    // Runs before anything is cleared, so a length mismatch leaves the current record untouched.
    // With all six fields absent the lengths are all 0, which passes and leaves nothing to reset.
    if (childCount.size() != n || active.size() != n || pos.size() != n || rotate.size() != n ||
        scale.size() != n)
        throw std::runtime_error("OfflineData arrays differ in length");
    m_AllNode.clear();
    m_AllNodeChildCount.clear();
    m_AllNodeActive.clear();
    m_Pos.clear();
    m_Scale.clear();
    m_Rotate.clear();
    for (size_t i = 0; i < n; ++i) {
        if (!nodes[i].is_string()) throw std::runtime_error("OfflineData 'nodes' holds a non-path");
        // The range is tested as int64_t before the value is narrowed to int; 4294967297 read
        // straight as a 32-bit int would turn into 1 and pass.
        if (!childCount[i].is_number_integer() || childCount[i].get<int64_t>() < 0 ||
            childCount[i].get<int64_t>() > engine::NodeTemplate::kMaxNodes)
            throw std::runtime_error("OfflineData 'childCount' holds a bad count");
        if (!active[i].is_boolean()) throw std::runtime_error("OfflineData 'active' holds a non-bool");
        m_AllNode.emplace_back(binder.Node(nodes[i].get<std::string>()));
        m_AllNodeChildCount.push_back(childCount[i].get<int>());
        m_AllNodeActive.push_back(active[i].get<bool>());
        m_Pos.push_back(jf::ToVec3(pos[i], "OfflineData pos"));
        m_Rotate.push_back(jf::ToQuat(rotate[i], "OfflineData rotate"));
        m_Scale.push_back(jf::ToVec3(scale[i], "OfflineData scale"));
    }
    m_Collider = binder.ComponentField<engine::BoxCollider>(fields, "collider");
    m_MeshRenderer = binder.ComponentField<engine::MeshRenderer>(fields, "meshRenderer");
}

void OfflineData::WriteFields(nlohmann::json& fields) const {
    nlohmann::json nodes = nlohmann::json::array(), childCount = nlohmann::json::array(),
                   active = nlohmann::json::array(), pos = nlohmann::json::array(),
                   rotate = nlohmann::json::array(), scale = nlohmann::json::array();
    for (size_t i = 0; i < m_AllNode.size(); ++i) {
        nodes.push_back(NodeRef(m_AllNode[i].Get()));
        childCount.push_back(m_AllNodeChildCount[i]);
        // Element access on std::vector<bool> may give a proxy object; the cast makes this a JSON
        // boolean, the only kind ReadFields accepts here.
        active.push_back(static_cast<bool>(m_AllNodeActive[i]));
        pos.push_back(jf::Vec3(m_Pos[i]));
        rotate.push_back(jf::Quat(m_Rotate[i]));
        scale.push_back(jf::Vec3(m_Scale[i]));
    }
    fields["nodes"] = std::move(nodes);
    fields["childCount"] = std::move(childCount);
    fields["active"] = std::move(active);
    fields["pos"] = std::move(pos);
    fields["rotate"] = std::move(rotate);
    fields["scale"] = std::move(scale);
    fields["collider"] = ComponentRef(m_Collider.Get());
    fields["meshRenderer"] = ComponentRef(m_MeshRenderer.Get());
}

// --- UIOfflineData ---

void UIOfflineData::RecordRects() {
    m_AnchorMax.clear();
    m_AnchorMin.clear();
    m_Pivot.clear();
    m_SizeDelta.clear();
    m_AnchoredPos.clear();
    for (const auto& ref : m_AllNode) {
        engine::RectTransform* rect = engine::RectTransform::Of(ref.Get());
        m_AnchorMax.push_back(rect ? rect->AnchorMax() : glm::vec2(0.5f));
        m_AnchorMin.push_back(rect ? rect->AnchorMin() : glm::vec2(0.5f));
        m_Pivot.push_back(rect ? rect->Pivot() : glm::vec2(0.5f));
        m_SizeDelta.push_back(rect ? rect->SizeDelta() : glm::vec2(0.0f));
        m_AnchoredPos.push_back(rect ? rect->AnchoredPosition3D() : glm::vec3(0.0f));
    }
}

void UIOfflineData::BindData() {
    // Called for its side effect of adding missing rectangles, so the base class records each
    // transform with the rectangle already in place.
    for (engine::Node* node : CollectHierarchy()) engine::RectTransform::Of(node);
    OfflineData::BindData();
    // Must follow the base call, since it walks the m_AllNode list filled there.
    RecordRects();
    m_Particle = Collect<engine::ParticleSystem>(GetNode());
}

void UIOfflineData::ResetRect(size_t index) {
    if (index >= m_AnchoredPos.size()) return;  // recorded without rectangles
    engine::Node* node = m_AllNode[index].Get();
    // Uses GetComponent instead of RectTransform::Of, so a reset never adds a rectangle to a node
    // that has none.
    auto* rect = node ? node->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect) return;
    rect->SetAnchors(m_AnchorMin[index], m_AnchorMax[index]);
    rect->SetPivot(m_Pivot[index]);
    rect->SetSizeDelta(m_SizeDelta[index]);
    rect->SetAnchoredPosition3D(m_AnchoredPos[index]);
}

// Runs its own loop instead of the base ResetProp so that each node gets its transform and then
// its rectangle before its children are reached. Particles restart last, when every node has its
// recorded active flag again.
void UIOfflineData::ResetProp() {
    for (size_t i = 0; i < m_AllNode.size(); ++i) {
        ResetNode(i);
        ResetRect(i);
    }
    RestartParticles(m_Particle);
}

void UIOfflineData::ReadFields(const nlohmann::json& fields, engine::TemplateBinder& binder) {
    // The base call comes first because n, the length the rectangle arrays must have, is the size
    // of the m_AllNode list it fills.
    OfflineData::ReadFields(fields, binder);
    const size_t n = m_AllNode.size();
    const nlohmann::json& anchorMax = ArrayField(fields, "anchorMax");
    const nlohmann::json& anchorMin = ArrayField(fields, "anchorMin");
    const nlohmann::json& pivot = ArrayField(fields, "pivot");
    const nlohmann::json& sizeDelta = ArrayField(fields, "sizeDelta");
    const nlohmann::json& anchoredPos = ArrayField(fields, "anchoredPos");
    m_AnchorMax.clear();
    m_AnchorMin.clear();
    m_Pivot.clear();
    m_SizeDelta.clear();
    m_AnchoredPos.clear();
    // Only a complete absence of rectangles is accepted. The arrays then stay empty and ResetRect
    // returns at once for each index. With 4 nodes and only pivot missing, its length 0 differs
    // from 4 and the read throws.
    const bool none =
        anchorMax.empty() && anchorMin.empty() && pivot.empty() && sizeDelta.empty() && anchoredPos.empty();
    if (!none) {
        if (anchorMax.size() != n || anchorMin.size() != n || pivot.size() != n || sizeDelta.size() != n ||
            anchoredPos.size() != n)
            throw std::runtime_error("UIOfflineData rectangle arrays differ in length from the nodes");
        for (size_t i = 0; i < n; ++i) {
            m_AnchorMax.push_back(jf::ToVec2(anchorMax[i], "UIOfflineData anchorMax"));
            m_AnchorMin.push_back(jf::ToVec2(anchorMin[i], "UIOfflineData anchorMin"));
            m_Pivot.push_back(jf::ToVec2(pivot[i], "UIOfflineData pivot"));
            m_SizeDelta.push_back(jf::ToVec2(sizeDelta[i], "UIOfflineData sizeDelta"));
            m_AnchoredPos.push_back(jf::ToVec3(anchoredPos[i], "UIOfflineData anchoredPos"));
        }
    }
    ReadComponents(fields, "particles", binder, m_Particle);
}

void UIOfflineData::WriteFields(nlohmann::json& fields) const {
    OfflineData::WriteFields(fields);
    nlohmann::json anchorMax = nlohmann::json::array(), anchorMin = nlohmann::json::array(),
                   pivot = nlohmann::json::array(), sizeDelta = nlohmann::json::array(),
                   anchoredPos = nlohmann::json::array();
    // Bounded by the rectangle count, not the node count: a record read without rectangles writes
    // five empty arrays, which ReadFields accepts again.
    for (size_t i = 0; i < m_AnchoredPos.size(); ++i) {
        anchorMax.push_back(jf::Vec2(m_AnchorMax[i]));
        anchorMin.push_back(jf::Vec2(m_AnchorMin[i]));
        pivot.push_back(jf::Vec2(m_Pivot[i]));
        sizeDelta.push_back(jf::Vec2(m_SizeDelta[i]));
        anchoredPos.push_back(jf::Vec3(m_AnchoredPos[i]));
    }
    fields["anchorMax"] = std::move(anchorMax);
    fields["anchorMin"] = std::move(anchorMin);
    fields["pivot"] = std::move(pivot);
    fields["sizeDelta"] = std::move(sizeDelta);
    fields["anchoredPos"] = std::move(anchoredPos);
    fields["particles"] = WriteComponents(m_Particle);
}

// --- EffectOfflineData ---

void EffectOfflineData::BindData() {
    OfflineData::BindData();
    m_Particle = Collect<engine::ParticleSystem>(GetNode());
    m_Trail = Collect<engine::TrailRenderer>(GetNode());
}

void EffectOfflineData::ResetProp() {
    // Nodes go back to their recorded places and active flags before the particles play. Trails
    // are cleared after that move, dropping the points gathered before it.
    OfflineData::ResetProp();
    RestartParticles(m_Particle);
    for (const auto& ref : m_Trail)
        if (engine::TrailRenderer* trail = ref.Get()) trail->Clear();
}

void EffectOfflineData::ReadFields(const nlohmann::json& fields, engine::TemplateBinder& binder) {
    OfflineData::ReadFields(fields, binder);
    // These lists are not indexed by node, so their lengths are free and an absent field simply
    // gives an empty list.
    ReadComponents(fields, "particles", binder, m_Particle);
    ReadComponents(fields, "trails", binder, m_Trail);
}

void EffectOfflineData::WriteFields(nlohmann::json& fields) const {
    OfflineData::WriteFields(fields);
    fields["particles"] = WriteComponents(m_Particle);
    fields["trails"] = WriteComponents(m_Trail);
}

// The names are spelled out instead of derived from the types, so renaming a class does not change
// the name it is registered under.
void RegisterOfflineDataComponents() {
    engine::ComponentRegistry::Register<OfflineData>("OfflineData");
    engine::ComponentRegistry::Register<UIOfflineData>("UIOfflineData");
    engine::ComponentRegistry::Register<EffectOfflineData>("EffectOfflineData");
}

}  // namespace cubefill
