/*
 * Keeps a node's rect placed by a rule instead of by hand-set values. A fitter registers itself on
 * the node's RectTransform when it awakes, and fits at once. Each Fit derives a size and offset
 * from the parent's rect or the screen and hands them to Place, which stretches the anchors over
 * the parent and centres the pivot.
 */
#include "engine/ui/rect_fitter.h"

#include <cmath>

#include "engine/scene/node.h"
#include "engine/scene/visual_hash.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

bool Near(glm::vec2 a, glm::vec2 b) {
    return std::abs(a.x - b.x) <= 0.01f && std::abs(a.y - b.y) <= 0.01f;
}

}  // namespace

void RectFitter::Awake() {
    RectTransform* rect = RectTransform::Of(GetNode());
    rect->fitter_ = this;
    Fit(*rect);
}

void RectFitter::OnDestroy() {
    // A fitter attached later may have taken the slot, so only this fitter's own registration is
    // cleared.
    if (Node* node = GetNode())
        if (auto* rect = node->GetComponent<RectTransform>(); rect && rect->fitter_ == this)
            rect->fitter_ = nullptr;
}

void RectFitter::Place(RectTransform& rect, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 sizeDelta,
                       glm::vec2 anchoredPosition) {
    if (rect.AnchorMin() != anchorMin || rect.AnchorMax() != anchorMax) rect.SetAnchors(anchorMin, anchorMax);
    if (rect.Pivot() != glm::vec2(0.5f)) rect.SetPivot(glm::vec2(0.5f));
    // The tolerance keeps rounding noise from rewriting the rect on every layout.
    if (!Near(rect.SizeDelta(), sizeDelta)) rect.SetSizeDelta(sizeDelta);
    if (!Near(rect.AnchoredPosition(), anchoredPosition)) rect.SetAnchoredPosition(anchoredPosition);
}

void AspectLimitFitter::Fit(RectTransform& rect) {
    const glm::vec2 parent = rect.ParentRect().Size();
    float width = parent.x;
    // A zero, negative or non-finite limit leaves the full width. With a 1920x1080 parent and
    // maxAspect 0.5, width is 540 and the size delta is -1380.
    if (std::isfinite(maxAspect) && maxAspect > 0.0f && parent.x > parent.y * maxAspect)
        width = parent.y * maxAspect;
    Place(rect, glm::vec2(0.0f), glm::vec2(1.0f), {width - parent.x, 0.0f}, glm::vec2(0.0f));
}

uint64_t AspectLimitFitter::VisualHash() const {
    return VisualHasher().Add(maxAspect).Value();
}

void CanvasFillFitter::Fit(RectTransform& rect) {
    Node* node = GetNode();
    Node* parentNode = node ? node->Parent() : nullptr;
    auto* parent = parentNode ? parentNode->GetComponent<RectTransform>() : nullptr;
    const Canvas* canvas = Canvas::RootCanvasOf(node);
    if (!parent || !canvas) return;
    // Under a root canvas world space is screen pixels: the margins between the parent's rect and the
    // screen's edges, in the parent's own units, are what the rect reaches out by.
    const auto corners = parent->GetWorldCorners();
    const glm::vec2 screen = canvas->ScreenSize();
    const glm::vec3 scale = parentNode->LossyScale();
    // Dividing by a near-zero scale would blow up the margins, so the rect keeps its last
    // placement.
    if (std::abs(scale.x) < 1e-6f || std::abs(scale.y) < 1e-6f) return;
    const float left = corners[0].x / scale.x;
    const float bottom = corners[0].y / scale.y;
    const float right = (screen.x - corners[2].x) / scale.x;
    const float top = (screen.y - corners[2].y) / scale.y;
    // Uneven margins shift the centre by half their difference: left 50 and right 150 widen the
    // rect by 200 and move it 50 right.
    Place(rect, glm::vec2(0.0f), glm::vec2(1.0f), {left + right, bottom + top},
          {(right - left) * 0.5f, (top - bottom) * 0.5f});
}

}  // namespace engine
