/*
 * Works out how many screen pixels one canvas unit covers and lays out the UI below a canvas with
 * it. UpdateLayout is the entry: LayoutIsCurrent compares the stamp of the last layout's inputs
 * with the present ones, and only a difference leads on to Layout. Layout settles the canvas's own
 * node first, then SyncSubtree goes down from it, parents before children. The same ScaleFactor
 * serves the conversions between screen and canvas points, so these agree with the placed node.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/node.h"
#include "engine/scene/visual_hash.h"
#include "engine/scene/world.h"
#include "engine/ui/rect_fitter.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_systems.h"

namespace engine {
namespace {

// Equal, or both NaN: a field left NaN (laid out with its fallback) must not read as a change each time.
bool SameValue(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Zero, negative, infinite and NaN values all give the fallback, which keeps the divisions and
// logarithms in ScaleFactor finite.
float Positive(float v, float fallback) {
    return std::isfinite(v) && v > 0.0f ? v : fallback;
}

// Syncs each rect before the rects below it. A fitter runs before its own rect's Sync, and an
// inactive or destroyed child is skipped with its whole subtree.
void SyncSubtree(Node* node) {
    for (size_t i = 0; i < node->ChildCount(); ++i) {
        Node* child = node->GetChild(i);
        if (child->IsDestroyed() || !child->ActiveSelf()) continue;
        RectTransform* rect = RectTransform::Of(child);
        if (RectFitter* fitter = rect->Fitter()) fitter->Fit(*rect);
        rect->Sync();
        SyncSubtree(child);
    }
}

int Depth(const Node* node) {
    int depth = 0;
    for (const Node* n = node->Parent(); n; n = n->Parent()) ++depth;
    return depth;
}

// Whether a depth-first walk of the world meets a before b: a parent before its children, earlier
// siblings (and their subtrees) before later ones. Climbs to the common ancestor instead of building
// root-to-node paths, so sorting the canvases every frame allocates nothing.
bool PrecedesInHierarchy(const Node* a, const Node* b) {
    // Both climbs must end at equal depth before they can go up in step. With a at depth 3 and b
    // at depth 1, x climbs two levels and y stays.
    const int depthA = Depth(a);
    const int depthB = Depth(b);
    const Node* x = a;
    const Node* y = b;
    for (int d = depthA; d > depthB; --d) x = x->Parent();
    for (int d = depthB; d > depthA; --d) y = y->Parent();
    if (x == y) return depthA < depthB;  // one contains the other (or they are the same node)
    // Roots have no parent: then the world's list of roots orders them.
    while (x->Parent() != y->Parent()) {
        x = x->Parent();
        y = y->Parent();
    }
    // Here x and y are different nodes with the same parent, so their order settles that of a and
    // b.
    return x->SiblingIndex() < y->SiblingIndex();
}

}  // namespace

uint64_t Canvas::VisualHash() const {
    return VisualHasher()
        .Add(referenceResolution)
        .Add(static_cast<int>(screenMatchMode))
        .Add(matchWidthOrHeight)
        .Add(sortOrder)
        .Value();
}

// Starts at the parent, so the canvas itself does not count. Without a node the loop never runs
// and the answer is true.
bool Canvas::IsRootCanvas() const {
    for (Node* n = GetNode() ? GetNode()->Parent() : nullptr; n; n = n->Parent())
        if (n->GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::RootCanvasOf(const Node* node) {
    Canvas* found = nullptr;
    // Goes on to the top instead of stopping at the first canvas, so the outermost one wins. The
    // node itself counts too.
    for (const Node* n = node; n; n = n->Parent())
        if (auto* c = n->GetComponent<Canvas>()) found = c;
    return found;
}

void Canvas::JoinWorld(WorldRegistry& registry) {
    registry.Add(this);
}

void Canvas::LeaveWorld(WorldRegistry& registry) {
    registry.Remove(this);
}

std::vector<Canvas*> Canvas::RootCanvases(World& world) {
    std::vector<Canvas*> out;
    RootCanvases(world, out);
    return out;
}

void Canvas::RootCanvases(World& world, std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : world.Registry().List<Canvas>())
        if (c->IsActiveAndEnabled() && c->IsRootCanvas()) out.push_back(c);
    // std::sort does not keep the order of equal elements, so equal sort orders need the hierarchy
    // as a tie-break to draw the same way every frame.
    std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return PrecedesInHierarchy(a->GetNode(), b->GetNode());
    });
}

glm::vec2 Canvas::ScreenSize() const {
    const Screen& screen = GetWorld().GetScreen();
    // At least one pixel each way: a size of 0 would make the scale 0, by which Size and
    // ScreenToCanvas divide.
    return {static_cast<float>(std::max(screen.width, 1)), static_cast<float>(std::max(screen.height, 1))};
}

float Canvas::ScaleFactor() const {
    const glm::vec2 screen = ScreenSize();
    const float refW = Positive(referenceResolution.x, 1080.0f);
    const float refH = Positive(referenceResolution.y, 1920.0f);
    if (screenMatchMode == ScreenMatchMode::Expand) return std::min(screen.x / refW, screen.y / refH);
    if (screenMatchMode == ScreenMatchMode::Shrink) return std::max(screen.x / refW, screen.y / refH);
    const float match = std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0.0f;
    const float logW = std::log2(screen.x / refW);
    const float logH = std::log2(screen.y / refH);
    // Blending logarithms lets opposite ratios cancel out: with ratios 2 and 0.5 and match 0.5,
    // the logs 1 and -1 meet at 0 and the scale is 1, where a plain average would give 1.25.
    return std::exp2(logW + (logH - logW) * match);
}

glm::vec2 Canvas::ScreenToCanvas(glm::vec2 screen) const {
    // On a 2160x3840 screen at scale 2, the pixel (2160, 3840) becomes (540, 960). CanvasToScreen
    // is the exact reverse.
    return (screen - ScreenSize() * 0.5f) / ScaleFactor();
}

glm::vec2 Canvas::CanvasToScreen(glm::vec2 canvasPoint) const {
    return canvasPoint * ScaleFactor() + ScreenSize() * 0.5f;
}

void Canvas::Awake() {
    // Comes before the first layout because UpdateLayout looks up the world's UILayoutSystem to
    // store its stamp.
    InstallUISystems(GetWorld());
    UpdateLayout();
}

void Canvas::OnDestroy() {
    if (Node* node = GetNode())
        if (auto* rt = node->GetComponent<RectTransform>()) rt->drivenByCanvas_ = false;
}

bool Canvas::LayoutIsCurrent() const {
    Node* node = GetNode();
    if (!node || node->IsDestroyed()) return true;  // nothing to lay out
    const UILayoutSystem* system = UILayoutSystem::Of(GetWorld());
    // Without the world's account of changes (a world being torn down) nothing can be known current.
    return system && stamp_.valid && stamp_.changes == system->OutsideChanges(GetWorld()) &&
           stamp_.screen == ScreenSize() && SameValue(stamp_.referenceResolution.x, referenceResolution.x) &&
           SameValue(stamp_.referenceResolution.y, referenceResolution.y) &&
           stamp_.screenMatchMode == screenMatchMode &&
           SameValue(stamp_.matchWidthOrHeight, matchWidthOrHeight);
}

void Canvas::UpdateLayout() {
    if (LayoutIsCurrent()) return;
    UILayoutSystem* system = UILayoutSystem::Of(GetWorld());
    if (system) system->BeginLayout(GetWorld());
    Layout();
    if (system) {
        system->EndLayout(GetWorld());
        // Taken after EndLayout, so the node changes made by the layout itself do not make the
        // stamp stale. Without a system no stamp is stored and the next call lays out again.
        stamp_ = {true,
                  system->OutsideChanges(GetWorld()),
                  ScreenSize(),
                  referenceResolution,
                  screenMatchMode,
                  matchWidthOrHeight};
    }
}

void Canvas::Layout() {
    ++layoutPasses_;
    Node* node = GetNode();
    RectTransform* rt = RectTransform::Of(node);
    if (IsRootCanvas()) {
        rt->drivenByCanvas_ = true;
        const float scale = ScaleFactor();
        rt->anchorMin_ = rt->anchorMax_ = glm::vec2(0.0f);
        rt->pivot_ = glm::vec2(0.5f);
        // Both anchors are the same point, so sizeDelta is the whole size: 2160x3840 pixels at
        // scale 2 give 1080x1920 units.
        rt->sizeDelta_ = Size();
        // Only written when they differ, so a still canvas does not dirty its subtree every frame.
        const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
        if (node->Rotation() != identity) node->SetRotation(identity);
        const glm::vec3 centre(ScreenSize() * 0.5f, 0.0f);
        if (node->Position() != centre) node->SetPosition(centre);
        // The parent's scale is divided out so that the world scale comes to ScaleFactor: scale 2
        // under a parent of 4 gives a local 0.5. An axis with a parent scale near zero keeps the
        // undivided value.
        const glm::vec3 parentScale = node->Parent() ? node->Parent()->LossyScale() : glm::vec3(1.0f);
        glm::vec3 local(scale);
        for (int i = 0; i < 3; ++i)
            if (std::abs(parentScale[i]) > 1e-12f) local[i] = scale / parentScale[i];
        if (node->LocalScale() != local) node->SetLocalScale(local);
    } else {
        // Clears the flag left from a time when this canvas was a root, before it was moved below
        // another.
        rt->drivenByCanvas_ = false;
        rt->Sync();
    }
    SyncSubtree(node);
}

}  // namespace engine
