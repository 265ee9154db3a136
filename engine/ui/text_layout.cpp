/*
 * Turns UTF-8 text into positioned glyph quads with atlas uvs, plus a record per line. The text is
 * first split at newlines into paragraphs of baked glyphs; each paragraph is then broken into item
 * ranges and measured, and only when the total height is known are the lines placed from the top
 * down. Items hold pointers into the atlas and pending lines hold pointers into the paragraphs, so
 * both must stay put until the layout is finished. Measuring runs the same path with wrapping off,
 * so it agrees with an unwrapped layout.
 */
#include "engine/ui/text_layout.h"

#include <cmath>

#include "engine/ui/font_atlas.h"
#include "engine/ui/utf8.h"

namespace engine {
namespace {

// The glyph pointer is kept while later characters are still being baked, so this relies on the
// atlas not moving its glyph records.
struct Item {
    char32_t codepoint;
    const AtlasGlyph* glyph;
};

bool IsSpace(char32_t cp) {
    return cp == U' ' || cp == 0x3000 || cp == 0x00A0;
}

// Scripts written without spaces: a line may break before or after any of their characters.
bool IsBreakAnywhere(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x20000 && cp <= 0x3FFFF);
}

struct LineRange {
    size_t begin, end;  // items [begin, end)
};

class Layouter {
  public:
    // Scale from baked pixels to canvas units: font size 14 on an atlas baked at 28 pixels gives
    // 0.5. A zero, negative or non-finite font size gives scale 0, which collapses the text
    // instead of spreading NaN through the positions.
    Layouter(FontAtlas& atlas, const TextSettings& settings)
        : atlas_(atlas),
          scale_((std::isfinite(settings.fontSize) && settings.fontSize > 0 ? settings.fontSize : 0.0f) /
                 static_cast<float>(atlas.PixelSize())) {}

    float Scale() const { return scale_; }

    // Kerning between item i - 1 and item i.
    float Kern(const std::vector<Item>& items, size_t i) const {
        // Needs i >= 1. Callers skip it for the first item of a line, so a pair split by a wrap
        // gets no kerning.
        return atlas_.Kerning(*items[i - 1].glyph, *items[i].glyph) * scale_;
    }
    // The pen step of item i: its advance plus, after another glyph on the line, the pair's kerning.
    float Step(const std::vector<Item>& items, size_t i, bool hasPrev) const {
        return items[i].glyph->advance * scale_ + (hasPrev ? Kern(items, i) : 0.0f);
    }

    // Trailing spaces are left out so that they don't shift centred or right-aligned lines. A
    // range of nothing but spaces measures 0.
    float Width(const std::vector<Item>& items, LineRange r) const {
        size_t end = r.end;
        while (end > r.begin && IsSpace(items[end - 1].codepoint)) --end;
        float w = 0.0f;
        for (size_t i = r.begin; i < end; ++i) w += Step(items, i, i > r.begin);
        return w;
    }

    // Greedy breaking: each line takes items until one overflows, then ends at the last break
    // seen. With letters 10 wide, a space 5 wide and maxWidth 30, "aa bb" reaches 35 at the first
    // b, so the lines are [0, 3) and [3, 5).
    std::vector<LineRange> Break(const std::vector<Item>& items, bool wrap, float maxWidth) const {
        std::vector<LineRange> lines;
        const size_t n = items.size();
        size_t start = 0;
        // The body runs at least once, so an empty paragraph still yields one empty line and blank
        // lines keep their height.
        do {
            size_t end = n;
            size_t next = n;
            if (wrap) {
                float x = 0.0f;
                size_t lastBreak = SIZE_MAX;
                for (size_t i = start; i < n; ++i) {
                    const bool space = IsSpace(items[i].codepoint);
                    if (i > start && !space &&
                        (IsBreakAnywhere(items[i].codepoint) || IsBreakAnywhere(items[i - 1].codepoint)))
                        lastBreak = i;
                    x += Step(items, i, i > start);
                    // Spaces never overflow a line, and neither does its first item, so each pass
                    // consumes at least one item even in a very narrow rect. The small tolerance
                    // keeps rounding from wrapping text whose rect is exactly its measured width.
                    if (!space && i > start && x > maxWidth + 1e-3f) {
                        end = next = lastBreak != SIZE_MAX ? lastBreak : i;
                        break;
                    }
                    // The break falls after the space, which stays in this line's range; Width
                    // drops it again.
                    if (space) lastBreak = i + 1;
                }
            }
            lines.push_back({start, end});
            // Spaces where a line was wrapped are swallowed by the break.
            start = next;
            while (start < n && IsSpace(items[start].codepoint)) ++start;
        } while (start < n);
        return lines;
    }

