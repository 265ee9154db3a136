/*
 * Finds the graphics and nodes under a screen point. A single walk visits the hits from back to
 * front over the root canvases; the list queries collect and reverse them, while the pick query
 * just remembers the last one. Since the walk goes through VisitGraphics, a query can also bring a
 * canvas's layout up to date.
 */
#include "engine/ui/ui_raycast.h"

#include <algorithm>

#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scratch_vector.h"
#include "engine/ui/ui_traversal.h"

namespace engine {
namespace {

// Calls hit(graphic) for every graphic under the point that takes raycasts, in draw order (back to
// front), so the last one called is the front-most.
template <class F>
void ForEachHitBackToFront(World& world, glm::vec2 screen, F&& hit) {
    ScratchVector<Canvas*> canvases;
    Canvas::RootCanvases(world, *canvases);
    for (Canvas* canvas : *canvases) {
        VisitGraphics(*canvas, [&](Graphic& g, const UIContext& ctx) {
            // Tested before the masks and the rect because it needs no geometry.
            if (!g.raycastTarget || !ctx.group.blocksRaycasts) return;
            for (const RectTransform* mask : ctx.masks)
                if (!mask->ContainsScreenPoint(screen)) return;
            if (g.Rect()->ContainsScreenPoint(screen)) hit(g);
        });
    }
}

}  // namespace

std::vector<Graphic*> RaycastGraphics(World& world, glm::vec2 screen) {
    std::vector<Graphic*> hits;
    RaycastGraphics(world, screen, hits);
    return hits;
}

size_t RaycastGraphics(World& world, glm::vec2 screen, std::vector<Graphic*>& hits) {
    hits.clear();
    ForEachHitBackToFront(world, screen, [&](Graphic& g) { hits.push_back(&g); });
    // Draw order A, B, C becomes C, B, A, front-most first.
    std::reverse(hits.begin(), hits.end());
    return hits.size();
}

std::vector<Node*> RaycastAll(World& world, glm::vec2 screen) {
    std::vector<Node*> nodes;
    RaycastAll(world, screen, nodes);
    return nodes;
}

size_t RaycastAll(World& world, glm::vec2 screen, std::vector<Node*>& nodes) {
    nodes.clear();
    ScratchVector<Graphic*> hits;
    RaycastGraphics(world, screen, *hits);
    // A node with several graphics can be hit more than once; it keeps the place of its front-most
    // hit.
    for (Graphic* g : *hits)
        if (std::find(nodes.begin(), nodes.end(), g->GetNode()) == nodes.end()) nodes.push_back(g->GetNode());
    return nodes.size();
}

Node* FirstPickNode(World& world, glm::vec2 screen) {
    // The front-most hit is the last one met in draw order: keep only that.
    Graphic* front = nullptr;
    ForEachHitBackToFront(world, screen, [&](Graphic& g) { front = &g; });
    // Null when nothing was hit, which IsPointerOverUI relies on.
    return front ? front->GetNode() : nullptr;
}

// Touch 0 wins over the mouse whenever at least one touch is reported.
glm::vec2 PrimaryPointerPosition(World& world) {
    const InputState& input = world.GetInput();
    return input.TouchCount() > 0 ? input.GetTouch(0).position : input.PointerPosition();
}

bool IsPointerOverUI(World& world) {
    return FirstPickNode(world, PrimaryPointerPosition(world)) != nullptr;
}

}  // namespace engine
