/*
 * Turns a label's string into quads for the UI mesh. The font and the root canvas's scale pick a
 * glyph atlas, the layout is computed from that atlas and the node's rect, and the mesh builders
 * copy its glyph quads out as triangles. The layout is cached beside a key of its inputs, so
 * fields can be assigned directly and the next Layout call notices. Preferred sizes bypass that
 * cache and measure afresh on each call.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/visual_hash.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

// A function-local static is built on first use, so the default font can be set or read during
// another file's static initialisation.
Ref<Font>& DefaultFontRef() {
    static Ref<Font> font;
    return font;
}

}  // namespace

void Text::SetDefaultFont(Font* f) {
    DefaultFontRef() = Ref<Font>(f);
}
Font* Text::DefaultFont() {
    return DefaultFontRef().Get();
}

Font* Text::ActiveFont() const {
    if (Font* f = font.Get()) return f;
    return DefaultFont();
}

int Text::BakeSize() const {
    float scale = 1.0f;
    if (const Canvas* canvas = Canvas::RootCanvasOf(GetNode())) scale = canvas->ScaleFactor();
    const float px = static_cast<float>(std::max(fontSize, 1)) * scale;
    // Font size 14 on a canvas scaled by 1.5 bakes at 21 pixels; the clamp keeps extreme scales
    // between 1 and 512.
    return std::clamp(static_cast<int>(std::lround(px)), 1, 512);
}

FontAtlas* Text::Atlas() {
    return FontAtlasCache::Instance().Get(ActiveFont(), BakeSize());
}

TextSettings Text::Settings() const {
    TextSettings s;
    s.fontSize = static_cast<float>(std::max(fontSize, 0));
    s.alignment = alignment;
    s.lineSpacing = lineSpacing;
    s.horizontalOverflow = horizontalOverflow;
    return s;
}

Text::Key Text::CurrentKey(FontAtlas* atlas) const {
    Key key;
    key.text = text;
    key.font = ActiveFont();
    key.fontSize = fontSize;
    key.pixelSize = atlas ? atlas->PixelSize() : 0;
    key.alignment = alignment;
    key.lineSpacing = lineSpacing;
    key.overflow = horizontalOverflow;
    key.rect = Rect()->GetRect();
    key.atlas = atlas;
    key.atlasVersion = atlas ? atlas->Version() : 0;
    return key;
}

const TextLayout& Text::Layout() {
    FontAtlas* atlas = Atlas();
    Key key = CurrentKey(atlas);
    // The returned reference is to the cached member, so a later call that recomputes the layout
    // overwrites what an earlier caller still holds.
    if (layoutKey_ && *layoutKey_ == key) return layout_;
    layout_ = atlas ? LayoutText(*atlas, text, key.rect, Settings()) : TextLayout{};
    // Baking the text's glyphs may have moved the atlas on; remember the state after it.
    key.atlasVersion = atlas ? atlas->Version() : 0;
    layoutKey_ = std::move(key);
    return layout_;
}

float Text::PreferredWidth() {
    FontAtlas* atlas = Atlas();
    return atlas ? MeasureText(*atlas, text, Settings()).x : 0.0f;
}

float Text::PreferredHeight() {
    FontAtlas* atlas = Atlas();
    return atlas ? MeasureText(*atlas, text, Settings()).y : 0.0f;
}

void Text::BuildMesh(std::vector<UIVertex>& out) {
    const TextLayout& layout = Layout();
    for (const LaidGlyph& g : layout.glyphs) {
        // Positions grow upwards but v grows downwards, so the bottom corners take uvMax.y and the
        // top corners uvMin.y.
        const UIVertex bl{g.quadMin, {g.uvMin.x, g.uvMax.y}};
        const UIVertex tl{{g.quadMin.x, g.quadMax.y}, g.uvMin};
        const UIVertex tr{g.quadMax, {g.uvMax.x, g.uvMin.y}};
        const UIVertex br{{g.quadMax.x, g.quadMin.y}, g.uvMax};
        out.insert(out.end(), {bl, tl, tr, bl, tr, br});
    }
}

void Text::BuildOutlineMesh(std::vector<UIVertex>& out) {
    if (outlineWidth <= 0.0f || outlineColor.a <= 0.0f) return;
    std::vector<UIVertex> glyphs;
    BuildMesh(glyphs);
    // Eight directions: round enough at the widths a label uses.
    constexpr float kDiagonal = 0.70710678f;
    // Diagonals are scaled to unit length, so a width of 2 shifts them by about 1.41 on each axis
    // and the outline stays equally thick all round.
    const glm::vec2 directions[] = {{1, 0},
                                    {-1, 0},
                                    {0, 1},
                                    {0, -1},
                                    {kDiagonal, kDiagonal},
                                    {-kDiagonal, kDiagonal},
                                    {kDiagonal, -kDiagonal},
                                    {-kDiagonal, -kDiagonal}};
    // Ten glyphs give 60 vertices, hence 480 for the outline.
    out.reserve(out.size() + glyphs.size() * 8);
    for (const glm::vec2& d : directions)
        for (UIVertex v : glyphs) {
            v.position += d * outlineWidth;
            out.push_back(v);
        }
}

uint64_t Text::VisualHash() const {
    return VisualHasher()
        .Add(Graphic::VisualHash())
        .AddText(text)
        .Add(font.Get())
        .Add(fontSize)
        .Add(alignment)
        .Add(lineSpacing)
        .Add(horizontalOverflow)
        .Add(outlineWidth)
        .Add(outlineColor.r)
        .Add(outlineColor.g)
        .Add(outlineColor.b)
        .Add(outlineColor.a)
        .Value();
}

}  // namespace engine
