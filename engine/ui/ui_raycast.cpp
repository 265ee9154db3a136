#include "engine/ui/ui_raycast.h"

#include <algorithm>

#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_traversal.h"

namespace engine {

std::vector<Graphic*> RaycastGraphics(World& world, glm::vec2 screen) {
    std::vector<Graphic*> hits;  // draw order, reversed at the end
    for (Canvas* canvas : Canvas::RootCanvases(world)) {
        VisitGraphics(*canvas, [&](Graphic& g, const UIContext& ctx) {
            if (!g.raycastTarget || !ctx.group.blocksRaycasts) return;
            for (const RectTransform* mask : ctx.masks)
                if (!mask->ContainsScreenPoint(screen)) return;
            if (g.Rect()->ContainsScreenPoint(screen)) hits.push_back(&g);
        });
    }
    std::reverse(hits.begin(), hits.end());
    return hits;
}

std::vector<Node*> RaycastAll(World& world, glm::vec2 screen) {
    std::vector<Node*> nodes;
    for (Graphic* g : RaycastGraphics(world, screen))
        if (std::find(nodes.begin(), nodes.end(), g->GetNode()) == nodes.end()) nodes.push_back(g->GetNode());
    return nodes;
}

Node* FirstPickNode(World& world, glm::vec2 screen) {
    auto hits = RaycastGraphics(world, screen);
    return hits.empty() ? nullptr : hits.front()->GetNode();
}

glm::vec2 PrimaryPointerPosition(World& world) {
    const InputState& input = world.GetInput();
    return input.TouchCount() > 0 ? input.GetTouch(0).position : input.PointerPosition();
}

bool IsPointerOverUI(World& world) {
    return FirstPickNode(world, PrimaryPointerPosition(world)) != nullptr;
}

}  // namespace engine
