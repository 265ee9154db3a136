#include "engine/ui/ui_traversal.h"

#include <algorithm>

#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

std::optional<UIRect> Intersect(const std::optional<UIRect>& a, const UIRect& b) {
    if (!a) return b;
    const glm::vec2 lo = glm::max(a->Min(), b.Min());
    const glm::vec2 hi = glm::max(lo, glm::min(a->Max(), b.Max()));
    return UIRect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void Walk(Node& node, const UIContext& outer, const std::function<void(Graphic&, const UIContext&)>& visit) {
    if (node.IsDestroyed() || !node.ActiveInHierarchy()) return;
    UIContext ctx = outer;
    const Mask* mask = nullptr;
    for (size_t i = 0; i < node.ComponentCount(); ++i) {
        Component* c = node.GetComponentAt(i);
        if (c->IsDestroyed() || !c->Enabled()) continue;
        if (auto* g = dynamic_cast<const CanvasGroup*>(c)) ctx.group = ApplyGroup(ctx.group, *g);
        if (auto* m = dynamic_cast<const Mask*>(c)) mask = m;
    }
    // The node's own graphics see the groups on it but not its own mask.
    for (size_t i = 0; i < node.ComponentCount(); ++i) {
        auto* g = dynamic_cast<Graphic*>(node.GetComponentAt(i));
        if (g && !g->IsDestroyed() && g->Enabled()) visit(*g, ctx);
    }
    if (node.ChildCount() == 0) return;
    if (mask) {
        const RectTransform* rect = RectTransform::Of(&node);
        ctx.masks.push_back(rect);
        ctx.clip = Intersect(ctx.clip, ScreenBounds(*rect));
    }
    for (size_t i = 0; i < node.ChildCount(); ++i) Walk(*node.GetChild(i), ctx, visit);
}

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

void VisitGraphics(Canvas& canvas, const std::function<void(Graphic&, const UIContext&)>& visit) {
    Node* root = canvas.GetNode();
    if (!root) return;
    canvas.UpdateLayout();
    // Groups above the canvas node still count (a canvas under a faded parent).
    UIContext ctx;
    ctx.group = ResolveCanvasGroups(root->Parent());
    Walk(*root, ctx, visit);
}

}  // namespace engine
