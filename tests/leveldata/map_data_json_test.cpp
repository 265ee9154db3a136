/*
 * Exercises the JSON form of a map: which members are read, what absent or null ones become, how
 * type errors are worded and whether writing and reading back is lossless. Most tests take one of
 * two literal maps, change it through Edited as a JSON tree, and read the resulting text.
 * FromJsonUnchecked separates errors of the reading step from those of the content check that
 * FromJson adds.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "leveldata/map_data.h"

using namespace cubefill;

namespace {

using json = nlohmann::json;

// 3 x 2 picture, column by column: (0,0)=1 (0,1)=2 (1,0)=1 (1,1)=0 (2,0)=2 (2,1)=2.
const char* const FULL_MAP = R"json({
  "OrginPoint": "(1500, 0, -2500)",
  "Offset": "(0, 0, 500)",
  "Count": 5,
  "Width": 3,
  "Height": 2,
  "MaterialName": ["ZS_huangse", "ZS_lanse"],
  "Table": [1, 2, 1, 0, 2, 2],
  "AllblockData": [
    [
      {"value": [{"X": 0, "Y": 0}, {"X": 1, "Y": 0}], "IsFixed": false},
      {"value": [{"X": 0, "Y": 1}]},
      {"value": [{"X": 2, "Y": 0}, {"X": 2, "Y": 1}], "IsFixed": false}
    ],
    [
      {"value": [{"X": 0, "Y": 0}, {"X": 0, "Y": 1}, {"X": 1, "Y": 0}], "IsFixed": true},
      {"value": [{"X": 2, "Y": 0}, {"X": 2, "Y": 1}]}
    ]
  ],
  "UseBlockIndex": 0,
  "DefaultWaveCount": 2,
  "WaveDatas": [[[{"value": [{"X": 0, "Y": 0}, {"X": 1, "Y": 0}], "IsFixed": false}]], []]
})json";

// Only the required members, one one-cell block.
const char* const MINIMAL_MAP = R"json({
  "OrginPoint": "(0, 0, 0)", "Offset": "(0, 0, 0)", "Width": 1, "Height": 1,
  "MaterialName": ["ZS_huangse"], "Table": [1],
  "AllblockData": [[{"value": [{"X": 0, "Y": 0}]}]]
})json";

// Changes are made on the parsed tree and written out again, so the result is always well-formed
// JSON. The tree sorts object keys, so edited texts also present the members in another order than
// the literals do.
std::string Edited(const char* base, const std::function<void(json&)>& edit) {
    json j = json::parse(base);
    edit(j);
    return j.dump();
}

// Returns the message of a refused map, or a plain marker when it was accepted, so a missing error
// shows up as a readable mismatch. Exceptions of other types pass through and fail the calling
// test.
std::string ErrorOf(const std::string& text) {
    try {
        MapData::FromJson(text);
    } catch (const MapDataError& e) {
        return e.what();
    }
    return "no error";
}

TEST(MapDataJsonTest, ReadsEveryMember) {
    MapData m = MapData::FromJson(FULL_MAP);
    EXPECT_EQ(m.OrginPoint, "(1500, 0, -2500)");
    EXPECT_EQ(m.Offset, "(0, 0, 500)");
    EXPECT_EQ(m.Count, 5);
    EXPECT_EQ(m.Width, 3);
    EXPECT_EQ(m.Height, 2);
    EXPECT_EQ(m.MaterialName, (std::vector<std::string>{"ZS_huangse", "ZS_lanse"}));
    EXPECT_EQ(m.Table, (std::vector<int>{1, 2, 1, 0, 2, 2}));
    EXPECT_EQ(m.UseBlockIndex, 0);
    EXPECT_EQ(m.DefaultWaveCount, 2);

    ASSERT_EQ(m.AllblockData.size(), 2u);
    const auto& cutting = m.AllblockData[0];
    ASSERT_EQ(cutting.size(), 3u);
    EXPECT_EQ(cutting[0].value, (std::vector<Point>{{0, 0}, {1, 0}}));
    EXPECT_FALSE(cutting[0].IsFixed);
    EXPECT_EQ(cutting[1].value, (std::vector<Point>{{0, 1}}));
    EXPECT_TRUE(cutting[1].IsFixed) << "an omitted IsFixed is true";
    EXPECT_EQ(cutting[2].value, (std::vector<Point>{{2, 0}, {2, 1}}));
    // The second cutting is read although UseBlockIndex selects the first, so other cuttings
    // survive loading.
    EXPECT_EQ(m.AllblockData[1][0].Count(), 3);

    // One entry per cutting: the first has a single wave of one block, the second is an empty list
    // and must keep its place.
    ASSERT_EQ(m.WaveDatas.size(), 2u);
    ASSERT_EQ(m.WaveDatas[0].size(), 1u);
    ASSERT_EQ(m.WaveDatas[0][0].size(), 1u);
    EXPECT_EQ(m.WaveDatas[0][0][0].value, cutting[0].value);
    EXPECT_TRUE(m.WaveDatas[1].empty());
}

TEST(MapDataJsonTest, TableIsReadColumnByColumn) {
    // The index is x * Height + y. With Height 2 the cell (2, 1) is Table[5], which is 2, and (0,
    // 1) is Table[1]; reading row by row would take (0, 1) from Table[3] and give 0.
    MapData m = MapData::FromJson(FULL_MAP);
    EXPECT_EQ(m.CellValue(0, 0), 1);
    EXPECT_EQ(m.CellValue(0, 1), 2);
    EXPECT_EQ(m.CellValue(1, 0), 1);
    EXPECT_EQ(m.CellValue(1, 1), 0);
    EXPECT_EQ(m.CellValue(2, 1), 2);
    EXPECT_EQ(m.CellValue(3, 0), 0) << "outside the map";
    // A coordinate outside the map reads as 0, the same as an empty cell, so callers need no
    // bounds test of their own.
    EXPECT_EQ(m.CellValue(-1, 0), 0);
}

TEST(MapDataJsonTest, MissingKeysKeepTheirDefaults) {
    MapData m = MapData::FromJson(MINIMAL_MAP);
    EXPECT_EQ(m.Count, 0);
    EXPECT_EQ(m.UseBlockIndex, 0);
    EXPECT_EQ(m.DefaultWaveCount, 3);
    EXPECT_TRUE(m.WaveDatas.empty());
    ASSERT_EQ(m.AllblockData.at(0).size(), 1u);
    EXPECT_TRUE(m.AllblockData[0][0].IsFixed);

    // A point object without "Y" (or "X") keeps 0.
    MapData partial = MapData::FromJson(Edited(MINIMAL_MAP, [](json& j) {
        // The block is about to become (1, 0), and FromJson also checks content, so the map must
        // be two wide and that cell coloured: Table index 1 * 1 + 0 holds 1.
        j["Width"] = 2;
        j["Table"] = {0, 1};
        j["AllblockData"][0][0]["value"] = json::array({{{"X", 1}}});
    }));
    EXPECT_EQ(partial.AllblockData[0][0].value, (std::vector<Point>{{1, 0}}));
}

TEST(MapDataJsonTest, UnknownKeysAndNullOptionalMembersAreIgnored) {
    MapData m = MapData::FromJson(Edited(MINIMAL_MAP, [](json& j) {
        // Member names inside unknown keys belong to nobody.
        j["Comment"] = {{"Width", 99}, {"Table", {7, 7}}, {"deep", {{"a", {{{"Height", 5}}}}}}};
        // Skipping has to cope with mixed element types and with nested objects, here one that
        // holds a real member name with a value of the wrong type.
        j["Notes"] = json::array({1, "two", nullptr, {{"Offset", 3}}});
        j["WaveDatas"] = nullptr;
        // Unknown keys are skipped at the block level too. The names inside match real block
        // members with wrong types, so a reader that lost track of depth would report an error or
        // overwrite them.
        j["AllblockData"][0][0]["colour"] = {{"value", "red"}, {"IsFixed", 3}};
        // The private field names are not members of the file format.
        j["AllblockData"][0][0]["value"][0]["x"] = 99;
        j["AllblockData"][0][0]["value"][0]["y"] = "not read";
    }));
    EXPECT_EQ(m.Width, 1);
    EXPECT_EQ(m.Height, 1);
    EXPECT_EQ(m.Table, std::vector<int>{1});
    EXPECT_EQ(m.Offset, "(0, 0, 0)");
    EXPECT_TRUE(m.WaveDatas.empty());
    EXPECT_EQ(m.AllblockData[0][0].value, (std::vector<Point>{{0, 0}}));
    EXPECT_TRUE(m.AllblockData[0][0].IsFixed);
}

TEST(MapDataJsonTest, ARepeatedKeyReplacesTheEarlierValue) {
    std::string text = MINIMAL_MAP;
    // Inserted right after the opening brace, so these values come first and the ones of the
    // literal repeat them. The text is edited directly because a JSON tree cannot hold one key
    // twice. Appending instead of replacing would leave Table as {9, 9, 9, 1} and more than one
    // cutting.
    text.insert(1, R"("Table": [9, 9, 9], "Width": 7, "AllblockData": [[{"value": [{"X": 5}]}], []],)");
    MapData m = MapData::FromJson(text);
    EXPECT_EQ(m.Width, 1);
    EXPECT_EQ(m.Table, std::vector<int>{1});
    ASSERT_EQ(m.AllblockData.size(), 1u);
    EXPECT_EQ(m.AllblockData[0][0].value, (std::vector<Point>{{0, 0}}));
}

TEST(MapDataJsonTest, IntegralNumbersWithAFractionPartAreIntegers) {
    MapData m = MapData::FromJson(Edited(MINIMAL_MAP, [](json& j) {
        // Written out as 1.0, so the reader meets a floating-point token; Count likewise becomes
        // 100.0. Such a number is taken when its value is whole, while 2.5 is refused in the type
        // error cases.
        j["Width"] = 1.0;
        j["Count"] = 1e2;
        j["Table"] = {1.0};
    }));
    EXPECT_EQ(m.Width, 1);
    EXPECT_EQ(m.Count, 100);
    EXPECT_EQ(m.Table, std::vector<int>{1});
}

TEST(MapDataJsonTest, WritingAndReadingBackKeepsEveryMember) {
    MapData original = MapData::FromJson(FULL_MAP);
    original.Count = -7;  // not read by the game, carried as is
    // The indented form is read back, and the compact forms are compared afterwards, so the layout
    // of the text plays no part in the comparison.
    const std::string text = original.ToJson(2);
    MapData copy = MapData::FromJson(text);
    EXPECT_EQ(copy.ToJson(), original.ToJson());
    EXPECT_EQ(copy.Count, -7);
    // One block with true and one with false are both checked, because a lost IsFixed would read
    // back as true and pass unnoticed on the first.
    EXPECT_EQ(copy.AllblockData[0][1].IsFixed, true);
    EXPECT_EQ(copy.AllblockData[0][2].IsFixed, false);
    EXPECT_EQ(copy.WaveDatas[0][0][0].value, original.WaveDatas[0][0][0].value);

    // The file carries the property names of points, in the member order of the record.
    json written = json::parse(text);
    EXPECT_EQ(written["AllblockData"][0][0]["value"][1], (json{{"X", 1}, {"Y", 0}}));
    // The first quote in the text must open OrginPoint, so that member is written first. This is
    // checked on the text because the parsed tree would have sorted the keys.
    EXPECT_EQ(text.find("\"OrginPoint\""), text.find('"'));
}

// Pairs an edit of the full map with a fragment of the expected message. Unlike the content cases,
// these edits work on the JSON tree, since a MapData could not hold a value of the wrong type.
struct BadMapCase {
    const char* name;
    std::function<void(json&)> edit;
    const char* message;  // part of the error text
};

void PrintTo(const BadMapCase& c, std::ostream* os) {
    *os << c.name;
}

class MapDataTypeErrorTest : public ::testing::TestWithParam<BadMapCase> {};

TEST_P(MapDataTypeErrorTest, ReportsTheMemberAndTheProblem) {
    const BadMapCase& c = GetParam();
    const std::string text = Edited(FULL_MAP, c.edit);
    // The unchecked reader must already throw, which shows that the error comes from converting
    // types and not from the content check. The message is then taken through FromJson, so both
    // entry points report the problem.
    EXPECT_THROW(MapData::FromJsonUnchecked(text), MapDataError);
    EXPECT_NE(ErrorOf(text).find(c.message), std::string::npos) << ErrorOf(text);
}

// The fragments spell out the path to the value with its indices, so a mistake in a large file can
// be found. The Count cases sit one step outside the 32-bit int range, 2147483648 and -2147483649,
// and must be reported rather than wrapped. 1e300 is a whole number but far beyond any int, so it
// must be refused before a conversion.
INSTANTIATE_TEST_SUITE_P(
    WrongTypes, MapDataTypeErrorTest,
    ::testing::Values(
        BadMapCase{"WidthString", [](json& j) { j["Width"] = "3"; },
                   "MapData.Width must be an integer, got string"},
        BadMapCase{"WidthNull", [](json& j) { j["Width"] = nullptr; }, "MapData.Width is missing"},
        BadMapCase{"HeightFraction", [](json& j) { j["Height"] = 2.5; },
                   "MapData.Height must be an integer, got 2.5"},
        BadMapCase{"CountTooLarge", [](json& j) { j["Count"] = 2147483648u; },
                   "MapData.Count is out of the int range"},
        BadMapCase{"CountTooSmall", [](json& j) { j["Count"] = -2147483649LL; },
                   "MapData.Count is out of the int range"},
        BadMapCase{"HugeFloat", [](json& j) { j["DefaultWaveCount"] = 1e300; },
                   "MapData.DefaultWaveCount must be an integer"},
        BadMapCase{"OriginNumber", [](json& j) { j["OrginPoint"] = 1500; },
                   "MapData.OrginPoint must be a string, got number"},
        BadMapCase{"MaterialNotString", [](json& j) { j["MaterialName"][1] = 4; },
                   "MapData.MaterialName[1] must be a string"},
        BadMapCase{"MaterialNameObject", [](json& j) { j["MaterialName"] = json::object(); },
                   "MapData.MaterialName must be an array, got object"},
        BadMapCase{"TableElementString", [](json& j) { j["Table"][3] = "0"; },
                   "MapData.Table[3] must be an integer, got string"},
        BadMapCase{"TableElementNull", [](json& j) { j["Table"][0] = nullptr; },
                   "MapData.Table[0] must be an integer, got null"},
        BadMapCase{"CuttingNotArray", [](json& j) { j["AllblockData"][1] = json::object(); },
                   "MapData.AllblockData[1] must be an array"},
        BadMapCase{"BlockNull", [](json& j) { j["AllblockData"][0][2] = nullptr; },
                   "MapData.AllblockData[0][2] must be an object, got null"},
        BadMapCase{"IsFixedNumber", [](json& j) { j["AllblockData"][0][0]["IsFixed"] = 0; },
                   "MapData.AllblockData[0][0].IsFixed must be true or false, got number"},
        BadMapCase{"ValueObject", [](json& j) { j["AllblockData"][0][1]["value"] = json::object(); },
                   "MapData.AllblockData[0][1].value must be an array"},
        BadMapCase{"PointArray",
                   [](json& j) {
                       // A list that starts with a number becomes a JSON array, so the point is
                       // given as [1, 0] rather than as an object with X and Y.
                       j["AllblockData"][0][0]["value"][1] = {1, 0};
                   },
                   "MapData.AllblockData[0][0].value[1] must be an object, got array"},
        BadMapCase{"PointFraction", [](json& j) { j["AllblockData"][1][1]["value"][0]["X"] = 1.5; },
                   "MapData.AllblockData[1][1].value[0].X must be an integer"},
        BadMapCase{"WaveBlockString", [](json& j) { j["WaveDatas"][0][0][0] = "block"; },
                   "MapData.WaveDatas[0][0][0] must be an object, got string"},
        BadMapCase{"WavePointY", [](json& j) { j["WaveDatas"][0][0][0]["value"][0]["Y"] = true; },
                   "MapData.WaveDatas[0][0][0].value[0].Y must be an integer, got boolean"},
        BadMapCase{"WavesObject", [](json& j) { j["WaveDatas"] = json::object(); },
                   "MapData.WaveDatas must be an array, got object"}),
    [](const auto& info) { return std::string(info.param.name); });

// A null member reads as a missing key: an error for a required member (WidthNull above), the default
// for any other.
TEST(MapDataJsonTest, NullForAnOptionalScalarKeepsItsDefault) {
    // The full map has Count 5 and IsFixed false for this block, both different from the defaults,
    // so 0 and true can only come from treating null as absent.
    MapData m = MapData::FromJson(Edited(FULL_MAP, [](json& j) {
        j["Count"] = nullptr;
        j["AllblockData"][0][0]["IsFixed"] = nullptr;
    }));
    EXPECT_EQ(m.Count, 0);
    EXPECT_TRUE(m.AllblockData[0][0].IsFixed);
}

class MapDataRequiredMemberTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MapDataRequiredMemberTest, AMissingRequiredMemberIsAnError) {
    const std::string key = GetParam();
    // The full map has every member, so erasing one leaves exactly that one missing and the whole
    // message can be compared, not just a fragment.
    const std::string text = Edited(FULL_MAP, [&](json& j) { j.erase(key); });
    EXPECT_THROW(MapData::FromJsonUnchecked(text), MapDataError);
    EXPECT_EQ(ErrorOf(text), "MapData." + key + " is missing");
}

INSTANTIATE_TEST_SUITE_P(Required, MapDataRequiredMemberTest,
                         ::testing::Values("OrginPoint", "Offset", "Width", "Height", "Table",
                                           "AllblockData"),
                         [](const auto& info) { return std::string(info.param); });

TEST(MapDataJsonTest, TextThatIsNotAMapObjectIsAnError) {
    // Two kinds of bad input are mixed: text that is not JSON, such as a trailing comma, a number
    // with a leading zero or words after a complete object, and valid JSON whose top level is an
    // array, null, number or string.
    const char* cases[] = {"",     "   ", "{",       "not json",    "{\"Width\": 3,}", "[1, 2]",
                           "null", "42",  "\"map\"", "{} trailing", "{\"Width\": 01}"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(MapData::FromJsonUnchecked(text), MapDataError);
    }
    // The two kinds get different messages, so a broken file can be told apart from a well-formed
    // one that holds something else.
    EXPECT_NE(ErrorOf("{").find("MapData is not valid JSON"), std::string::npos);
    EXPECT_NE(ErrorOf("[1, 2]").find("MapData must be an object, got array"), std::string::npos);
}

TEST(MapDataJsonTest, AByteOrderMarkIsSkipped) {
    // The three bytes are the UTF-8 form of the mark, which some editors put at the start of a
    // file. They are not JSON and would otherwise be a syntax error at byte 0.
    MapData m = MapData::FromJson(std::string("\xEF\xBB\xBF") + MINIMAL_MAP);
    EXPECT_EQ(m.Width, 1);
}

TEST(MapDataJsonTest, ContentErrorsAreRuntimeErrors) {
    // The level loader catches std::runtime_error-derived content errors.
    EXPECT_THROW(MapData::FromJson("{"), std::runtime_error);
}

}  // namespace
