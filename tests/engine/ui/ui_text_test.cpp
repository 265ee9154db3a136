/*
 * Checks the text path of the UI from bytes to vertices: UTF-8 decoding, loading a font face,
 * baking glyphs into an atlas, laying lines out in a rect, and the draw items a Text component
 * yields. FontTest drives the face, atlas and layout functions directly, while TextComponent goes
 * through nodes on a canvas. Both take their font from one cached read of the DejaVu file, which
 * therefore has to be installed. Expected positions are mostly computed from the font's own
 * metrics and measured widths rather than written as fixed pixel numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_fixture.h"
#include "engine/ui/utf8.h"

using namespace engine;
using ui_test::UiWorld;

namespace {

const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file that cannot be opened gives an empty vector rather than an error, which is why SetUp
// checks for emptiness first.
std::vector<uint8_t> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The font with the length of one table's directory record replaced.
std::vector<uint8_t> WithTableLength(std::vector<uint8_t> font, const char* tag, uint32_t length) {
    // Font files are big-endian. The table count sits in bytes 4 and 5, and the 16-byte directory
    // records start at byte 12: tag, checksum, offset, length, four bytes each. Record 2 therefore
    // starts at 12 + 2 * 16 = 44.
    const size_t numTables = (size_t{font[4]} << 8) | font[5];
    for (size_t t = 0; t < numTables; ++t) {
        uint8_t* rec = font.data() + 12 + t * 16;
        if (std::memcmp(rec, tag, 4) != 0) continue;
        // Writes the length high byte first with shifts of 24, 16, 8 and 0, so 16 becomes 0, 0, 0,
        // 16. The table's data is left as it was.
        for (int i = 0; i < 4; ++i) rec[12 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
        return font;
    }
    // A mistyped tag fails the test here; otherwise the unchanged font would load and the failure
    // would seem to be the loader's.
    ADD_FAILURE() << "no table " << tag;
    return font;
}

// The file is read on the first call and shared by reference afterwards, so a test that damages
// bytes has to work on its own copy.
const std::vector<uint8_t>& FontBytes() {
    static const std::vector<uint8_t> bytes = ReadFile(kFontPath);
    return bytes;
}

struct FontTest : ::testing::Test {
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use face and
        // atlas without checking them again.
        ASSERT_FALSE(FontBytes().empty()) << "fonts-dejavu-core provides " << kFontPath;
        face = FontFace::Load(FontBytes(), "DejaVuSans");
        ASSERT_NE(face, nullptr);
        atlas = std::make_unique<FontAtlas>(face, 40);
    }
    // The font size of 40 equals the pixel size the atlas was made with. The rect is the lower
    // left corner followed by width and height, with y pointing up.
    TextLayout Lay(std::string_view text, UIRect rect, TextAnchor align = TextAnchor::UpperLeft,
                   HorizontalWrapMode wrap = HorizontalWrapMode::Wrap, float spacing = 1.0f) {
        TextSettings s;
        s.fontSize = 40;
        s.alignment = align;
        s.horizontalOverflow = wrap;
        s.lineSpacing = spacing;
        return LayoutText(*atlas, text, rect, s);
    }
    // Measures without a rect, so only newlines in the text split it into lines. Tests use the
    // result to build rects in which a chosen number of letters just fits.
    float Width(std::string_view text) {
        TextSettings s;
        s.fontSize = 40;
        return MeasureText(*atlas, text, s).x;
    }
    // Collects the code points of the glyphs on one line. Spaces have no laid glyph, so "one two"
    // comes back as "onetwo".
    static std::u32string LineText(const TextLayout& layout, int line) {
        std::u32string out;
        for (const LaidGlyph& g : layout.glyphs)
            if (g.line == line) out.push_back(g.codepoint);
        return out;
    }

    std::shared_ptr<FontFace> face;
    std::unique_ptr<FontAtlas> atlas;
};

}  // namespace

TEST(Utf8, DecodesValidTextAndReplacesBadBytes) {
    struct Case {
        const char* name;
        std::string in;
        std::u32string out;
    };
    // A bad sequence costs one U+FFFD per byte, not one per sequence: the three bytes of an
    // encoded surrogate give three. A valid byte after a broken lead survives, as the A after E4
    // does. Literals are split after a hex escape because a following letter such as b would be
    // read as part of the escape, and the embedded nul needs an explicit length.
    const Case cases[] = {
        {"ascii", "Hi!", U"Hi!"},
        {"two bytes", "\xC3\xA9", U"\u00E9"},
        {"chinese", "\xE4\xB8\xAD\xE6\x96\x87", U"\u4E2D\u6587"},
        {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"stray continuation",
         "a\x80"
         "b",
         U"a\uFFFDb"},
        {"truncated at end", "a\xE4\xB8", U"a\uFFFD\uFFFD"},
        {"broken in the middle",
         "\xE4"
         "A",
         U"\uFFFDA"},
        {"overlong", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF5\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead", "\xFF", U"\uFFFD"},
        {"embedded nul", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
        {"empty", "", U""},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.name;
}

TEST(Utf8, EncodeRoundTripsAndReplacesInvalidCodePoints) {
    const std::string text = "Level \xE4\xB8\xAD \xF0\x9F\x98\x80 \xC3\xA9";
    EXPECT_EQ(EncodeUtf8(DecodeUtf8(text)), text);
    // A surrogate and a value above 0x10FFFF have no UTF-8 form, so each becomes EF BF BD, the
    // encoding of U+FFFD.
    EXPECT_EQ(EncodeUtf8(std::u32string{0xD800, 0x110000}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(FontFaceLoad, RefusesBytesThatAreNotAFont) {
    const std::vector<uint8_t>& good = FontBytes();
    // Guards the iterator arithmetic and the byte writes below, which would run outside the vector
    // if the font had not been read.
    ASSERT_GT(good.size(), 1000u);
    std::vector<uint8_t> dirPastEnd(good.begin(), good.begin() + 200);  // tables point past the end
    std::vector<uint8_t> hugeCount(good);
    hugeCount[4] = 0xFF;  // numTables
    hugeCount[5] = 0xFF;
    std::vector<uint8_t> badTable(good);
    // Byte 8 of a record is the high byte of its offset, so the table now claims to start at
    // 0x7F000000 or later.
    badTable[12 + 8] = 0x7F;  // the first table's offset, far outside the file
    std::vector<uint8_t> collection = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0x7F, 0, 0, 0};
    // The last three cases only shorten a table, so its directory record still points inside the
    // file. A plain bounds check would let them through; the length has to be compared with what
    // the font's other tables call for.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}},
        {"truncated", dirPastEnd},
        {"table count past the end", hugeCount},
        {"table outside the file", badTable},
        {"collection pointing outside", collection},
        {"glyph index table too short", WithTableLength(good, "loca", 8)},
        {"glyph outlines shorter than their index", WithTableLength(good, "glyf", 16)},
        {"metrics too short", WithTableLength(good, "hmtx", 8)},
    };
    for (const auto& [name, bytes] : cases) {
        // A fresh capture for each case, so an error logged for an earlier one cannot satisfy this
        // check.
        ScopedLogCapture capture;
        EXPECT_EQ(FontFace::Load(bytes, name), nullptr) << name;
        EXPECT_TRUE(capture->Contains(LogSeverity::Error, "cannot be used")) << name;
    }
}

TEST(FontFaceLoad, AcceptsTheInstalledFonts) {
    // The checks must not refuse real fonts: every DejaVu face loads and renders a glyph.
    int loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/fonts/truetype/dejavu")) {
        if (entry.path().extension() != ".ttf") continue;
        SCOPED_TRACE(entry.path().string());
        const auto bytes = ReadFile(entry.path().c_str());
        auto face = FontFace::Load(bytes, entry.path().filename().string());
        ASSERT_NE(face, nullptr);
        FontAtlas atlas(face, 24);
        const AtlasGlyph* g = atlas.Glyph(U'g');
        ASSERT_NE(g, nullptr);
        EXPECT_FALSE(g->Blank());
        ++loaded;
    }
    // Without this the test would pass even if the directory held no .ttf file and the loop
    // checked nothing.
    EXPECT_GE(loaded, 1);
}

TEST_F(FontTest, AtlasBakesGlyphsOnceAndSkipsMissingOnes) {
    const AtlasGlyph* a = atlas->Glyph(U'A');
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->Blank());
    EXPECT_GT(a->advance, 0.0f);
    // The glyph's pixels are in the bitmap where the table says.
    int covered = 0;
    for (int y = a->atlasY; y < a->atlasY + a->height; ++y)
        for (int x = a->atlasX; x < a->atlasX + a->width; ++x)
            covered += atlas->Pixels()[static_cast<size_t>(y * atlas->Width() + x)] > 128;
    // At least an eighth of the glyph's box must be well covered. For a box of 24 x 30 that is
    // more than 90 pixels, which an empty or misplaced region would not reach.
    EXPECT_GT(covered, a->width * a->height / 8);

    // A second request must return the same entry and leave the version alone, so the version
    // shows whether the bitmap has changed.
    const uint64_t version = atlas->Version();
    EXPECT_EQ(atlas->Glyph(U'A'), a) << "cached";
    EXPECT_EQ(atlas->Version(), version);

    // A space is a real glyph without pixels: it has an entry and an advance. A character the font
    // lacks gives nullptr instead, so callers have to tell the two apart.
    const AtlasGlyph* space = atlas->Glyph(U' ');
    ASSERT_NE(space, nullptr);
    EXPECT_TRUE(space->Blank());
    EXPECT_GT(space->advance, 0.0f);

    ASSERT_FALSE(face->HasGlyph(U'\u4E2D')) << "this test needs a font without CJK glyphs";
    EXPECT_EQ(atlas->Glyph(U'\u4E2D'), nullptr);
    EXPECT_EQ(atlas->Glyph(0x10FFFF + 5), nullptr);
}

TEST_F(FontTest, AtlasGrowsWithoutMovingBakedGlyphs) {
    FontAtlas big(face, 120);
    const AtlasGlyph* first = big.Glyph(U'W');
    ASSERT_NE(first, nullptr);
    // Reads the glyph's box through its entry and the atlas's current width, so the same call
    // works before and after the bitmap has grown.
    auto region = [&](const AtlasGlyph* g) {
        std::vector<uint8_t> px;
        for (int y = g->atlasY; y < g->atlasY + g->height; ++y)
            for (int x = g->atlasX; x < g->atlasX + g->width; ++x)
                px.push_back(big.Pixels()[static_cast<size_t>(y * big.Width() + x)]);
        return px;
    };
    const auto before = region(first);
    const int height = big.Height();
    // Bakes the 94 printable ASCII characters after the space. At 120 pixels they outgrow the
    // first bitmap, and the height check below proves that growth really happened.
    for (char32_t c = U'!'; c <= U'~'; ++c) big.Glyph(c);
    EXPECT_GT(big.Height(), height);
    EXPECT_EQ(big.Pixels().size(), static_cast<size_t>(big.Width() * big.Height()));
    // The pointer taken before the growth is used again here, so the entry must stay valid as well
    // as keep its place and pixels.
    EXPECT_EQ(region(first), before);
    // Glyphs never overlap.
    std::vector<const AtlasGlyph*> glyphs;
    for (char32_t c = U'!'; c <= U'~'; ++c)
        if (const AtlasGlyph* g = big.Glyph(c); g && !g->Blank()) glyphs.push_back(g);
    for (size_t i = 0; i < glyphs.size(); ++i)
        for (size_t j = i + 1; j < glyphs.size(); ++j) {
            const auto *p = glyphs[i], *q = glyphs[j];
            // Two boxes are apart when, on at least one axis, one ends where the other starts or
            // earlier. Touching edges are allowed: a box over 0..10 and one starting at 10 do not
            // overlap.
            const bool apart = p->atlasX + p->width <= q->atlasX || q->atlasX + q->width <= p->atlasX ||
                               p->atlasY + p->height <= q->atlasY || q->atlasY + q->height <= p->atlasY;
            EXPECT_TRUE(apart) << static_cast<char>(p->codepoint) << " and "
                               << static_cast<char>(q->codepoint);
        }
}

TEST_F(FontTest, AlignmentPlacesTheBlockInTheRect) {
    const UIRect rect{-200, -100, 400, 200};
    // The descent is negative, since y points up, so a line's height is ascent minus descent.
    const FontMetrics m = face->Metrics(40);
    const TextLayout ref = Lay("Hi", rect, TextAnchor::UpperLeft);
    ASSERT_EQ(ref.glyphs.size(), 2u);
    ASSERT_EQ(ref.lines.size(), 1u);
    const float w = ref.width;
    EXPECT_NEAR(ref.lines[0].baseline, 100 - m.ascent, 1e-3f);
    EXPECT_NEAR(ref.height, m.ascent - m.descent, 1e-3f);

    struct Case {
        TextAnchor anchor;
        float dx;        // shift of every glyph from the upper-left layout
        float baseline;  // of the single line
    };
    // Halfway between the upper and the lower baseline. With an ascent of 37 and a descent of -9
    // these are 63 and -91, so the middle one is -14.
    const float middle = (100 - m.ascent + (-100 - m.descent)) / 2;
    const Case cases[] = {
        {TextAnchor::UpperCenter, (400 - w) / 2, 100 - m.ascent},
        {TextAnchor::UpperRight, 400 - w, 100 - m.ascent},
        {TextAnchor::MiddleLeft, 0, middle},
        {TextAnchor::MiddleCenter, (400 - w) / 2, middle},
        {TextAnchor::MiddleRight, 400 - w, middle},
        {TextAnchor::LowerLeft, 0, -100 - m.descent},
        {TextAnchor::LowerCenter, (400 - w) / 2, -100 - m.descent},
        {TextAnchor::LowerRight, 400 - w, -100 - m.descent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        const TextLayout l = Lay("Hi", rect, c.anchor);
        ASSERT_EQ(l.glyphs.size(), 2u);
        EXPECT_NEAR(l.lines[0].baseline, c.baseline, 1e-3f);
        const float dy = c.baseline - ref.lines[0].baseline;
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(l.glyphs[i].quadMin.x, ref.glyphs[i].quadMin.x + c.dx, 1e-3f);
            EXPECT_NEAR(l.glyphs[i].quadMax.y, ref.glyphs[i].quadMax.y + dy, 1e-3f);
            // Alignment moves the quads only; the part of the atlas they show stays the same.
            EXPECT_EQ(l.glyphs[i].uvMin, ref.glyphs[i].uvMin);
        }
    }
    // The glyphs sit on the baseline and inside the line's width.
    const LaidGlyph& h = ref.glyphs[0];
    EXPECT_NEAR(h.quadMin.y, ref.lines[0].baseline, 1.5f) << "H has no descender";
    EXPECT_GT(h.quadMax.y, ref.lines[0].baseline + 20);
    EXPECT_GE(h.quadMin.x, -200 - 1);
    EXPECT_LE(ref.glyphs[1].quadMax.x, -200 + w + 1);
    EXPECT_LT(h.uvMin.x, h.uvMax.x);
    EXPECT_LT(h.uvMin.y, h.uvMax.y);
}

TEST_F(FontTest, PreferredWidthMeasuresTheLongestLine) {
    // Holds only if advances simply add up, with nothing extra at the ends of the text.
    EXPECT_NEAR(Width("iiii"), 2 * Width("ii"), 1e-3f);
    EXPECT_NEAR(Width("ab   "), Width("ab"), 1e-3f) << "trailing spaces do not count";
    EXPECT_NEAR(Width("short\nmuch longer line"), Width("much longer line"), 1e-3f);
    EXPECT_GT(Width("a b"), Width("ab"));
    EXPECT_FLOAT_EQ(Width(""), 0.0f);
    TextSettings big;
    big.fontSize = 80;
    // The atlas still holds 40-pixel glyphs here, so the doubled width comes from scaling them and
    // not from a new bake.
    EXPECT_NEAR(MeasureText(*atlas, "Hello", big).x, 2 * Width("Hello"), 1e-2f)
        << "scales with the font size";
}

TEST_F(FontTest, LinesBreakAtSpacesNewlinesAndInsideOverlongWords) {
    const float twoWords = Width("one two");
    // One unit wider than "one two", so the third word has to move down. The space at the break
    // counts towards neither line's width.
    TextLayout l = Lay("one two three", {0, 0, twoWords + 1, 500});
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(LineText(l, 0), U"onetwo");
    EXPECT_EQ(LineText(l, 1), U"three");
    EXPECT_NEAR(l.lines[0].width, twoWords, 1e-3f);
    // The tolerance is there because the quads start at the letters' ink, and o and t have
    // different gaps before it.
    EXPECT_NEAR(l.glyphs[l.lines[1].firstGlyph].quadMin.x, l.glyphs[0].quadMin.x, 3.0f)
        << "each line starts at the left edge";

    // The half unit absorbs rounding but is too little for a fifth letter. The later letters
    // differ in width, so only a minimum number of lines is checked.
    l = Lay("abcdefghij", {0, 0, Width("abcd") + 0.5f, 500});
    ASSERT_GE(l.lines.size(), 3u);
    EXPECT_EQ(LineText(l, 0), U"abcd");
    for (const TextLine& line : l.lines) EXPECT_LE(line.width, Width("abcd") + 0.5f);

    // The \r\n pair counts as one break and the second \n ends an empty line, giving three lines.
    // Treating \r as a break of its own would give four.
    l = Lay("top\r\n\nbottom", {0, 0, 1000, 500});
    ASSERT_EQ(l.lines.size(), 3u) << "an empty line in between";
    EXPECT_EQ(LineText(l, 2), U"bottom");
    const float lineHeight = face->Metrics(40).LineHeight();
    EXPECT_NEAR(l.lines[0].baseline - l.lines[2].baseline, 2 * lineHeight, 1e-3f);

    l = Lay("a\nb", {0, 0, 1000, 500}, TextAnchor::UpperLeft, HorizontalWrapMode::Wrap, 2.0f);
    EXPECT_NEAR(l.lines[0].baseline - l.lines[1].baseline, 2 * lineHeight, 1e-3f) << "line spacing";

    l = Lay("one two three", {0, 0, twoWords + 1, 500}, TextAnchor::UpperLeft, HorizontalWrapMode::Overflow);
    EXPECT_EQ(l.lines.size(), 1u) << "overflow never wraps";

    l = Lay("", {0, 0, 100, 100});
    EXPECT_TRUE(l.glyphs.empty());
    // Empty text still has one line, so code that reads the first line's baseline finds one.
    EXPECT_EQ(l.lines.size(), 1u);
}

TEST_F(FontTest, MissingGlyphsAndBadBytesAreSkippedSafely) {
    TextLayout l =
        Lay("A\xE4\xB8\xAD"
            "B",
            {0, 0, 1000, 100});
    ASSERT_EQ(l.glyphs.size(), 2u);
    EXPECT_EQ(l.glyphs[0].codepoint, U'A');
    EXPECT_EQ(l.glyphs[1].codepoint, U'B');
    EXPECT_NEAR(l.width, Width("AB"), 1e-3f) << "a missing glyph takes no room";

    // Nine bytes are written out and the tenth is the literal's terminating nul, so B is followed
    // by a control character and must still be the last glyph. How many glyphs lie between A and B
    // is left open.
    l = Lay(std::string("A\xFF\xC3\x80\x80\0\x01\tB", 10), {0, 0, 1000, 100});
    ASSERT_FALSE(l.glyphs.empty());
    EXPECT_EQ(l.glyphs.front().codepoint, U'A');
    EXPECT_EQ(l.glyphs.back().codepoint, U'B');
    for (const LaidGlyph& g : l.glyphs) EXPECT_GE(g.codepoint, 0x20u) << "control characters are not drawn";
}

TEST_F(FontTest, DegenerateSettingsDoNotBreakTheLayout) {
    TextSettings s;
    // Comparisons with NaN are false, so a check such as "smaller than the minimum" does not catch
    // it. The layout must still end and give finite positions.
    s.fontSize = std::nanf("");
    s.lineSpacing = std::nanf("");
    TextLayout l = LayoutText(*atlas, "abc\ndef", {0, 0, 0, 0}, s);
    for (const LaidGlyph& g : l.glyphs) {
        EXPECT_TRUE(std::isfinite(g.quadMin.x) && std::isfinite(g.quadMax.y));
    }
    s.fontSize = 40;
    l = LayoutText(*atlas, "a very long text that wraps", {0, 0, 1, 100}, s);
    // The text has 1 + 4 + 4 + 4 + 4 + 5 = 22 letters, and the spaces between the words add no
    // lines. The line spacing is still NaN here.
    EXPECT_EQ(l.lines.size(), 22u) << "a rect narrower than any glyph puts one glyph on each line";
}

// Fixture for Text on a canvas. The font member is not assigned to anything by itself; each test
// sets it on the component or makes it the default.
struct TextComponent : UiWorld {
    TextComponent() : font("DejaVuSans.ttf", FontBytes()) {}
    // The default font is shared by all Text components and may point at this fixture's member. It
    // is cleared before that member is destroyed, so the next test does not start with a dangling
    // pointer.
    ~TextComponent() override { Text::SetDefaultFont(nullptr); }
    Text* MakeText(const std::string& s, glm::vec2 size) {
        Node* n = MakeNode(canvasNode, "label", {0, 0}, size);
        auto* t = n->AddComponent<Text>();
        t->text = s;
        t->fontSize = 40;
        return t;
    }
    Font font;
};

TEST_F(TextComponent, LaysOutInItsRectWithItsFont) {
    Text* t = MakeText("Hello", {400, 100});
    EXPECT_TRUE(t->Layout().glyphs.empty()) << "no font: nothing to draw";
    EXPECT_FLOAT_EQ(t->PreferredWidth(), 0.0f);

    t->font = &font;
    t->alignment = TextAnchor::MiddleCenter;
    const TextLayout& l = t->Layout();
    ASSERT_EQ(l.glyphs.size(), 5u);
    const float w = t->PreferredWidth();
    EXPECT_GT(w, 50.0f);
    EXPECT_NEAR(l.lines[0].width, w, 1e-3f);
    EXPECT_GT(t->PreferredHeight(), 40.0f);
    // Centred in the local rect (-200..200).
    EXPECT_NEAR(l.glyphs.front().quadMin.x + l.glyphs.back().quadMax.x, 0.0f, 4.0f);

    t->text = "Hello world";
    // Ten letters; the space has no glyph. The layout is asked for again without any explicit
    // refresh, here and after the resize.
    EXPECT_EQ(t->Layout().glyphs.size(), 10u) << "layout follows the text";
    t->Rect()->SetSizeDelta({120, 100});
    EXPECT_GT(t->Layout().lines.size(), 1u) << "and the rect";
}

TEST_F(TextComponent, UsesTheDefaultFontAndBakesAtScreenResolution) {
    Text* t = MakeText("Level", {600, 100});
    Text::SetDefaultFont(&font);
    EXPECT_EQ(t->ActiveFont(), &font);
    ASSERT_NE(t->Atlas(), nullptr);
    EXPECT_EQ(t->Atlas()->PixelSize(), 40);
    const float width = t->PreferredWidth();

    world.GetScreen().width = 540;  // canvas scale 0.5
    world.GetScreen().height = 960;
    // Font size 40 times the canvas scale of 0.5 gives 20 pixels, so the component has to change
    // atlas when the screen size changes.
    EXPECT_EQ(t->Atlas()->PixelSize(), 20);
    EXPECT_NEAR(t->PreferredWidth(), width, width * 0.05f) << "canvas units do not depend on the screen";
}

TEST_F(TextComponent, TextReachesTheDrawListWithItsAtlas) {
    Text* t = MakeText("AB", {400, 100});
    t->font = &font;
    auto items = CollectDrawList(canvas);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].graphic, t);
    EXPECT_EQ(items[0].fontAtlas, t->Atlas());
    EXPECT_EQ(items[0].sprite, nullptr);
    // Two glyphs with two triangles each, three vertices per triangle: 2 * 6 = 12.
    ASSERT_EQ(items[0].vertices.size(), 12u);
    // Screen pixels: the label's rect spans 340..740 horizontally around the screen centre.
    for (const UIVertex& v : items[0].vertices) {
        EXPECT_GE(v.position.x, 339.0f);
        EXPECT_LE(v.position.x, 741.0f);
        EXPECT_GE(v.uv.x, 0.0f);
        EXPECT_LE(v.uv.y, 1.0f);
    }
}

TEST_F(TextComponent, AnOutlineIsDrawnFirstInItsColourAroundTheGlyphs) {
    Text* t = MakeText("AB", {400, 100});
    t->font = &font;
    t->color = {1.0f, 0.85f, 0.3f, 0.5f};
    // Taken before the outline is set, so that the comparison below shows the effect of the
    // outline alone.
    const uint64_t plain = t->VisualHash();
    t->outlineColor = {0.1f, 0.1f, 0.3f, 1.0f};
    t->outlineWidth = 4.0f;
    EXPECT_NE(t->VisualHash(), plain) << "an outline changes what is drawn";
    auto items = CollectDrawList(canvas);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].graphic, t);
    EXPECT_EQ(items[1].graphic, t);
    // The outline's own alpha is 1.0 and the text's is 0.5; the item carries 0.5, so a faded label
    // fades its outline too.
    EXPECT_EQ(items[0].color, glm::vec4(0.1f, 0.1f, 0.3f, 0.5f)) << "outline colour, the text's opacity";
    EXPECT_EQ(items[1].color, t->color);
    EXPECT_EQ(items[0].fontAtlas, t->Atlas());
    ASSERT_EQ(items[1].vertices.size(), 12u);
    ASSERT_EQ(items[0].vertices.size(), 8u * 12u) << "the glyphs eight times, around them";
    // The first copy is the glyphs moved right by the width (canvas units are screen pixels here).
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_NEAR(items[0].vertices[i].position.x - items[1].vertices[i].position.x, 4.0f, 1e-3f);
        EXPECT_EQ(items[0].vertices[i].uv, items[1].vertices[i].uv);
    }
    // The outline colour is still opaque here, so a width of zero is enough to drop the extra
    // item.
    t->outlineWidth = 0.0f;
    EXPECT_EQ(CollectDrawList(canvas).size(), 1u) << "no width, no outline";
}

TEST_F(TextComponent, AFontThatIsNotAFontDrawsNothing) {
    Font broken("broken.ttf", std::vector<uint8_t>(64, 7));
    Text* t = MakeText("Hello", {400, 100});
    t->font = &broken;
    // Starts after the font was built and assigned, so the single error counted below must come
    // from its first use, not from its construction.
    ScopedLogCapture capture;
    EXPECT_EQ(t->Atlas(), nullptr);
    EXPECT_TRUE(t->Layout().glyphs.empty());
    EXPECT_TRUE(CollectDrawList(canvas).empty());
    // Three calls have asked for something that depends on the font by now, and one message means
    // the failed load is remembered.
    EXPECT_EQ(capture->Count(LogSeverity::Error, "broken.ttf"), 1u) << "logged once, not every frame";
}
