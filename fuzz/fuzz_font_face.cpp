// Font files: engine::FontFace::Load, then what text drawing asks of a loaded face: metrics, and glyphs
// baked into an atlas (glyph lookup, advance, bitmap box, rendering) with kerning between them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/ui/font_atlas.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::shared_ptr<engine::FontFace> face = engine::FontFace::Load(std::span(data, size), "fuzz");
    if (!face) return 0;
    // Latin, digits, the game's Chinese, an emoji outside the BMP and the replacement character.
    constexpr std::u32string_view kProbe = U"Ag 0.关卡完成\U0001F600\uFFFD";
    engine::FontAtlas atlas(face, 24);
    atlas.Metrics();
    const engine::AtlasGlyph* previous = nullptr;
    for (char32_t c : kProbe) {
        const engine::AtlasGlyph* glyph = atlas.Glyph(c);
        if (glyph && previous) atlas.Kerning(*previous, *glyph);
        if (glyph && !glyph->Blank() &&
            (glyph->atlasX < 0 || glyph->atlasX + glyph->width > atlas.Width() || glyph->atlasY < 0 ||
             glyph->atlasY + glyph->height > atlas.Height()))
            fuzz::Fault("a glyph placed outside the atlas");
        previous = glyph;
    }
    return 0;
}
