// Hostile map files: huge tokens, huge files and files of tiny elements. Every refusal is a short
// message, and reading never costs more than a small multiple of the text in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "leveldata/map_data.h"
#include "leveldata/map_data_reader.h"
#include "leveldata/material_data.h"
#include "leveldata/text_excerpt.h"
#include "support/heap_peak.h"

using namespace cubefill;

namespace {

// The most the heap grew above where it stood while a function ran.
using heap_peak::PeakDuring;

// Adds whole pieces until the length is reached, so the result may overshoot by up to one piece
// less a byte but never ends in half an element. The reservation covers the overshoot.
std::string Repeat(const std::string& piece, size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

// The start of a 1 x 1 map, with the object still open and a trailing comma, so that a test can
// append its own members and the closing brace.
const std::string kHead =
    R"j({"OrginPoint":"(0, 0, 0)","Offset":"(0, 0, 0)","Width":1,"Height":1,"Table":[1],)j"
    R"j("MaterialName":["a"],)j";

std::string RefusalOf(const std::string& text) {
    try {
        MapData::FromJson(text);
    } catch (const MapDataError& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(MapLimitsTest, ErrorsQuoteAShortExcerptAndItsByteOffset) {
    // 900 KB is large enough to make a full quote in the message obvious, yet under the size cap,
    // so the parser or the member check gives the refusal. Only the last case, with over 2 MB, is
    // meant to reach the cap.
    const std::string big(900 * 1024, 'x');
    struct Case {
        const char* what;
        std::string text;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"an unterminated string", kHead + R"("AllblockData":[[]],"Junk":")" + big, "not valid JSON at byte"},
        {"an invalid literal", R"({"Width":)" + std::string(big.size(), 't') + "}", "not valid JSON at byte"},
        {"a huge fraction", kHead + R"("AllblockData":[[]],"Count":0.)" + std::string(big.size(), '5') + "}",
         "must be an integer, got 0.555"},
        {"a huge origin",
         R"j({"OrginPoint":")j" + big +
             R"j(","Offset":"(0,0,0)","Width":1,"Height":1,"Table":[1],"MaterialName":["a"],)j"
             R"j("AllblockData":[[{"value":[{"X":0,"Y":0}]}]]})j",
         "OrginPoint is not a vector of three numbers: \"xxx"},
        {"a file past the size cap",
         kHead + R"("AllblockData":[[]],"Junk":")" + std::string(2 << 20, 'y') + "\"}",
         "bytes a map may have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = RefusalOf(c.text);
        // The output on failure is cut as well, since a regression here could otherwise print a
        // message of hundreds of kilobytes.
        EXPECT_NE(error.find(c.says), std::string::npos) << error.substr(0, 400);
        EXPECT_LT(error.size(), 400u) << "an error line, not the token: " << error.substr(0, 400);
    }
}

TEST(MapLimitsTest, ExcerptsAreCutAtACharacterAndNoteTheLength) {
    // Excerpt adds quotes and replaces control characters such as the line break, keeping an error
    // on one line. Shortened adds no quotes, which suits numbers. The length note appears only
    // when something was cut.
    EXPECT_EQ(Excerpt("short"), "\"short\"");
    EXPECT_EQ(Excerpt("a\nb"), "\"a?b\"");
    EXPECT_EQ(Shortened("2.5"), "2.5");
    EXPECT_EQ(Shortened(std::string(100, 'x')), std::string(80, 'x') + "... (100 bytes)");
    // Two characters of three bytes each, repeated to exactly 300 bytes, so a cut at a fixed byte
    // count could land inside a character.
    const std::string chinese = Repeat("方块", 300);
    const std::string cut = Excerpt(chinese);
    EXPECT_LE(cut.size(), kExcerptBytes + 40);
    EXPECT_NE(cut.find("(" + std::to_string(chinese.size()) + " bytes)"), std::string::npos);
    EXPECT_EQ(cut.find("方块方块") + 0, 1u);
    // Whole characters only: the quoted part is valid text of three-byte characters.
    EXPECT_EQ((cut.find("\"...") - 1) % 3, 0u);
    // The excerpt starts 40 bytes before the offset asked for, 1500 - 40 = 1460, so the text
    // leading up to an error is visible.
    EXPECT_NE(ExcerptAround(Repeat("abc", 3000), 1500).find("(from byte 1460)"), std::string::npos);
}

TEST(MapLimitsTest, TinyElementsStopAtTheBudgetAndMemoryStaysASmallMultipleOfTheText) {
    struct Case {
        const char* what;
        std::string text;
    };
    // At three bytes for an element such as {} and its comma this gives 307,200 elements. Each
    // would cost far more as an object in memory than as text, which is what the budget has to
    // stop.
    const size_t size = 900 * 1024;
    const std::vector<Case> cases = {
        {"empty blocks", kHead + R"("AllblockData":[[)" + Repeat("{},", size) + "{}]]}"},
        {"empty points", kHead + R"("AllblockData":[[{"value":[)" + Repeat("{},", size) + "{}]}]]}"},
        {"empty colour names", R"({"MaterialName":[)" + Repeat(R"("",)", size) + R"(""]})"},
        {"empty cuttings", kHead + R"("AllblockData":[)" + Repeat("[],", size) + "[]]}"},
        {"empty waves", kHead + R"("AllblockData":[[]],"WaveDatas":[[)" + Repeat("[],", size) + "[]]]}"},
        {"a long table", R"({"Table":[)" + Repeat("0,", size) + "0]}"},
        {"deep unknown nesting", R"({"Junk":)" + std::string(size, '[') + std::string(size, ']') + "}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // Only the reading is measured; the text was built beforehand and does not count towards
        // the peak.
        const size_t peak = PeakDuring([&] { error = RefusalOf(c.text); });
        EXPECT_NE(error, "(accepted)");
        EXPECT_LT(error.size(), 400u) << error.substr(0, 400);
        // The fixed 256 KB covers costs that do not depend on the text. For 900 KB of text the
        // bound is about 5.5 MB.
        EXPECT_LE(peak, 6 * c.text.size() + (256u << 10)) << "text of " << c.text.size() << " bytes";
        std::printf("%s: %zu KB map, peak heap %zu KB\n", c.what, c.text.size() >> 10, peak >> 10);
    }
}

TEST(MapLimitsTest, AFileFarAboveTheLargestMapIsRefusedBeforeItIsParsed) {
    const std::string huge = kHead + R"("AllblockData":[[)" + Repeat("{},", 50u << 20) + "{}]]}";
    std::string error;
    const size_t peak = PeakDuring([&] { error = RefusalOf(huge); });
    EXPECT_NE(error.find("bytes a map may have"), std::string::npos) << error.substr(0, 400);
    // With 50 MB of input, a peak under 64 KB rules out even one copy of the text, so the size
    // must be tested before parsing.
    EXPECT_LT(peak, 64u << 10) << "nothing of it was read";
    std::printf("a %zu MB map: peak heap %zu KB\n", huge.size() >> 20, peak >> 10);
}

TEST(MapLimitsTest, RealMapsStayWellInsideTheLimits) {
    // A full board: every cell its own one-cell block, in one cutting and again in its waves.
    MapData map;
    map.OrginPoint = "(-10000, 0, -10000)";
    map.Offset = "(0, 0, 0)";
    map.Width = map.Height = MapData::BOARDSIZE;
    map.MaterialName = {"ZS_hong", "ZS_bai"};
    // Every cell gets colour 1, so each one may belong to a block.
    map.Table.assign(static_cast<size_t>(map.Width * map.Height), 1);
    std::vector<Block> cutting;
    for (int x = 0; x < map.Width; ++x)
        for (int y = 0; y < map.Height; ++y) cutting.push_back(Block{{Point(x, y)}, false});
    // Three cuttings of 21 x 21 = 441 blocks, and the same again as waves, make 2,646 blocks in
    // total.
    map.AllblockData = {cutting, cutting, cutting};
    map.WaveDatas = {{cutting}, {cutting}, {cutting}};
    // The listed waves hold every loose block, so none is left for the default waves and 0 is
    // acceptable.
    map.DefaultWaveCount = 0;
    const std::string text = map.ToJson();
    // A map this dense must use less than a quarter of the cap, which leaves room for indented
    // files.
    EXPECT_LT(text.size(), MapDataReader::kMaxBytes / 4);
    const MapData back = MapDataReader::Read(text);
    EXPECT_EQ(back.AllblockData.size(), 3u);
    EXPECT_EQ(back.WaveDatas[2][0].size(), cutting.size());
}

TEST(MapLimitsTest, MaterialTablesAreCappedAndQuoteShortly) {
    // The long name is used as a key in one case, because the message names the offending entry
    // and must shorten the key too.
    const std::string longName(200 * 1024, 'n');
    struct Case {
        const char* what;
        std::string text;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"a huge bad key", R"({"MatPath":{")" + longName + R"(":1}})", "must be a string, got number"},
        {"an unterminated string", R"({"MatPath":{"a":")" + longName, "not valid JSON at byte"},
        {"past the cap", R"({"MatPath":{"a":")" + std::string(MaterialData::kMaxBytes, 'p') + R"("}})",
         "bytes a material table may have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stays in place when FromJson returns normally, so an accepted table fails the search
        // below and says so.
        std::string error = "(accepted)";
        try {
            MaterialData::FromJson(c.text);
        } catch (const MapDataError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.says), std::string::npos) << error.substr(0, 400);
        EXPECT_LT(error.size(), 400u);
    }
}

}  // namespace
