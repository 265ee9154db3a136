#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/ui/canvas_group.h"
#include "engine/ui/text_layout.h"

namespace engine {

class Canvas;
class Graphic;
class Node;
class RectTransform;

// What the nodes above a graphic impose on it while a canvas is walked.
struct UIContext {
    GroupState group;
    std::vector<const RectTransform*> masks;  // enabled masks above, outermost first
    std::optional<UIRect> clip;               // screen-space intersection of their bounds
};

// Walks a canvas's active subtree in draw order (parents before children, earlier siblings first) and
// calls visit for every enabled graphic with the context its ancestors give it.
void VisitGraphics(Canvas& canvas, const std::function<void(Graphic&, const UIContext&)>& visit);

// The screen-space bounding box of a rect's corners.
UIRect ScreenBounds(const RectTransform& rect);

}  // namespace engine
