// Fonts that once crashed the rasteriser (found by fuzzing) load or are refused cleanly, and baking
// their glyphs stays inside the font's bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/font_atlas.h"

namespace {

// Returns an empty vector when the file cannot be opened, which callers use to detect a missing
// file. Binary mode keeps the bytes unchanged on platforms that translate line endings.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// From the source tree's root, named by the build: __FILE__ may be relative to a build folder when the
// compiler runs through ccache with a base directory.
const std::filesystem::path kRegressions = std::filesystem::path(CUBEFILL_SOURCE_DIR) / "fuzz/regressions";

}  // namespace

TEST(FontRegressionTest, BrokenGlyphsAreBlankAndZeroEmSizesAreRefused) {
    engine::ScopedLogCapture log;
    struct Case {
        const char* file;
        bool loads;
    } cases[] = {{"fuzz_font_face-1", true}, {"fuzz_font_face-2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<uint8_t> bytes = ReadFile(kRegressions / c.file);
        ASSERT_FALSE(bytes.empty()) << "missing regression input";
        auto face = engine::FontFace::Load(bytes, c.file);
        EXPECT_EQ(face != nullptr, c.loads);
        if (!face) {
            EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, c.file));
            continue;
        }
        EXPECT_FALSE(face->OutlineWellFormed(1)) << "the glyph's contour count runs past its bytes";
        engine::FontAtlas atlas(face, 32);
        for (char32_t cp = 0; cp < 256; ++cp) {
            const engine::AtlasGlyph* g = atlas.Glyph(cp);
            if (g && g->glyphIndex == 1) {
                EXPECT_TRUE(g->Blank());
            }
        }
    }
}

// Either result of Load is accepted here; what matters is that loading, baking and kerning get
// through every input.
TEST(FontRegressionTest, EveryFuzzFoundFontLoadsOrIsRefusedAndBakesSafely) {
    engine::ScopedLogCapture log;
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kRegressions)) {
        // rfind with position 0 matches only at the start of the name, so other files in the
        // directory are skipped.
        if (entry.path().filename().string().rfind("fuzz_font_face-", 0) != 0) continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::vector<uint8_t> bytes = ReadFile(entry.path());
        auto face = engine::FontFace::Load(bytes, "regression");
        ++checked;
        if (!face) continue;
        engine::FontAtlas atlas(face, 24);
        const engine::AtlasGlyph* previous = nullptr;
        for (char32_t cp : std::u32string(U"Ag 0.关卡完成\U0001F600\uFFFD")) {
            const engine::AtlasGlyph* glyph = atlas.Glyph(cp);
            // The result is dropped because only the lookup is being exercised. It needs the
            // earlier glyph pointer to stay valid across the next Glyph call.
            if (glyph && previous) atlas.Kerning(*previous, *glyph);
            previous = glyph;
        }
    }
    // Keeps the test from passing when the directory holds no matching inputs.
    EXPECT_GE(checked, 2);
}

// A compound glyph whose part is scaled past the range of a point (fuzz_font_face-11): its points end
// at the edge of the range instead of overflowing.
TEST(FontRegressionTest, ACompoundGlyphScaledPastThePointRangeBakesSafely) {
    std::vector<uint8_t> bytes = ReadFile(kRegressions / "fuzz_font_face-11");
    ASSERT_FALSE(bytes.empty()) << "missing regression input";
    engine::ScopedLogCapture log;
    auto face = engine::FontFace::Load(bytes, "fuzz_font_face-11");
    ASSERT_NE(face, nullptr);
    engine::FontAtlas atlas(face, 24);
    // Without the saturating points clang's float-cast-overflow check (the fuzz build) stops here; the
    // glyphs must also stay inside the atlas.
    int baked = 0;
    for (char32_t cp : std::u32string(U"Ag 0.关卡完成\U0001F600\uFFFD")) {
        const engine::AtlasGlyph* g = atlas.Glyph(cp);
        if (!g || g->Blank()) continue;
        ++baked;
        EXPECT_GE(g->atlasX, 0);
        EXPECT_GE(g->atlasY, 0);
        EXPECT_LE(g->atlasX + g->width, atlas.Width());
        EXPECT_LE(g->atlasY + g->height, atlas.Height());
    }
    EXPECT_GT(baked, 0) << "the compound glyph is drawn, clamped";
}

TEST(FontRegressionTest, TheShippedFontIsSoundThroughout) {
    std::vector<uint8_t> bytes = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (bytes.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    auto face = engine::FontFace::Load(bytes, "DejaVuSans");
    ASSERT_NE(face, nullptr);
    for (char32_t cp : U"AaZz09,.!?€éß中") {
        if (cp == 0) break;
        const int glyph = face->GlyphIndex(cp);
        if (glyph != 0) {
            EXPECT_TRUE(face->OutlineWellFormed(glyph)) << static_cast<uint32_t>(cp);
        }
    }
}
