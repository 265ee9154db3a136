#pragma once

#include <glm/glm.hpp>
#include <string_view>
#include <vector>

namespace engine {

class FontAtlas;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

enum class HorizontalWrapMode { Wrap, Overflow };

// A rectangle in some 2D space, y up: (x, y) is the lower-left corner.
struct UIRect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    glm::vec2 Min() const { return {x, y}; }
    glm::vec2 Max() const { return {x + width, y + height}; }
    glm::vec2 Size() const { return {width, height}; }
    glm::vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(glm::vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const UIRect&) const = default;
};

struct TextSettings {
    float fontSize = 14.0f;  // em height in canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;  // multiplier of the font's line height
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
};

struct LaidGlyph {
    char32_t codepoint = 0;
    int line = 0;
    glm::vec2 quadMin{0.0f}, quadMax{0.0f};  // canvas units, in the space of the layout rect
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};      // in the atlas; v grows downwards like the bitmap rows
};

struct TextLine {
    float width = 0.0f;     // without trailing spaces
    float baseline = 0.0f;  // y of the baseline
    size_t firstGlyph = 0;  // index into glyphs of the first visible glyph of the line
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;  // visible glyphs only: blanks and glyphs the font lacks are skipped
    std::vector<TextLine> lines;
    float width = 0.0f;   // widest line
    float height = 0.0f;  // from the first line's ascent to the last line's descent
};

// Lays out UTF-8 text in a rectangle: '\n' breaks lines ('\r' is ignored), other control characters are
// skipped, wrapping breaks after spaces and around CJK characters and inside a word only when the word
// alone is wider than the rectangle. Glyphs are measured with the atlas's face scaled from the atlas's
// pixel size to settings.fontSize, so an atlas baked at screen resolution serves canvas-unit layout.
TextLayout LayoutText(FontAtlas& atlas, std::string_view utf8, const UIRect& rect,
                      const TextSettings& settings);

// The width and height the text needs without wrapping.
glm::vec2 MeasureText(FontAtlas& atlas, std::string_view utf8, const TextSettings& settings);

}  // namespace engine
