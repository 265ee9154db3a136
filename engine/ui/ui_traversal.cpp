#include "engine/ui/ui_traversal.h"

#include <algorithm>
#include <vector>

#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scratch_vector.h"

namespace engine {
namespace {

std::optional<UIRect> Intersect(const std::optional<UIRect>& a, const UIRect& b) {
    if (!a) return b;
    const glm::vec2 lo = glm::max(a->Min(), b.Min());
    const glm::vec2 hi = glm::max(lo, glm::min(a->Max(), b.Max()));
    return UIRect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// One walk of a canvas. Groups and clip are small and travel down by value; the masks above the node
// being walked are one shared stack, pushed entering a masked subtree and popped leaving it, so no
// node copies a list.
struct Walker {
    GraphicVisitFn visit;
    void* visitor;
    std::vector<const RectTransform*>& masks;

    void Walk(Node& node, GroupState group, const std::optional<UIRect>& clip) {
        if (node.IsDestroyed() || !node.ActiveInHierarchy()) return;
        const Mask* mask = nullptr;
        for (size_t i = 0; i < node.ComponentCount(); ++i) {
            Component* c = node.GetComponentAt(i);
            if (c->IsDestroyed() || !c->Enabled()) continue;
            if (auto* g = dynamic_cast<const CanvasGroup*>(c)) group = ApplyGroup(group, *g);
            if (auto* m = dynamic_cast<const Mask*>(c)) mask = m;
        }
        // The node's own graphics see the groups on it but not its own mask.
        for (size_t i = 0; i < node.ComponentCount(); ++i) {
            auto* g = dynamic_cast<Graphic*>(node.GetComponentAt(i));
            if (g && !g->IsDestroyed() && g->Enabled()) visit(visitor, *g, UIContext{group, masks, clip});
        }
        if (node.ChildCount() == 0) return;
        if (!mask) {
            WalkChildren(node, group, clip);
            return;
        }
        const RectTransform* rect = RectTransform::Of(&node);
        masks.push_back(rect);
        WalkChildren(node, group, Intersect(clip, ScreenBounds(*rect)));
        masks.pop_back();
    }

    void WalkChildren(Node& node, GroupState group, const std::optional<UIRect>& clip) {
        for (size_t i = 0; i < node.ChildCount(); ++i) Walk(*node.GetChild(i), group, clip);
    }
};

}  // namespace

UIRect ScreenBounds(const RectTransform& rect) {
    const auto corners = rect.GetWorldCorners();
    glm::vec2 lo(corners[0]), hi(corners[0]);
    for (const auto& c : corners) {
        lo = glm::min(lo, glm::vec2(c));
        hi = glm::max(hi, glm::vec2(c));
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void VisitGraphics(Canvas& canvas, GraphicVisitFn visit, void* visitor) {
    Node* root = canvas.GetNode();
    if (!root) return;
    // Already current in a frame's hit tests and drawing (the layout phases ran): then only a check.
    canvas.UpdateLayout();
    // A visitor may start another walk; the scratch stack gives that one its own mask stack.
    ScratchVector<const RectTransform*> masks;
    Walker walker{visit, visitor, *masks};
    // Groups above the canvas node still count (a canvas under a faded parent).
    walker.Walk(*root, ResolveCanvasGroups(root->Parent()), std::nullopt);
}

void VisitGraphics(Canvas& canvas, const std::function<void(Graphic&, const UIContext&)>& visit) {
    VisitGraphics(canvas, [&](Graphic& g, const UIContext& ctx) { visit(g, ctx); });
}

}  // namespace engine
