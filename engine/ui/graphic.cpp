#include "engine/ui/graphic.h"

#include "engine/ui/rect_transform.h"

namespace engine {

RectTransform* Graphic::Rect() const {
    return RectTransform::Of(GetNode());
}

void Graphic::Awake() {
    Rect();
}

}  // namespace engine
