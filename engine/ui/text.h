#pragma once

#include <optional>
#include <string>

#include "engine/assets/asset.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace engine {

class FontAtlas;

// A label: UTF-8 text laid out in the node's rect with a TrueType font.
//
// Glyphs are baked at the font size times the root canvas's scale factor (sharp on any screen) and the
// layout is given in canvas units in the node's local space. A text without a font uses the default
// font (SetDefaultFont), and with neither it draws nothing and measures zero.
class Text : public Graphic {
  public:
    std::string text;
    Ref<Font> font;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    // An outline drawn under the glyphs, outlineWidth canvas units wide (0: none), so a label keeps its
    // contrast over any background.
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    float outlineWidth = 0.0f;

    static void SetDefaultFont(Font* font);
    static Font* DefaultFont();

    // The font in use: own font, else the default font.
    Font* ActiveFont() const;
    // The atlas the layout's uvs refer to; null without a usable font.
    FontAtlas* Atlas();
    // Laid out in the current rect, recomputed only when an input changed.
    const TextLayout& Layout();
    // The size the text needs on one line per paragraph.
    float PreferredWidth();
    float PreferredHeight();

    void BuildMesh(std::vector<UIVertex>& out) override;
    // The outline's quads: the glyphs' quads repeated at offsets around them; nothing without an outline.
    void BuildOutlineMesh(std::vector<UIVertex>& out);
    uint64_t VisualHash() const override;

  private:
    struct Key {
        std::string text;
        const Font* font = nullptr;
        int fontSize = 0;
        int pixelSize = 0;
        TextAnchor alignment{};
        float lineSpacing = 0.0f;
        HorizontalWrapMode overflow{};
        UIRect rect;
        const FontAtlas* atlas = nullptr;
        uint64_t atlasVersion = 0;
        bool operator==(const Key&) const = default;
    };
    Key CurrentKey(FontAtlas* atlas) const;
    TextSettings Settings() const;
    int BakeSize() const;

    TextLayout layout_;
    std::optional<Key> layoutKey_;
};

}  // namespace engine
