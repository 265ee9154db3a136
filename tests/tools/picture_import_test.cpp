// The picture importer: fixtures drawn here as PNGs (a two-colour heart, a rainbow gradient, a picture
// in a transparent or plain border, a single pixel, a 4000 x 10 strip, a corrupt file) go through
// decoding, cropping, area averaging, CIEDE2000 palette mapping and noise removal; refusals say why.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "colour_difference.h"
#include "level_import.h"
#include "picture.h"
#include "picture_import.h"

namespace fs = std::filesystem;

namespace {

using Pixel = std::array<uint8_t, 4>;

// Asks the function for each pixel, y counting down from the top row. The cast comes before the
// multiplication so the buffer size is worked out in size_t.
std::string Png(int w, int h, const std::function<Pixel(int x, int y)>& at) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel p = at(x, y);
            std::copy(p.begin(), p.end(), px.begin() + (static_cast<size_t>(y) * w + x) * 4);
        }
    std::string out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size);
        },
        &out, w, h, 4, px.data(), w * 4);
    return out;
}

// The fixtures lean on these exact values: 229, 57, 53 is ZS_hong, 30, 136, 229 is ZS_lan, 253,
// 216, 53 is ZS_huang and 67, 160, 71 is ZS_lv. Changing an entry can move a fixture's cells to
// another colour.
const std::vector<PaletteEntry> kPalette = {
    {"ZS_hong", 0xE5, 0x39, 0x35},    {"ZS_fen", 0xF7, 0xA1, 0xC4},     {"ZS_cheng", 0xF5, 0x7C, 0x00},
    {"ZS_huang", 0xFD, 0xD8, 0x35},   {"ZS_lv", 0x43, 0xA0, 0x47},      {"ZS_qing", 0x00, 0xA8, 0x96},
    {"ZS_tianlan", 0x4F, 0xC3, 0xF7}, {"ZS_lan", 0x1E, 0x88, 0xE5},     {"ZS_shenlan", 0x1A, 0x23, 0x7E},
    {"ZS_zi", 0x8E, 0x24, 0xAA},      {"ZS_meihong", 0xE0, 0x40, 0x8A}, {"ZS_bai", 0xFF, 0xFF, 0xFF},
    {"ZS_hei", 0x1E, 0x1E, 0x1E},     {"ZS_qianlv", 0x9C, 0xCC, 0x65}};

// A heart of 60 x 54 pixels in a red close to ZS_hong, a pink highlight, on transparency.
Pixel Heart(int x, int y) {
    // Maps the pixel to a plane with v pointing up; the heart is where f is not positive. At x =
    // 30 the top row has v = 1.125 and lies outside, which makes the notch, while y = 51 has v =
    // -1 and is the tip.
    const double u = (x - 30) / 28.0, v = (27 - y) / 24.0;
    const double f = std::pow(u * u + v * v - 1, 3) - u * u * v * v * v;
    if (f > 0) return {0, 0, 0, 0};
    if (std::hypot(x - 16, y - 14) < 6) return {245, 165, 200, 255};
    return {220, 60, 50, 255};
}

// Full-strength colour of a hue in degrees. Offsets 5, 3 and 1 shift one curve for red, green and
// blue: at 0 they give k = 5, 3 and 1, so only red is 255; at 120 red's k wraps to 1 and green's
// is 5, which gives pure green.
Pixel Hue(double h) {
    auto c = [&](double n) {
        const double k = std::fmod(n + h / 60.0, 6.0);
        return static_cast<uint8_t>(255 * (1 - std::max(0.0, std::min({k, 4 - k, 1.0}))));
    };
    return {c(5), c(3), c(1), 255};
}

ImportResult Import(const std::string& png, int size = 21) {
    ImportOptions o;
    o.name = "Test picture";
    o.size = size;
    return ImportPicture(png, kPalette, o);
}

// Collects the palette names the cells really use; at() throws for a letter the legend lacks, so
// such a picture fails the test.
std::set<std::string> Colours(const Picture& p) {
    std::set<std::string> used;
    for (const auto& row : p.rows)
        for (char c : row)
            if (c != '.') used.insert(p.legend.at(c));
    return used;
}

