/*
 * Computes UI rects from the parent's size and keeps a node's local position and its anchored
 * position in agreement. Sizes are worked out on demand by walking up the parents, while positions
 * are cached: lastLocal_ remembers what the node held at the last sync, so a difference reveals an
 * outside write. Setters follow a fixed order of Sync, change, Apply. World-space queries bring
 * the whole ancestor chain up to date first, except WorldPointToLocal, whose caller must do so.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {

RectTransform::RectTransform() = default;

RectTransform* RectTransform::Of(Node* node) {
    if (!node || node->IsDestroyed()) return nullptr;
    if (auto* rt = node->GetComponent<RectTransform>()) return rt;
    return node->AddComponent<RectTransform>();
}

// The first sync finds synced_ false, so the node keeps its present place and the anchored
// position is derived from it.
void RectTransform::Awake() {
    Sync();
}

UIRect RectTransform::ParentRect() const {
    Node* parent = GetNode() ? GetNode()->Parent() : nullptr;
    if (!parent) return {};
    const auto* rt = parent->GetComponent<RectTransform>();
    return rt ? rt->GetRect() : UIRect{};
}

UIRect RectTransform::GetRect() const {
    const glm::vec2 parentSize = ParentRect().Size();
    // With a parent 800 wide, anchors 0 to 1 and sizeDelta -20, the width is 780; a pivot of 0.5
    // then puts the left edge at -390.
    const glm::vec2 size = parentSize * (anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

glm::vec2 RectTransform::AnchorReference() const {
    const UIRect parent = ParentRect();
    // For a parent of 800 x 600 with a central pivot and both anchors at (1, 1), the reference is
    // (400, 300). If the parent widens to 1000 it becomes (500, 300), and Sync moves the node by
    // 100.
    const glm::vec2 anchor = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
    return parent.Min() + parent.Size() * anchor;
}

void RectTransform::Sync() const {
    Node* node = GetNode();
    if (!node || drivenByCanvas_) return;
    const glm::vec3 local = node->LocalPosition();
    const glm::vec2 ref = AnchorReference();
    if (!synced_ || local != lastLocal_) {
        anchored_ = glm::vec2(local) - ref;
    } else {
        const glm::vec3 wanted(ref + anchored_, local.z);
        if (wanted != local) node->SetLocalPosition(wanted);
    }
    // Read back from the node rather than copied from wanted, so the next comparison is against
    // exactly what the node holds.
    lastLocal_ = node->LocalPosition();
    synced_ = true;
}

void RectTransform::Apply() {
    Node* node = GetNode();
    if (!node) return;
    // The rect's size and anchors shape what is drawn even when the node itself stays put.
    node->GetWorld().RequestRedrawOf(node);
    if (drivenByCanvas_) return;
    const glm::vec3 local = node->LocalPosition();
    const glm::vec3 wanted(AnchorReference() + anchored_, local.z);
    if (wanted != local) node->SetLocalPosition(wanted);
    lastLocal_ = node->LocalPosition();
    synced_ = true;
}

void RectTransform::SetAnchorMin(glm::vec2 v) {
    // Must run before the anchors change: it takes up any pending write to the local position
    // under the old layout, which Apply would otherwise overwrite. The other setters do the same.
    Sync();
    anchorMin_ = v;
    Apply();
}

void RectTransform::SetAnchorMax(glm::vec2 v) {
    Sync();
    anchorMax_ = v;
    Apply();
}

void RectTransform::SetAnchors(glm::vec2 min, glm::vec2 max) {
    Sync();
    anchorMin_ = min;
    anchorMax_ = max;
    Apply();
}

void RectTransform::SetPivot(glm::vec2 v) {
    Sync();
    pivot_ = v;
    Apply();
}

void RectTransform::SetSizeDelta(glm::vec2 v) {
    Sync();
    sizeDelta_ = v;
    Apply();
}

glm::vec2 RectTransform::AnchoredPosition() const {
    Sync();
    return anchored_;
}

void RectTransform::SetAnchoredPosition(glm::vec2 v) {
    Sync();
    anchored_ = v;
    Apply();
}

glm::vec3 RectTransform::AnchoredPosition3D() const {
    Sync();
    return {anchored_, GetNode() ? GetNode()->LocalPosition().z : 0.0f};
}

void RectTransform::SetAnchoredPosition3D(glm::vec3 v) {
    if (Node* node = GetNode()) {
        // z goes straight to the node because Apply keeps whatever z it finds there.
        glm::vec3 local = node->LocalPosition();
        local.z = v.z;
        node->SetLocalPosition(local);
    }
    SetAnchoredPosition(glm::vec2(v));
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = axis == Axis::Horizontal ? 0 : 1;
    const glm::vec2 parentSize = ParentRect().Size();
    glm::vec2 delta = sizeDelta_;
    // Solves GetRect's size formula for sizeDelta: with a parent 800 wide, anchors 0.25 to 0.75
    // and a wanted size of 500, the result is 500 - 400 = 100. The other axis keeps its value.
    delta[i] = size - parentSize[i] * (anchorMax_[i] - anchorMin_[i]);
    SetSizeDelta(delta);
}

namespace {

// Syncs the rects from the root down to node: ancestors first, through the call stack rather than a
// list, since hit tests run this for every graphic every frame.
void SyncFromTop(const Node* node) {
    if (!node) return;
    SyncFromTop(node->Parent());
    if (const auto* rt = node->GetComponent<RectTransform>()) rt->Sync();
}

}  // namespace

void RectTransform::SyncChain() const {
    // Ancestors may still hold positions from before a resize; bring the chain in line top down.
    SyncFromTop(GetNode());
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const {
    SyncChain();

    const UIRect r = GetRect();
    const glm::vec3 local[4] = {
        {r.x, r.y, 0}, {r.x, r.y + r.height, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x + r.width, r.y, 0}};
    std::array<glm::vec3, 4> out{};
    for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = GetNode()->TransformPoint(local[i]);
    return out;
}

std::optional<glm::vec2> RectTransform::WorldPointToLocal(glm::vec2 worldXY) const {
    const glm::mat4 toLocal = GetNode()->WorldToLocal();
    // Carries the view ray into local space and intersects it with the plane z = 0. The direction
    // has w = 0 so that translation does not affect it; a dir.z near zero means the ray runs along
    // the plane.
    const glm::vec3 origin = glm::vec3(toLocal * glm::vec4(worldXY, 0.0f, 1.0f));
    const glm::vec3 dir = glm::vec3(toLocal * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
    if (!std::isfinite(dir.z) || std::abs(dir.z) < 1e-6f) return std::nullopt;
    const float t = -origin.z / dir.z;
    const glm::vec3 p = origin + dir * t;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    return glm::vec2(p);
}

bool RectTransform::ContainsScreenPoint(glm::vec2 screen) const {
    SyncChain();
    auto local = WorldPointToLocal(screen);
    return local && GetRect().Contains(*local);
}

}  // namespace engine
