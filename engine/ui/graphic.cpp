/*
 * Gives a UI graphic its rect and requests a redraw when the tint really changes; Awake calls Rect
 * for its side effect, attaching a RectTransform if the node lacks one.
 */
#include "engine/ui/graphic.h"

#include "engine/scene/node.h"
#include "engine/scene/visual_hash.h"
#include "engine/scene/world.h"
#include "engine/ui/rect_transform.h"

namespace engine {

RectTransform* Graphic::Rect() const {
    return RectTransform::Of(GetNode());
}

void Graphic::SetTint(const glm::vec4& tint) {
    if (tint == tint_) return;
    tint_ = tint;
    if (GetNode()) GetWorld().RequestRedrawOf(GetNode());
}

uint64_t Graphic::VisualHash() const {
    return VisualHasher().Add(color).Add(tint_).Value();
}

void Graphic::Awake() {
    Rect();
}

}  // namespace engine