int Cells(const Picture& p) {
    int n = 0;
    for (const auto& row : p.rows)
        for (char c : row) n += c != '.';
    return n;
}

}  // namespace

TEST(ColourDifferenceTest, MatchesPublishedCiede2000Pairs) {
    // From Sharma, Wu and Dalal's test data for CIEDE2000.
    struct Pair {
        Lab a, b;
        double dE;
    } pairs[] = {{{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
                 {{50, 3.1571, -77.2803}, {50, 0, -82.7485}, 2.8615},
                 {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
                 {{50, -0.001, 2.49}, {50, 0.0009, -2.4900}, 4.8045},
                 {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644}};
    // Each pair is measured both ways because the difference must not depend on the order. The
    // tolerance matches the four decimals of the published values. The fourth pair has nearly
    // opposite hues, where averaging the hue angles easily goes wrong.
    for (const Pair& p : pairs) {
        EXPECT_NEAR(DeltaE2000(p.a, p.b), p.dE, 1e-4);
        EXPECT_NEAR(DeltaE2000(p.b, p.a), p.dE, 1e-4);
    }
    const Lab white = LabFromSrgb(uint8_t{255}, uint8_t{255}, uint8_t{255});
    EXPECT_NEAR(white.L, 100.0, 1e-3);
    EXPECT_NEAR(white.a, 0.0, 1e-2);
}

TEST(PictureImportTest, ATwoColourHeartKeepsItsShapeAndColours) {
    // Sixty pixels over 21 cells is nearly three to a cell, so cells where red meets pink can mix
    // the two and still have to land on one of them.
    const ImportResult r = Import(Png(60, 54, Heart));
    ASSERT_TRUE(r.ok) << r.reason;
    const Picture& p = r.picture;
    EXPECT_EQ(p.key, "test_picture");
    EXPECT_LE(p.Width(), 21);
    EXPECT_LE(p.Height(), 21);
    EXPECT_EQ(std::max(p.Width(), p.Height()), 21) << "the longer side gets the full size";
    EXPECT_EQ(Colours(p), (std::set<std::string>{"ZS_hong", "ZS_fen"}));
    // A heart: the top middle is the notch between the lobes, the bottom row only the tip.
    EXPECT_EQ(p.rows.front()[static_cast<size_t>(p.Width() / 2)], '.');
    const std::string& bottom = p.rows.back();
    EXPECT_LE(std::count_if(bottom.begin(), bottom.end(), [](char c) { return c != '.'; }), 5);
    // The text form reads back as the same picture.
    const Picture again = ParsePicture("t.txt", PictureText(p));
    EXPECT_EQ(again.rows, p.rows);
    EXPECT_EQ(again.legend, p.legend);
}

TEST(PictureImportTest, TransparentAndPlainBordersAreCroppedKeepingTheAspect) {
    // A 42 x 20 two-colour flag in a wide transparent border, then the same on a plain white ground;
    // its colours meet on a cell boundary (two pixels a cell), so no cell mixes them.
    auto flag = [](int x, int y, Pixel outside) -> Pixel {
        // The flag covers columns 30 to 71 and rows 40 to 59, and the blue ends after 22 pixels,
        // which is 11 cells of two pixels. That leaves 10 columns of yellow.
        if (x < 30 || x >= 72 || y < 40 || y >= 60) return outside;
        return x < 52 ? Pixel{30, 136, 229, 255} : Pixel{253, 216, 53, 255};
    };
    // White is in the palette as ZS_bai, so a white border left uncropped would show up in the
    // colours as well as in the count.
    for (const Pixel outside : {Pixel{0, 0, 0, 0}, Pixel{255, 255, 255, 255}}) {
        const ImportResult r = Import(Png(100, 100, [&](int x, int y) { return flag(x, y, outside); }));
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.cropWidth, 42);
        EXPECT_EQ(r.cropHeight, 20);
        EXPECT_EQ(r.picture.Width(), 21);
        EXPECT_EQ(r.picture.Height(), 10);
        EXPECT_EQ(Colours(r.picture), (std::set<std::string>{"ZS_lan", "ZS_huang"}));
        EXPECT_EQ(Cells(r.picture), 21 * 10) << "no border cell survives";
    }
}

TEST(PictureImportTest, SmallerSizesAndNoiseCells) {
    // A 40 x 40 green square with one stray red pixel block the size of a cell inside it, and a speck
    // of blue apart from it: the red cell takes the green around it, the speck goes.
    auto at = [](int x, int y) -> Pixel {
        // The picture is 48 pixels for 12 cells, four pixels each. Red fills cell (5, 5) and must
        // be tested before the green that surrounds it; blue fills cell (11, 0), with empty cells
        // between it and both the green and the yellow.
        if (x >= 20 && x < 24 && y >= 20 && y < 24) return {229, 57, 53, 255};
        if (x >= 44 && x < 48 && y >= 0 && y < 4) return {30, 136, 229, 255};
        if (x < 40 && y < 40) return {67, 160, 71, 255};
        if (x >= 40 && y >= 40) return {253, 216, 53, 255};
        return {0, 0, 0, 0};
    };
    const ImportResult r = Import(Png(48, 48, at), 12);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.picture.Width(), 12);
    EXPECT_EQ(Colours(r.picture), (std::set<std::string>{"ZS_lv", "ZS_huang"}));
    EXPECT_EQ(Cells(r.picture), 10 * 10 + 2 * 2) << "the speck is gone, not recoloured";
    EXPECT_EQ(r.picture.rows[0][11], '.');
    EXPECT_EQ(r.picture.legend.at(r.picture.rows[5][5]), "ZS_lv") << "the lone red cell took the green";
}

struct RefusalCase {
    const char* name;
    // A function and not the bytes, so that the picture is drawn when its test runs and not while
    // the tests are registered.
    std::function<std::string()> png;
    const char* reason;
};

class PictureRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PictureRefusalTest, PicturesThatMakeNoGoodLevelAreRefusedWithTheReason) {
    const ImportResult r = Import(GetParam().png());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find(GetParam().reason), std::string::npos) << r.reason;
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The gradient passes through hues 0 to about 328 in 210 pixels, ten pixels to a cell.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, PictureRefusalTest,
    ::testing::Values(
        RefusalCase{"one_pixel", [] { return Png(1, 1, [](int, int) {
                                          return Pixel{229, 57, 53, 255};
                                      }); },
                    "a level needs at least 9"},
        RefusalCase{"one_colour",
                    [] { return Png(30, 30, [](int, int) {
                             return Pixel{229, 57, 53, 255};
                         }); },
                    "one colour only"},
        RefusalCase{"rainbow_gradient",
                    [] { return Png(210, 60, [](int x, int) { return Hue(x * 330.0 / 210.0); }); },
                    "the palette can tell at most"},
        RefusalCase{"corrupt_file",
                    [] {
                        std::string png = Png(20, 20, Heart);
                        png.resize(png.size() / 2);
                        // Byte 20 is the top byte of the height in the PNG's header, so the file
                        // now claims 0x55000014 rows in place of 20, besides having lost its
                        // second half. The signature stays intact, unlike in the next case.
                        png[20] ^= 0x55;
                        return png;
                    },
                    "not a picture that can be read"},
        RefusalCase{"not_a_png", [] { return std::string("GIF89a not really"); },
                    "not a picture that can be read"},
        RefusalCase{"all_transparent", [] { return Png(10, 10, [](int, int) {
                                                return Pixel{0, 0, 0, 0};
                                            }); },
                    "empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureImportTest, AVeryLongStripBecomesOneRowOfCells) {
    // At 21 cells across, a cell spans about 190 pixels, and ten pixels of height come to a
    // twentieth of a cell; at least one row has to remain. The middle cell lies half on each
    // colour and must not bring in a third.
    const ImportResult r = Import(Png(4000, 10, [](int x, int) {
        return x < 2000 ? Pixel{229, 57, 53, 255} : Pixel{30, 136, 229, 255};
    }));
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.picture.Width(), 21);
    EXPECT_EQ(r.picture.Height(), 1);
    EXPECT_EQ(Colours(r.picture), (std::set<std::string>{"ZS_hong", "ZS_lan"}));
}

