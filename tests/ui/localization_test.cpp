/*
 * Tests the localization table from the JSON file up to the text a panel receives. The fixture
 * points the built-in resources folder at a temporary directory, WriteTable puts a Game.json
 * there, and the tests read it through ConfigManagerByJson, LauguageManager or a panel. Captured
 * log entries tell a silent answer from a reported one. The table has to be written before the
 * manager is made, the order these tests follow.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/assets/resources_folder.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "ui/base_panel.h"
#include "ui/config_manager_by_json.h"
#include "ui/lauguage_manager.h"

using namespace cubefill;

namespace {

// The looked-up id is appended directly, so the trailing space is part of the expected text.
const std::string kQueryMessage =
    "LauguageManager/GetLocalizationText()/Query is Null! Parameter lauguageID ";

// A built-in resources folder of its own per test, holding the table file when one is given.
class LocalizationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        world.MakeCurrent();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep test processes that run side by side out of each
        // other's folders.
        folder = (std::filesystem::temp_directory_path() /
                  ("cubefill-loc-" + std::to_string(::getpid()) + "-" + info->name()))
                     .string();
        // The folder is made without a Game.json, which is the state the missing-file test relies
        // on.
        std::filesystem::create_directories(folder + "/Data/Localization/en");
        engine::ResourcesFolder::SetFolder(folder);
    }
    void TearDown() override {
        // The folder setting is static and would outlast the test, so it is changed before the
        // directory disappears.
        engine::ResourcesFolder::SetFolder("");
        std::filesystem::remove_all(folder);
        engine::Log::SetConsoleEnabled(true);
    }

    // Writes the table under a fresh folder, so the resources folder reads it anew.
    void WriteTable(const std::string& json) {
        // The counter is shared by the whole process and never goes back, so successive calls get
        // different paths such as folder/1 and folder/2.
        static int serial = 0;
        const std::string sub = folder + "/" + std::to_string(++serial);
        std::filesystem::create_directories(sub + "/Data/Localization/en");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the folder is switched.
        std::ofstream(sub + "/Data/Localization/en/Game.json") << json;
        engine::ResourcesFolder::SetFolder(sub);
    }

    LauguageManager* MakeManager() {
        return world.CreateNode("Localization")->AddComponent<LauguageManager>();
    }

    engine::World world;
    engine::ScopedLogCapture log;
    std::string folder;
};

// One faulty entry discards the whole table: in "entry without a value" the valid "a" is lost
// together with "b". An empty value is not a fault and still counts as an entry.
TEST_F(LocalizationTest, TableFilesAndWhatTheyYield) {
    struct Case {
        const char* what;
        const char* json;
        std::map<std::string, std::string> expected;
    } cases[] = {
        {"two entries",
         R"({"ConfigInfo": [{"Key": "next", "Value": "Next"}, {"Key": "retry", "Value": "Retry"}]})",
         {{"next", "Next"}, {"retry", "Retry"}}},
        {"an empty value is kept in the table",
         R"({"ConfigInfo": [{"Key": "blank", "Value": ""}]})",
         {{"blank", ""}}},
        {"empty list", R"({"ConfigInfo": []})", {}},
        {"duplicate key empties everything",
         R"({"ConfigInfo": [{"Key": "a", "Value": "1"}, {"Key": "b", "Value": "2"}, {"Key": "a", "Value": "3"}]})",
         {}},
        {"not JSON", "{\"ConfigInfo\": [", {}},
        {"no list", R"({"Other": []})", {}},
        {"entry without a value", R"({"ConfigInfo": [{"Key": "a", "Value": "1"}, {"Key": "b"}]})", {}},
        {"value of the wrong type", R"({"ConfigInfo": [{"Key": "a", "Value": 7}]})", {}},
        {"not an object", R"([1, 2])", {}},
    };
    for (const auto& c : cases) {
        WriteTable(c.json);
        ConfigManagerByJson config(LauguageManager::kTablePath);
        EXPECT_EQ(config.AppSetting(), c.expected) << c.what;
        EXPECT_EQ(config.GetAppSettingMaxNumber(), static_cast<int>(c.expected.size())) << c.what;
    }
}

TEST_F(LocalizationTest, MissingFileOrPathReadsNothing) {
    ConfigManagerByJson missing(LauguageManager::kTablePath);
    EXPECT_EQ(missing.GetAppSettingMaxNumber(), 0);
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "ConfigManagerByJson"));
    // Clearing here lets the last check prove that the second reader logged nothing of its own.
    log->Clear();
    ConfigManagerByJson none("");
    EXPECT_EQ(none.GetAppSettingMaxNumber(), 0);
    EXPECT_TRUE(log->Entries().empty());
}

TEST_F(LocalizationTest, LookupsAndMissingKeys) {
    WriteTable(R"({"ConfigInfo": [{"Key": "hint", "Value": "Hint"}, {"Key": "blank", "Value": ""}]})");
    LauguageManager* manager = MakeManager();
    EXPECT_EQ(LauguageManager::instance.Get(), manager);
    EXPECT_EQ(manager->GetLocalizationText("hint"), "Hint");
    // Checked before the failing lookups, so it shows that a successful one logs nothing.
    EXPECT_TRUE(log->Entries().empty());

    struct Case {
        const char* id;
    } missing[] = {{"skip"}, {"blank"}, {"Hint"}};
    for (const auto& c : missing) {
        EXPECT_EQ(manager->GetLocalizationText(c.id), "") << c.id;
        EXPECT_EQ(log->Count(engine::LogSeverity::Info, kQueryMessage + c.id), 1u) << c.id;
    }
    // An empty id is answered silently.
    log->Clear();
    EXPECT_EQ(manager->GetLocalizationText(""), "");
    EXPECT_TRUE(log->Entries().empty());
}

TEST_F(LocalizationTest, EmptyTableLogsEveryLookup) {
    // The repeated key makes the table load as empty, so even "a" cannot be found.
    WriteTable(R"({"ConfigInfo": [{"Key": "a", "Value": "1"}, {"Key": "a", "Value": "2"}]})");
    LauguageManager* manager = MakeManager();
    EXPECT_TRUE(manager->Table().empty());
    EXPECT_EQ(manager->GetLocalizationText("a"), "");
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Info, kQueryMessage + "a"));
}

TEST_F(LocalizationTest, PanelsAskTheManager) {
    // No manager alive yet: a panel gets nothing.
    LauguageManager::instance.Reset();
    auto* panel = world.CreateNode("Panel")->AddComponent<BasePanel>();
    EXPECT_EQ(panel->GetLocalizationText("next"), "");

    WriteTable(R"({"ConfigInfo": [{"Key": "next", "Value": "Next"}]})");
    MakeManager();
    // The same panel that got nothing before now gets the text, so the manager is looked up at the
    // call and not when the panel is created.
    EXPECT_EQ(panel->GetLocalizationText("next"), "Next");
}

#ifdef CUBEFILL_DATA_DIR
TEST_F(LocalizationTest, ShippedEnglishTableReads) {
    const std::string builtin = std::string(CUBEFILL_DATA_DIR) + "/builtin";
    // A wrong data path stops the test here, with the path in the message, instead of failing
    // later as an empty table.
    ASSERT_TRUE(std::filesystem::exists(builtin + "/Data/Localization/en/Game.json")) << builtin;
    engine::ResourcesFolder::SetFolder(builtin);
    LauguageManager* manager = MakeManager();
    EXPECT_FALSE(manager->Table().empty());
    EXPECT_EQ(manager->GetLocalizationText("next"), "Next");
    EXPECT_FALSE(log->Contains(engine::LogSeverity::Error, ""));
}
#endif

}  // namespace
