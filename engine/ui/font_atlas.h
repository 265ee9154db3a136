#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scene/object.h"

namespace engine {

class Font;

// Font-wide vertical metrics in pixels at some size (y up: ascent > 0, descent < 0).
struct FontMetrics {
    float ascent = 0.0f;
    float descent = 0.0f;
    float lineGap = 0.0f;
    float LineHeight() const { return ascent - descent + lineGap; }
};

// A parsed TrueType/OpenType font (stb_truetype underneath). The bytes are copied, so the face does not
// depend on the asset it came from. stb_truetype trusts the file, so Load checks the table directory and
// the sizes of the tables it reads before handing the bytes over; anything else is refused with an error.
class FontFace {
  public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Null (and one error line naming `name`) when the bytes are not a usable font.
    static std::shared_ptr<FontFace> Load(std::span<const uint8_t> bytes, std::string_view name = {});

    // 0 when the font has no glyph for the code point.
    int GlyphIndex(char32_t codepoint) const;
    bool HasGlyph(char32_t codepoint) const { return GlyphIndex(codepoint) != 0; }
    // Pixels per font unit at a font size given as the em height in pixels.
    float ScaleForSize(float pixelSize) const;
    FontMetrics Metrics(float pixelSize) const;
    // Horizontal advance and kerning in pixels.
    float Advance(int glyph, float pixelSize) const;
    float Kerning(int glyph, int nextGlyph, float pixelSize) const;

    // False when the glyph's outline data is malformed (counts that run past its bytes, bad parts):
    // such a glyph must not be measured or rendered.
    bool OutlineWellFormed(int glyph) const;
    // The glyph's bitmap box relative to the pen on the baseline, in pixels, y DOWN (stb convention).
    void BitmapBox(int glyph, float pixelSize, int& x0, int& y0, int& x1, int& y1) const;
    // Renders the glyph into an 8-bit coverage bitmap of w x h with the given row stride.
    void Render(int glyph, float pixelSize, uint8_t* out, int w, int h, int stride) const;

  private:
    struct Impl;
    FontFace();
    std::unique_ptr<Impl> impl_;
};

// One baked glyph: where it lies in the atlas and how to place it relative to the pen.
struct AtlasGlyph {
    char32_t codepoint = 0;
    int glyphIndex = 0;
    // Pixel rectangle in the atlas bitmap (top-left origin); empty for blank glyphs such as spaces.
    int atlasX = 0, atlasY = 0, width = 0, height = 0;
    // Offset of the bitmap's top-left corner from the pen position on the baseline, y UP: the bitmap
    // covers x in [offsetX, offsetX + width] and y in [offsetY - height, offsetY].
    float offsetX = 0.0f, offsetY = 0.0f;
    float advance = 0.0f;  // pixels
    bool Blank() const { return width == 0 || height == 0; }
};

// A glyph cache for one face at one pixel size: an 8-bit alpha bitmap that the renderer uploads as is
// (rows from the top, Width() bytes a row). Glyphs are baked on first use and packed on shelves; the
// bitmap grows downwards by doubling its height up to kMaxHeight. Version() rises whenever the bitmap
// or the glyph table changes, so a renderer knows when to upload again and a text layout when its uvs
// (which are relative to the current height) must be recomputed; versions never repeat, not even
// across atlases. Atlases are used on the main thread only.
class FontAtlas {
  public:
    static constexpr int kWidth = 1024;
    static constexpr int kMaxHeight = 4096;
    static constexpr int kPadding = 1;

    FontAtlas(std::shared_ptr<const FontFace> face, int pixelSize);

    const FontFace& Face() const { return *face_; }
    int PixelSize() const { return pixelSize_; }
    FontMetrics Metrics() const { return face_->Metrics(static_cast<float>(pixelSize_)); }

    // The baked glyph, baking it now if needed; null when the face has no glyph for it or the atlas is
    // full (logged once as a warning).
    const AtlasGlyph* Glyph(char32_t codepoint);
    // Bakes every code point of the text that the font has.
    void Prebake(std::u32string_view text);
    float Kerning(const AtlasGlyph& a, const AtlasGlyph& b) const;

    int Width() const { return kWidth; }
    int Height() const { return height_; }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    uint64_t Version() const { return version_; }
    size_t GlyphCount() const { return glyphs_.size(); }

  private:
    bool Reserve(int w, int h, int& x, int& y);

    std::shared_ptr<const FontFace> face_;
    int pixelSize_;
    int height_ = 64;
    std::vector<uint8_t> pixels_;
    // Entries with a null glyph record missing code points, so they are looked up only once.
    std::unordered_map<char32_t, std::unique_ptr<AtlasGlyph>> glyphs_;
    int shelfX_ = kPadding, shelfY_ = kPadding, shelfHeight_ = 0;
    bool fullReported_ = false;
    uint64_t version_;
};

// Atlases by font asset and pixel size, shared by every text that uses them. The entries of destroyed
// font assets are dropped when another font is first looked up; an atlas pointer stays valid while its
// font asset lives.
class FontAtlasCache {
  public:
    static FontAtlasCache& Instance();

    // Null when the font is null or its bytes are not a usable font (logged once per asset).
    FontAtlas* Get(const Font* font, int pixelSize);
    void Clear() { faces_.clear(); }
    // Number of atlases held.
    size_t Size() const;

  private:
    struct FaceEntry {
        Ref<const Font> font;
        std::shared_ptr<FontFace> face;  // null: the bytes were refused
        std::map<int, std::unique_ptr<FontAtlas>> atlases;
    };
    std::unordered_map<const Font*, FaceEntry> faces_;
};

}  // namespace engine
