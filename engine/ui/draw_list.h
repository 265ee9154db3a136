#pragma once

#include <array>
#include <cstddef>
#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace engine {

class Canvas;
class FontAtlas;
class Sprite;

// One graphic as the renderer draws it, everything in screen pixels (origin bottom-left).
struct UIDrawItem {
    Graphic* graphic = nullptr;
    // The rect's corners: bottom-left, top-left, top-right, bottom-right.
    std::array<glm::vec2, 4> corners{};
    // color * button tint, alpha multiplied by the canvas groups above.
    glm::vec4 color{1.0f};
    // Scissor rect from the masks above; empty when nothing clips.
    std::optional<UIRect> clip;
    // Triangles to draw, three vertices each, uvs into the texture below.
    std::vector<UIVertex> vertices;
    // The texture: a sprite (images), a glyph atlas (texts, alpha only), or neither (plain colour).
    const Sprite* sprite = nullptr;
    FontAtlas* fontAtlas = nullptr;
};

// The canvas's graphics in draw order (back to front), after laying the canvas out. Left out: disabled
// graphics, graphics on inactive nodes, fully transparent ones, ones with no geometry (an empty text, a
// fill of 0), mask graphics that are not shown, and ones whose mask clip is empty.
std::vector<UIDrawItem> CollectDrawList(Canvas* canvas);
// The same written into items from index first on, reusing the items (and their vertex buffers)
// already there; returns the index past the last one written. Items from there on are spare storage
// with stale contents, kept so the next frame allocates nothing. Several canvases can follow one
// another in one vector by passing the previous result as first.
size_t CollectDrawList(Canvas* canvas, std::vector<UIDrawItem>& items, size_t first);

}  // namespace engine
