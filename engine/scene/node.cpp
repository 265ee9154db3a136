/*
 * Implements the scene tree: each node owns its children and components, while roots are owned by
 * the world. World matrices are cached and rebuilt on demand, with setters marking the affected
 * subtree dirty. Whether a node is active in the hierarchy is cached too, and pushed down from
 * parent to child when it changes. Changes that can show on screen are reported to the world,
 * which also handles component registration, activation callbacks and destruction.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/euler.h"
#include "engine/scene/world.h"

namespace engine {

Node::Node(World* world, std::string name) : world_(world), name_(std::move(name)) {}

Node::~Node() {
    // Children first, last to first, then own components; the world has already been told.
    while (!children_.empty()) children_.pop_back();
    // All components leave the world's lists while every one of them still exists; only then is
    // the first freed.
    for (auto& c : components_) world_->Unregister(c.get());
    components_.clear();
}

std::string Node::Path() const {
    std::string path = name_;
    for (const Node* p = parent_; p; p = p->parent_) path = p->name_ + "/" + path;
    return path;
}

void Node::SetKeptAcrossLoads(bool kept) {
    // Only a root can survive a scene load on its own, as in mainstream engines; a child goes with its root.
    Node* root = this;
    while (root->parent_) root = root->parent_;
    // Called on a child, this changes the flag for its whole tree.
    root->keptAcrossLoads_ = kept;
}

void Node::SetActive(bool active) {
    if (activeSelf_ == active || IsDestroyed()) return;
    activeSelf_ = active;
    RefreshActiveInHierarchy();
}

void Node::RefreshActiveInHierarchy() {
    // Reads the parent's cached state, so a parent must be refreshed before its children. An
    // active child under an inactive parent stays inactive here.
    bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    // Descendants depend on this result alone, so an unchanged one ends the walk and sends no
    // repeated callbacks.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    world_->RequestRedraw();  // shown or hidden
    // A component callback may add components; index so that growth is safe.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (!c->IsDestroyed()) world_->NotifyActivation(c, now);
    }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActiveInHierarchy();
}

bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

std::unique_ptr<Node> Node::DetachFromParent() {
    // The returned pointer is the node's only owner: the caller has to put it somewhere, or the
    // node and its subtree are freed.
    if (!parent_) return world_->TakeRoot(this);
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& n) { return n.get() == this; });
    // Ownership moves out before the slot is erased, as erasing it first would delete this node.
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    return self;
}

void Node::SetParent(Node* parent, bool keepWorld) {
    if (parent == parent_ || parent == this || IsDestroyed()) return;
    // Moving a node under its own descendant would make a loop of owners cut off from the tree.
    if (parent && (parent->IsChildOf(this) || parent->world_ != world_)) return;
    // Taken before the move, because all three are computed through the current parent.
    glm::vec3 worldPos = Position();
    glm::quat worldRot = Rotation();
    glm::vec3 worldScale = LossyScale();

    std::unique_ptr<Node> self = DetachFromParent();
    parent_ = parent;
    if (parent)
        parent->children_.push_back(std::move(self));
    else
        world_->AddRoot(std::move(self));

    if (keepWorld) {
        glm::quat parentRot = parent ? parent->Rotation() : glm::quat(1, 0, 0, 0);
        glm::vec3 parentScale = parent ? parent->LossyScale() : glm::vec3(1.0f);
        // With an unrotated parent at x = 10 and scale 2, a node at world x = 14 gets local x = 2.
        localPosition_ = parent ? parent->InverseTransformPoint(worldPos) : worldPos;
        localRotation_ = glm::normalize(glm::inverse(parentRot) * worldRot);
        // A parent axis scaled to 0 has no quotient that restores the world scale, so the local
        // scale becomes 0 instead of infinity or NaN.
        auto safeDiv = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
        localScale_ = {safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                       safeDiv(worldScale.z, parentScale.z)};
    }
    // Needed even when the local values were kept, since the same values under a new parent give
    // another world matrix.
    MarkDirty();
    RefreshActiveInHierarchy();
}

int Node::SiblingIndex() const {
    const auto& siblings = parent_ ? parent_->children_ : world_->roots_;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return -1;
}

void Node::SetSiblingIndex(int index) {
    auto& siblings = parent_ ? parent_->children_ : world_->roots_;
    int from = SiblingIndex();
    if (from < 0) return;
    int last = static_cast<int>(siblings.size()) - 1;
    // Out-of-range indices go to the nearest end: -1 means first, and anything past the end means
    // last.
    int to = std::clamp(index, 0, last);
    if (to == from) return;
    world_->RequestRedrawOf(this);  // sibling order is drawing order in UI
    auto begin = siblings.begin();
    // The siblings in between shift by one and keep their order. In A B C D, moving D to 1 gives A
    // D B C, and moving A to 2 gives B C A D.
    if (to < from)
        std::rotate(begin + to, begin + from, begin + from + 1);
    else
        std::rotate(begin + from, begin + from + 1, begin + to + 1);
}

void Node::SetAsLastSibling() {
    const auto& siblings = parent_ ? parent_->children_ : world_->roots_;
    SetSiblingIndex(static_cast<int>(siblings.size()) - 1);
}

// Walks one child name per path segment, relative to this node. Empty segments are skipped, so
// "/a//b" equals "a/b", and a path with no names gives null. There is no backtracking: if two
// children are called "a", only the first live one is searched for "b".
Node* Node::Find(std::string_view path) const {
    const Node* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (name.empty()) continue;
        const Node* next = nullptr;
        for (const auto& child : at->children_)
            if (!child->IsDestroyed() && child->name_ == name) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return at == this ? nullptr : const_cast<Node*>(at);
}

// Depth first: a child's whole subtree is searched before its next sibling, so a deep match under
// the first child wins over a direct child further on. Destroyed nodes hide their subtrees.
Node* Node::FindInDescendants(std::string_view name) const {
    for (const auto& child : children_) {
        if (child->IsDestroyed()) continue;
        if (child->name_ == name) return child.get();
        if (Node* found = child->FindInDescendants(name)) return found;
    }
    return nullptr;
}

// --- transform ---

void Node::MarkDirty() {
    world_->RequestRedrawOf(this);
    // A clean node always has clean ancestors, so a dirty node's subtree is dirty already.
    if (dirty_) return;
    // Set before the descent; children need marking as well because their matrices include this
    // one.
    dirty_ = true;
    for (const auto& child : children_) child->MarkDirty();
}

// Setting what is already there changes nothing: code that places a node every frame leaves a still
// world still.
void Node::SetLocalPosition(const glm::vec3& p) {
    if (p == localPosition_) return;
    localPosition_ = p;
    MarkDirty();
}

void Node::SetLocalRotation(const glm::quat& q) {
    // Normalized before the comparison, so the same rotation given at another length counts as no
    // change.
    const glm::quat normalized = glm::normalize(q);
    if (normalized == localRotation_) return;
    localRotation_ = normalized;
    MarkDirty();
}

glm::vec3 Node::LocalEulerAngles() const {
    return QuatToEuler(localRotation_);
}

void Node::SetLocalEulerAngles(const glm::vec3& degrees) {
    SetLocalRotation(EulerToQuat(degrees));
}

void Node::SetLocalScale(const glm::vec3& s) {
    if (s == localScale_) return;
    localScale_ = s;
    MarkDirty();
}

const glm::mat4& Node::LocalToWorld() const {
    if (dirty_) {
        // Applied to a point from right to left: scale, then rotation, then translation.
        glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                          glm::scale(glm::mat4(1.0f), localScale_);
        // The recursion cleans every dirty ancestor before this node is marked clean, which keeps
        // the rule MarkDirty's early return depends on.
        localToWorld_ = parent_ ? parent_->LocalToWorld() * local : local;
        dirty_ = false;
    }
    return localToWorld_;
}

glm::vec3 Node::Position() const {
    return glm::vec3(LocalToWorld()[3]);
}

void Node::SetPosition(const glm::vec3& p) {
    // The local position is in the parent's space, so the parent's full matrix has to be undone
    // first.
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

glm::quat Node::Rotation() const {
    glm::quat q = localRotation_;
    // Built from the quaternions, not the world matrix, so scale in the chain cannot distort it.
    for (const Node* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
    return q;
}

void Node::SetRotation(const glm::quat& q) {
    // World rotation is parent times local, so the parent's inverse goes on the left: under a
    // parent turned 90 degrees about y, a target of 120 stores 30.
    SetLocalRotation(parent_ ? glm::inverse(parent_->Rotation()) * q : q);
}

glm::vec3 Node::EulerAngles() const {
    return QuatToEuler(Rotation());
}

void Node::SetEulerAngles(const glm::vec3& degrees) {
    SetRotation(EulerToQuat(degrees));
}

glm::vec3 Node::LossyScale() const {
    glm::vec3 s = localScale_;
    // A per-axis product that ignores rotation between the levels, so it is approximate when a
    // rotated node sits under an unevenly scaled one.
    for (const Node* p = parent_; p; p = p->parent_) s *= p->localScale_;
    return s;
}

glm::vec3 Node::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(LocalToWorld() * glm::vec4(p, 1.0f));
}

glm::vec3 Node::InverseTransformPoint(const glm::vec3& p) const {
    // Needs a non-zero scale on every axis up the chain, or the matrix has no inverse.
    return glm::vec3(glm::inverse(LocalToWorld()) * glm::vec4(p, 1.0f));
}

// --- components ---

Component* Node::Attach(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    Component* c = component.get();
    c->node_ = this;
    components_.push_back(std::move(component));
    world_->Register(c);
    world_->RequestRedrawOf(this);
    // Comes last so that callbacks find the node set and the component registered. Under an
    // inactive node the notice waits for RefreshActiveInHierarchy.
    if (activeInHierarchy_ && !IsDestroyed()) world_->NotifyActivation(c, true);
    return c;
}

void Node::RemoveComponent(Component* component) {
    auto it = std::find_if(components_.begin(), components_.end(),
                           [&](const auto& c) { return c.get() == component; });
    if (it == components_.end()) return;
    // Has to precede the erase, which frees the component.
    world_->Unregister(component);
    components_.erase(it);
    world_->RequestRedrawOf(this);
}

void Node::MarkSubtreeDestroyed() {
    // Only sets marks and frees nothing, so pointers into the subtree stay valid while lookups
    // such as Find already pass it over.
    MarkDestroyed();
    for (auto& c : components_) c->MarkDestroyed();
    for (auto& child : children_) child->MarkSubtreeDestroyed();
}

void Node::Destroy() {
    world_->Destroy(this);
}

}  // namespace engine