TEST(PictureImportTest, KeysAreMadeFromNames) {
    EXPECT_EQ(KeyFromName("Hot dog"), "hot_dog");
    // A run of other characters becomes one underscore, and none stays at either end.
    EXPECT_EQ(KeyFromName("  Ferris-wheel! 2 "), "ferris_wheel_2");
    EXPECT_EQ(KeyFromName("???"), "");
}

// The content side: an accepted picture becomes the next level (picture, map, row, source record and
// previews); a refused one writes nothing.
TEST(LevelImportTest, AnAcceptedPictureIsAddedAsTheNextLevelAndARefusedOneWritesNothing) {
    // The process id keeps parallel runs apart. Clearing the folder first matters because a failed
    // ASSERT returns before the removal at the end.
    const fs::path dir = fs::temp_directory_path() / ("cubefill-import-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "content" / "pictures");
    fs::copy_file(fs::path(CUBEFILL_SOURCE_DIR) / "content/palette.json", dir / "content/palette.json");
    const std::string header =
        "Id,RealId,CnName,Name,FileName,PrefabName,LowerName,PicName,GroupIndex,MinBlock,MaxBlock,"
        "DefaultWaveCount,Waves,FixedBlocks\n0,1,heart,Heart,heart,heart,heart,heart,0,4,5,3,,0\n";
    {
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before the importer opens them.
        std::ofstream(dir / "content/levels.csv") << header;
        std::ofstream(dir / "heart.png", std::ios::binary) << Png(60, 54, Heart);
        std::ofstream(dir / "flat.png", std::ios::binary) << Png(30, 30, [](int, int) {
            return Pixel{229, 57, 53, 255};
        });
    }
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };

    ImportRequest refused{(dir / "flat.png").string(), "Flat", 0, -1, "drawn by the test", "CC0"};
    ImportOutcome no = ImportIntoContent((dir / "content").string(), refused, (dir / "preview").string());
    EXPECT_FALSE(no.ok);
    EXPECT_NE(no.message.find("one colour only"), std::string::npos) << no.message;
    EXPECT_EQ(read(dir / "content/levels.csv"), header);
    EXPECT_FALSE(fs::exists(dir / "content/maps"));

    ImportRequest heart{(dir / "heart.png").string(), "Big heart", 15, -1, "drawn by the test", "CC0"};
    ImportOutcome yes = ImportIntoContent((dir / "content").string(), heart, (dir / "preview").string());
    ASSERT_TRUE(yes.ok) << yes.message;
    EXPECT_EQ(yes.id, 1);
    // The new row continues both number columns, Id 1 after 0 and RealId 2 after 1; the key has an
    // underscore where LowerName keeps the space.
    EXPECT_EQ(read(dir / "content/levels.csv"),
              header + "1,2,big_heart,Big heart,big_heart,big_heart,big heart,big_heart,0,4,8,4,,0\n");
    const Picture p = ParsePicture("p", read(dir / "content/pictures/002_big_heart.txt"));
    EXPECT_EQ(std::max(p.Width(), p.Height()), 15);
    EXPECT_TRUE(fs::exists(dir / "content/maps/big_heart.json"));
    EXPECT_TRUE(fs::exists(dir / "preview/big_heart.png"));
    EXPECT_TRUE(fs::exists(dir / "preview/big_heart.prefab"));
    // The list did not exist before, so its heading line comes with the first entry. The picture
    // is recorded by file name alone, without the test's folder.
    EXPECT_EQ(read(dir / "content/pictures/imported.csv"),
              "key,picture,source,licence\nbig_heart,heart.png,drawn by the test,CC0\n");

    // The same key again is refused.
    ImportOutcome twice = ImportIntoContent((dir / "content").string(), heart, (dir / "preview").string());
    EXPECT_FALSE(twice.ok);
    EXPECT_NE(twice.message.find("exists"), std::string::npos) << twice.message;
    fs::remove_all(dir);
}