  private:
    FontAtlas& atlas_;
    float scale_;
};

// Starts with one paragraph, so empty text gives one and "a\n" gives two.
std::vector<std::vector<Item>> Paragraphs(FontAtlas& atlas, std::string_view utf8) {
    std::vector<std::vector<Item>> paragraphs(1);
    for (char32_t cp : DecodeUtf8(utf8)) {
        if (cp == U'\n') {
            paragraphs.emplace_back();
            continue;
        }
        // Must come before the control character test, which would drop the tab.
        if (cp == U'\t') cp = U' ';
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) continue;
        if (const AtlasGlyph* g = atlas.Glyph(cp)) paragraphs.back().push_back({cp, g});
    }
    return paragraphs;
}

}  // namespace

TextLayout LayoutText(FontAtlas& atlas, std::string_view utf8, const UIRect& rect,
                      const TextSettings& settings) {
    TextLayout out;
    Layouter layouter(atlas, settings);
    const float k = layouter.Scale();
    // A rect without width would otherwise wrap after nearly every glyph.
    const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap && rect.width > 0.0f;

    // Bake everything first: the atlas may grow while baking, and uvs are relative to its final height.
    const auto paragraphs = Paragraphs(atlas, utf8);

    struct PendingLine {
        const std::vector<Item>* items;
        LineRange range;
        float width;
    };
    std::vector<PendingLine> pending;
    for (const auto& items : paragraphs) {
        for (LineRange r : layouter.Break(items, wrap, rect.width)) {
            float w = layouter.Width(items, r);
            pending.push_back({&items, r, w});
            out.width = std::max(out.width, w);
        }
    }

    const FontMetrics m = atlas.Metrics();
    const float ascent = m.ascent * k, descent = m.descent * k;
    const float spacing = std::isfinite(settings.lineSpacing) ? settings.lineSpacing : 1.0f;
    const float lineHeight = m.LineHeight() * k * spacing;
    const auto lineCount = static_cast<float>(pending.size());
    out.height = std::max(0.0f, ascent - descent + (lineCount - 1.0f) * lineHeight);

    // Relies on the order of TextAnchor: MiddleRight is 5, so column 2 and row 1.
    const int column = static_cast<int>(settings.alignment) % 3;  // 0 left, 1 centre, 2 right
    const int row = static_cast<int>(settings.alignment) / 3;     // 0 upper, 1 middle, 2 lower
    // Upper edge of the text block, with y up. For a middle row, a rect from 0 to 100 and text 40
    // high give top 70, so the block spans 30 to 70.
    float top = rect.y + rect.height;
    if (row == 1) top = rect.y + rect.height * 0.5f + out.height * 0.5f;
    if (row == 2) top = rect.y + out.height;

    const float atlasW = static_cast<float>(atlas.Width()), atlasH = static_cast<float>(atlas.Height());
    for (size_t li = 0; li < pending.size(); ++li) {
        const PendingLine& line = pending[li];
        const float baseline = top - ascent - static_cast<float>(li) * lineHeight;
        float pen = rect.x;
        if (column == 1) pen = rect.x + rect.width * 0.5f - line.width * 0.5f;
        if (column == 2) pen = rect.x + rect.width - line.width;
        // Recorded before the line's glyphs are added. For a line with nothing visible it is where
        // the next glyph would go, which can equal glyphs.size().
        out.lines.push_back({line.width, baseline, out.glyphs.size()});
        const auto& items = *line.items;
        for (size_t i = line.range.begin; i < line.range.end; ++i) {
            // Kerning and advance must add up as in Step, or aligned lines would miss the edge
            // computed from their width.
            if (i > line.range.begin) pen += layouter.Kern(items, i);
            const AtlasGlyph& g = *items[i].glyph;
            // Blank glyphs get no quad but still move the pen.
            if (!g.Blank()) {
                LaidGlyph lg;
                lg.codepoint = items[i].codepoint;
                lg.line = static_cast<int>(li);
                // offsetY is the bitmap's top above the baseline, so the bottom lies height below
                // it. quadMin is the lower-left corner while uvMin is the bitmap's upper-left, so
                // the quad's lower edge pairs with uvMax.y.
                lg.quadMin = {pen + g.offsetX * k, baseline + (g.offsetY - static_cast<float>(g.height)) * k};
                lg.quadMax = {pen + (g.offsetX + static_cast<float>(g.width)) * k, baseline + g.offsetY * k};
                lg.uvMin = {static_cast<float>(g.atlasX) / atlasW, static_cast<float>(g.atlasY) / atlasH};
                lg.uvMax = {static_cast<float>(g.atlasX + g.width) / atlasW,
                            static_cast<float>(g.atlasY + g.height) / atlasH};
                out.glyphs.push_back(lg);
            }
            pen += g.advance * k;
        }
    }
    return out;
}

// The empty rect and the alignment affect only positions, not the width and height returned here.
glm::vec2 MeasureText(FontAtlas& atlas, std::string_view utf8, const TextSettings& settings) {
    TextSettings unwrapped = settings;
    unwrapped.horizontalOverflow = HorizontalWrapMode::Overflow;
    TextLayout layout = LayoutText(atlas, utf8, UIRect{}, unwrapped);
    return {layout.width, layout.height};
}

}  // namespace engine
