#include "engine/ui/draw_list.h"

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
    if (!canvas || canvas->IsDestroyed()) return items;
    VisitGraphics(*canvas, [&](Graphic& g, const UIContext& ctx) {
        if (const auto* mask = g.GetComponent<Mask>(); mask && mask->Enabled() && !mask->showMaskGraphic)
            return;
        UIDrawItem item;
        item.graphic = &g;
        item.color = g.FinalColor();
        item.color.a *= ctx.group.alpha;
        if (item.color.a <= 0.0f) return;
        item.clip = ctx.clip;
        if (item.clip && (item.clip->width <= 0.0f || item.clip->height <= 0.0f)) return;

        g.BuildMesh(item.vertices);
        if (item.vertices.empty()) return;
        const glm::mat4& toScreen = g.GetNode()->LocalToWorld();
        for (UIVertex& v : item.vertices)
            v.position = glm::vec2(toScreen * glm::vec4(v.position, 0.0f, 1.0f));
        const auto corners = g.Rect()->GetWorldCorners();
        for (size_t i = 0; i < 4; ++i) item.corners[i] = glm::vec2(corners[i]);

        if (auto* image = dynamic_cast<Image*>(&g)) item.sprite = image->sprite.Get();
        if (auto* text = dynamic_cast<Text*>(&g)) item.fontAtlas = text->Atlas();
        items.push_back(std::move(item));
    });
    return items;
}

}  // namespace engine
