#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>

#include "engine/ui/canvas_group.h"
#include "engine/ui/text_layout.h"

namespace engine {

class Canvas;
class Graphic;
class Node;
class RectTransform;

// What the nodes above a graphic impose on it while a canvas is walked. Valid only during the visit
// it is passed to: masks views the walk's own stack.
struct UIContext {
    GroupState group;
    std::span<const RectTransform* const> masks;  // enabled masks above, outermost first
    std::optional<UIRect> clip;                   // screen-space intersection of their bounds
};

// Walks a canvas's active subtree in draw order (parents before children, earlier siblings first) and
// calls visit for every enabled graphic with the context its ancestors give it.
//
// The walk itself allocates nothing once warm (the masks live on one reused stack); the template
// overload calls any callable through a plain pointer, so no std::function is built per walk.
using GraphicVisitFn = void (*)(void* visitor, Graphic& graphic, const UIContext& ctx);
void VisitGraphics(Canvas& canvas, GraphicVisitFn visit, void* visitor);

template <class F>
requires std::invocable<F&, Graphic&, const UIContext&>
void VisitGraphics(Canvas& canvas, F&& visit) {
    using Visitor = std::remove_reference_t<F>;
    VisitGraphics(
        canvas, [](void* v, Graphic& g, const UIContext& ctx) { (*static_cast<Visitor*>(v))(g, ctx); },
        const_cast<void*>(static_cast<const void*>(std::addressof(visit))));
}

void VisitGraphics(Canvas& canvas, const std::function<void(Graphic&, const UIContext&)>& visit);

// The screen-space bounding box of a rect's corners.
UIRect ScreenBounds(const RectTransform& rect);

}  // namespace engine
