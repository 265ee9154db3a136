/*
 * Exercises a table that maps colour names to asset keys, filled from JSON text and read by name
 * or by random draw. Most tests parse the shared TABLE text, while those on remembered values
 * start from an empty table and add entries by hand. The random draws go through the process-wide
 * engine::Random, seeded where the result depends on coverage. Call order matters in the last two
 * tests, because the first successful draw fixes the set of values for that table object.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "leveldata/map_data.h"
#include "leveldata/material_data.h"

using namespace cubefill;

namespace {

// The extra "Version" member must be ignored, as the table is still expected to hold exactly three
// entries.
const char* const TABLE = R"json({"MatPath": {
  "ZS_huangse": "Assets_puzzle/Models/Materials/Add/ZS_huangse",
  "ZS_lanse": "Assets_puzzle/Models/Materials/Add/ZS_lanse",
  "ZS_hongse": "Assets_puzzle/Models/Materials/Add/ZS_hongse"
}, "Version": 2})json";

TEST(MaterialDataTest, LooksUpTheAssetKeyOfAColourName) {
    MaterialData table = MaterialData::FromJson(TABLE);
    EXPECT_EQ(table.MatPath.size(), 3u);
    EXPECT_EQ(table.GetPath("ZS_lanse"), "Assets_puzzle/Models/Materials/Add/ZS_lanse");
    EXPECT_EQ(table.GetPath("ZS_zise"), "");
    EXPECT_EQ(table.GetPath(""), "");
}

TEST(MaterialDataTest, WritingAndReadingBackKeepsTheTable) {
    MaterialData table = MaterialData::FromJson(TABLE);
    // A key and path outside ASCII, so the round trip also covers text encoding.
    table.MatPath["名字"] = "Assets_puzzle/Models/Materials/Add/名字";
    MaterialData copy = MaterialData::FromJson(table.ToJson(2));
    EXPECT_EQ(copy.MatPath, table.MatPath);
}

TEST(MaterialDataTest, MalformedTablesAreErrors) {
    // A missing or null MatPath counts as an empty table, but a null entry inside it is an error.
    EXPECT_TRUE(MaterialData::FromJson("{}").MatPath.empty());
    EXPECT_TRUE(MaterialData::FromJson(R"({"MatPath": null})").MatPath.empty());
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"MatPath\": {", "MaterialData is not valid JSON"},
        {"[]", "MaterialData must be an object, got array"},
        {R"({"MatPath": ["a", "b"]})", "MaterialData.MatPath must be an object, got array"},
        {R"({"MatPath": {"ZS_lanse": 3}})", "MaterialData.MatPath.ZS_lanse must be a string, got number"},
        {R"({"MatPath": {"ZS_lanse": null}})", "MaterialData.MatPath.ZS_lanse must be a string, got null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            MaterialData::FromJson(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const MapDataError& e) {
            // Matched as a substring, so the exception may add detail around the message.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(MaterialDataTest, RandomPathDrawsEveryValueAndNothingElse) {
    engine::Random::Seed(11);
    MaterialData table = MaterialData::FromJson(TABLE);
    std::set<std::string> seen;
    // With three values, 300 draws miss one with a chance of about 3 * (2/3)^300, practically
    // zero.
    for (int i = 0; i < 300; ++i) seen.insert(table.GetRandomPath());
    std::set<std::string> values;
    for (const auto& [name, path] : table.MatPath) values.insert(path);
    EXPECT_EQ(seen, values);
}

TEST(MaterialDataTest, RandomPathKeepsTheValuesOfItsFirstCall) {
    MaterialData table;
    table.MatPath["only"] = "Assets/only";
    EXPECT_EQ(table.GetRandomPath(), "Assets/only");
    table.MatPath["later"] = "Assets/later";
    // "later" is in MatPath by now, yet draws still come from the values taken by the first call.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(table.GetRandomPath(), "Assets/only");
}

TEST(MaterialDataTest, RandomPathOfAnEmptyTableWarnsAndGivesNoKey) {
    engine::ScopedLogCapture capture;
    MaterialData table;
    EXPECT_EQ(table.GetRandomPath(), "");
    EXPECT_TRUE(capture->Contains(engine::LogSeverity::Warning, "the material table is empty"));
    // The values are taken once there are some.
    table.MatPath["a"] = "Assets/a";
    EXPECT_EQ(table.GetRandomPath(), "Assets/a");
}

}  // namespace
