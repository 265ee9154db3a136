/*
 * Flattens a canvas into draw items in the order VisitGraphics meets its graphics, with fading
 * applied and vertices moved to screen pixels. Items are written into slots of the caller's
 * vector, and the returned end tells how many are valid.
 */
#include "engine/ui/draw_list.h"

#include <algorithm>

#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_traversal.h"

namespace engine {

std::vector<UIDrawItem> CollectDrawList(Canvas* canvas) {
    std::vector<UIDrawItem> items;
    // Cuts off the spare slot that a graphic with an empty mesh may leave at the end.
    items.resize(CollectDrawList(canvas, items, 0));
    return items;
}

// Items before `first` are kept, so several canvases can share one vector by passing each result
// on as the next `first`. Slots from the returned index on may hold stale data and must not be
// drawn.
size_t CollectDrawList(Canvas* canvas, std::vector<UIDrawItem>& items, size_t first) {
    size_t end = std::min(first, items.size());
    if (!canvas || canvas->IsDestroyed()) return end;
    VisitGraphics(*canvas, [&](Graphic& g, const UIContext& ctx) {
        if (const auto* mask = g.GetComponent<Mask>(); mask && mask->Enabled() && !mask->showMaskGraphic)
            return;
        glm::vec4 color = g.FinalColor();
        color.a *= ctx.group.alpha;
        if (color.a <= 0.0f) return;
        if (ctx.clip && (ctx.clip->width <= 0.0f || ctx.clip->height <= 0.0f)) return;

        auto* text = dynamic_cast<Text*>(&g);
        // A text's outline is an item of its own, drawn just before the glyphs in the outline colour.
        for (const bool outline : {true, false}) {
            if (outline && (!text || text->outlineWidth <= 0.0f)) continue;
            // The next slot, reused when a previous frame left one: its vertex buffer keeps its capacity.
            if (end == items.size()) items.emplace_back();
            UIDrawItem& item = items[end];
            item.graphic = &g;
            item.color = color;
            // The outline fades with its text: an outline alpha of 0.5 on a text at 0.4 gives 0.2.
            if (outline) item.color = {glm::vec3(text->outlineColor), text->outlineColor.a * color.a};
            item.clip = ctx.clip;
            item.vertices.clear();
            if (outline)
                text->BuildOutlineMesh(item.vertices);
            else
                g.BuildMesh(item.vertices);
            // `end` has not moved yet, so the next item overwrites this slot.
            if (item.vertices.empty()) continue;  // the slot stays spare
            const glm::mat4& toScreen = g.GetNode()->LocalToWorld();
            for (UIVertex& v : item.vertices)
                v.position = glm::vec2(toScreen * glm::vec4(v.position, 0.0f, 1.0f));
            const auto corners = g.Rect()->GetWorldCorners();
            for (size_t i = 0; i < 4; ++i) item.corners[i] = glm::vec2(corners[i]);

            auto* image = dynamic_cast<Image*>(&g);
            // Both pointers are written even when null, because a reused slot still holds those of
            // its previous item.
            item.sprite = image ? image->sprite.Get() : nullptr;
            item.fontAtlas = text ? text->Atlas() : nullptr;
            ++end;
        }
    });
    return end;
}

}  // namespace engine
