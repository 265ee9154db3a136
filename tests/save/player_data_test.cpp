/*
 * Checks that a player's record comes back intact after saving, and that damaged records are
 * repaired or set aside instead of lost, both as an entry of a settings store and as a JSON file.
 * Each fixture works in a temporary folder of its own; one keeps an open store there, the other
 * only a path that does not exist yet. A typical case plants raw text or bytes, opens a log
 * capture, loads, then compares the record, the messages and what is left in storage. The backup's
 * name is taken from the log, so message wording and backup naming are tested together. Many cases
 * load a second time to show that the first load settled the matter for good.
 */
#include "save/player_data.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/paths.h"
#include "engine/store/settings_store.h"
#include "save/save_data_utility.h"
#include "support/temp_folder.h"

using namespace cubefill;

// Failures show the record as its stored JSON (found by the printer next to the record's type).
namespace cubefill {
static void PrintTo(const PlayerData& data, std::ostream* os) {
    *os << SaveDataUtility::ToJsonText(data);
}
}  // namespace cubefill

namespace {

namespace fs = std::filesystem;
using engine::LogSeverity;

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, so comparing with "" does not prove that the file exists.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content but makes no folders, so the parent must exist already. The stream
// closes on return, so a read straight after sees all the bytes.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Lists one level only, folders included. The set gives a fixed order, which directory iteration
// does not promise, and a missing folder throws.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Must give the same form as the time part of a backup name: eight digits, a dash and six digits
// in local time. That is 15 characters and a terminator, well within the buffer.
std::string LocalTimestamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// The one backup name quoted in the log, or "" when there is none or more than one.
std::string QuotedName(const engine::CaptureSink& log, const std::string& pattern) {
    const std::regex name(pattern);
    // Collects matches over all entries, so the same name logged twice counts as two.
    std::vector<std::string> found;
    for (const engine::LogEntry& entry : log.Entries()) {
        // The pattern needs a capture group, because group 1 is what is returned; text around it
        // only anchors the match. The default-built iterator marks the end.
        for (std::sregex_iterator it(entry.message.begin(), entry.message.end(), name), end; it != end; ++it)
            found.push_back((*it)[1]);
    }
    // Ambiguity gives "" too, so a caller's check that the result is not empty also proves that
    // exactly one backup was named.
    return found.size() == 1 ? found[0] : "";
}

// The quotes around the key are matched but lie outside the group, so the result can be passed
// straight to GetString. The optional last part covers the counter added when a name is taken. The
// raw string needs its # delimiter because the pattern itself contains a bracket followed by a
// quote.
std::string BackupKey(const engine::CaptureSink& log) {
    return QuotedName(log, R"#("(PlayerData\.broken-\d{8}-\d{6}(?:-\d+)?)")#");
}

// States an expected record as its difference from the defaults, so comparing with it also checks
// that no other field moved.
PlayerData Changed(const std::function<void(PlayerData&)>& change) {
    PlayerData data;
    change(data);
    return data;
}

// A record with every field away from its default.
PlayerData Played() {
    // saveCount is not set here; the stored-form test expects it to be written as 0.
    PlayerData data;
    data.levelId = 12;
    data.levelOnceEnterId = 12;
    data.levelOnceStartId = 11;
    data.levelOnceCompleteId = 10;
    data.levelOnceStageFinish = 1;
    data.IsVibration = false;
    data.IsSound = false;
    data.TipCount = 0;
    data.ErrorCount = 5;
    data.IsAttributionOnceStart = true;
    // Non-ASCII text, quotes and a backslash make the round trips depend on correct JSON escaping
    // and UTF-8 handling.
    data.UnlockLevelNames = {"cat", "方块", "say \"hi\"\\"};
    data.hiddenVersion = 3;
    data.strictPlacement = true;
    data.IsColourBlindAid = true;
    return data;
}

// GoogleTest builds a new fixture object for each test, so no test sees files left by another.
class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = scratch_.Path(); }

    testsupport::TempFolder scratch_{"player_data"};
    fs::path dir_;
};

// Adds an open store to the folder. The store is a member of the derived class, so it is destroyed
// before the base's folder object, and its file is closed by the time the folder goes.
class PlayerDataTest : public TempFolderTest {
  protected:
    void SetUp() override {
        // Has to run first, since the store's path is built from dir_.
        TempFolderTest::SetUp();
        path_ = (dir_ / engine::SettingsStore::kFileName).string();
        ASSERT_TRUE(store_.Open(path_));
    }

    // Only what was saved survives a reopen.
    void Reopen() {
        store_.Close();
        // A failed ASSERT leaves only this helper, not the test that called it, so the calling
        // test runs on and may report further failures.
        ASSERT_TRUE(store_.Open(path_));
    }

    // Plants raw text as the record, bypassing SavePlayerData. DeleteAll clears the backups of
    // earlier cases, and saving at once means that unsaved changes seen later come from the load
    // under test.
    void Store(const std::string& text) {
        store_.DeleteAll();
        store_.SetString(PlayerDataName, text);
        ASSERT_TRUE(store_.Save());
    }

    std::string path_;
    engine::SettingsStore store_;
};

TEST_F(PlayerDataTest, FreshStartUsesTheDefaultsAndWritesNothing) {
    for (const bool storeEmptyText : {false, true}) {
        SCOPED_TRACE(storeEmptyText ? "empty text stored" : "nothing stored");
        // An empty text must count as no record at all, not as an unreadable one: no message and
        // no backup.
        if (storeEmptyText) Store("");
        engine::ScopedLogCapture log;
        const PlayerData data = LoadPlayerData(store_);

        EXPECT_EQ(data.levelId, 1);
        EXPECT_EQ(data.levelOnceEnterId, -1);
        EXPECT_EQ(data.levelOnceStartId, -1);
        EXPECT_EQ(data.levelOnceCompleteId, -1);
        EXPECT_EQ(data.levelOnceStageFinish, -1);
        EXPECT_TRUE(data.IsVibration);
        EXPECT_TRUE(data.IsSound);
        EXPECT_EQ(data.TipCount, 2);
        EXPECT_EQ(data.ErrorCount, 0);
        EXPECT_FALSE(data.IsAttributionOnceStart);
        EXPECT_TRUE(data.UnlockLevelNames.empty());
        EXPECT_EQ(data.hiddenVersion, 0);
        EXPECT_FALSE(data.strictPlacement);
        EXPECT_FALSE(data.IsColourBlindAid);

        EXPECT_TRUE(log->Entries().empty());
        EXPECT_FALSE(store_.HasUnsavedChanges()) << "nothing is written before the first save";
        // Loading neither creates the entry nor removes the empty one.
        EXPECT_EQ(store_.HasKey(PlayerDataName), storeEmptyText);
    }
}

// Other tools read the stored entry: one compact object, keys in field order.
TEST_F(PlayerDataTest, StoredFormIsOneObjectWithTheFieldsInOrder) {
    ASSERT_TRUE(SavePlayerData(Played(), store_));
    // The key is spelled out here instead of using PlayerDataName, so a change to the constant
    // fails this test before it can orphan records already stored.
    EXPECT_EQ(store_.GetString("PlayerData"),
              R"({"levelId":12,"levelOnceEnterId":12,"levelOnceStartId":11,"levelOnceCompleteId":10,)"
              R"("levelOnceStageFinish":1,"IsVibration":false,"IsSound":false,"TipCount":0,"ErrorCount":5,)"
              R"("IsAttributionOnceStart":true,"UnlockLevelNames":["cat","方块","say \"hi\"\\"],)"
              R"("hiddenVersion":3,"strictPlacement":true,"IsColourBlindAid":true,"saveCount":0})");
    EXPECT_FALSE(store_.HasUnsavedChanges()) << "a save writes the store to disk";
}

TEST_F(PlayerDataTest, SavedRecordSurvivesReopeningTheStore) {
    const PlayerData played = Played();
    {
        engine::ScopedLogCapture log;
        ASSERT_TRUE(SavePlayerData(played, store_));
        EXPECT_TRUE(log->Entries().empty());
    }
    Reopen();
    EXPECT_EQ(LoadPlayerData(store_), played);

    PlayerData next = played;
    next.levelId += 1;
    // Emptying the list shows that saving replaces: had the old and new records been merged, the
    // earlier names would come back.
    next.UnlockLevelNames.clear();
    ASSERT_TRUE(SavePlayerData(next, store_));
    Reopen();
    engine::ScopedLogCapture log;
    EXPECT_EQ(LoadPlayerData(store_), next) << "a later save replaces the whole record";
    EXPECT_TRUE(log->Entries().empty());
}

TEST_F(PlayerDataTest, MissingKeysTakeTheDefaultsAndUnknownKeysAreIgnored) {
    struct Case {
        const char* what;
        std::string text;
        PlayerData expected;
    };
    // A missing key is normal and a wrong type is not, so none of these may warn or make a backup.
    // In the case with unknown keys, levelId must come out as 3: the 9 sits inside a nested object
    // and must not be picked up.
    const std::vector<Case> cases = {
        {"empty object", "{}", PlayerData{}},
        {"only the level", R"({"levelId":7})", Changed([](PlayerData& d) { d.levelId = 7; })},
        {"an older record without the newer fields",
         R"({"levelId":4,"IsSound":false,"TipCount":1,"UnlockLevelNames":["a","b"]})",
         Changed([](PlayerData& d) {
             d.levelId = 4;
             d.IsSound = false;
             d.TipCount = 1;
             d.UnlockLevelNames = {"a", "b"};
         })},
        {"unknown keys beside known ones", R"({"coins":100,"levelId":3,"nested":{"levelId":9},"x":[1]})",
         Changed([](PlayerData& d) { d.levelId = 3; })},
        {"keys are case-sensitive", R"({"levelid":5,"isSound":false})", PlayerData{}},
        {"keys in another order", R"({"hiddenVersion":2,"ErrorCount":8,"levelId":2})",
         Changed([](PlayerData& d) {
             d.hiddenVersion = 2;
             d.ErrorCount = 8;
             d.levelId = 2;
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store(c.text);
        engine::ScopedLogCapture log;
        EXPECT_EQ(LoadPlayerData(store_), c.expected);
        EXPECT_TRUE(log->Entries().empty());
        EXPECT_FALSE(store_.HasUnsavedChanges());
        // Even "{}" stays as it is; filling in defaults happens in memory and does not rewrite the
        // entry.
        EXPECT_EQ(store_.GetString(PlayerDataName), c.text) << "a readable record is left as stored";
    }
}

TEST_F(PlayerDataTest, WrongTypesTakeTheDefaultAndTheOriginalIsKeptAside) {
    struct Case {
        const char* what;
        std::string text;
        PlayerData expected;
        std::string field;
    };
    // Each case breaks one field and, in most, sets a good one beside it, to show that the repair
    // is per field. 4294967296 is 2 to the power 32, which would wrap to 0 in a 32-bit int, and
    // -3000000000 lies below the lowest int, -2147483648. 2147483647 does fit an int but exceeds
    // kMaxLevelId, so it is lowered to that limit instead of falling back to level 1.
    const std::vector<Case> cases = {
        {"level as text", R"({"levelId":"5","TipCount":0})", Changed([](PlayerData& d) { d.TipCount = 0; }),
         "levelId"},
        {"level as a fraction", R"({"levelId":2.5,"ErrorCount":3})",
         Changed([](PlayerData& d) { d.ErrorCount = 3; }), "levelId"},
        {"level 0", R"({"levelId":0,"IsSound":false})", Changed([](PlayerData& d) { d.IsSound = false; }),
         "levelId"},
        {"level beyond int", R"({"levelId":4294967296})", PlayerData{}, "levelId"},
        {"level above the highest kept", R"({"levelId":2147483647})",
         Changed([](PlayerData& d) { d.levelId = kMaxLevelId; }), "levelId"},
        {"count below int", R"({"levelId":9,"ErrorCount":-3000000000})",
         Changed([](PlayerData& d) { d.levelId = 9; }), "ErrorCount"},
        {"switch as a number", R"({"IsSound":0,"IsVibration":false})",
         Changed([](PlayerData& d) { d.IsVibration = false; }), "IsSound"},
        {"switch null", R"({"IsVibration":null})", PlayerData{}, "IsVibration"},
        {"count as a list", R"({"TipCount":[1]})", PlayerData{}, "TipCount"},
        {"names as text", R"({"UnlockLevelNames":"cat","levelId":2})",
         Changed([](PlayerData& d) { d.levelId = 2; }), "UnlockLevelNames"},
        {"bad and repeated names dropped, the others kept",
         R"({"UnlockLevelNames":["a",1,"b",null,"a","c"]})", Changed([](PlayerData& d) {
             // From "a", 1, "b", null, "a", "c" the number and the null go for their type and the
             // second "a" as a repeat; the order of first appearance stays.
             d.UnlockLevelNames = {"a", "b", "c"};
         }),
         "UnlockLevelNames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store(c.text);
        {
            engine::ScopedLogCapture log;
            EXPECT_EQ(LoadPlayerData(store_), c.expected);
            EXPECT_EQ(log->Count(LogSeverity::Error), 0u);
            ASSERT_EQ(log->Count(LogSeverity::Warning), 1u);
            EXPECT_EQ(log->Count(LogSeverity::Warning, c.field + ":"), 1u) << "the line names the field";
            const std::string backup = BackupKey(*log);
            ASSERT_FALSE(backup.empty());
            EXPECT_EQ(store_.GetString(backup), c.text) << "the original text is kept byte for byte";
            // The load itself has to save both the backup and the repaired record; otherwise a
            // crash before the next save would lose the backup.
            EXPECT_FALSE(store_.HasUnsavedChanges());
        }
        // Reopening drops anything held only in memory, so the second load proves that the repair
        // reached the disk.
        Reopen();
        engine::ScopedLogCapture log;
        EXPECT_EQ(LoadPlayerData(store_), c.expected) << "the repaired record replaced the stored one";
        EXPECT_TRUE(log->Entries().empty()) << "so the next start keeps nothing aside again";
    }
}

TEST_F(PlayerDataTest, UnreadableTextIsKeptAsideAndAFreshRecordUsed) {
    struct Case {
        const char* what;
        std::string text;
    };
    // A number, a text, a list and null are valid JSON but not objects, so they count as
    // unreadable too. The 100000 open brackets would exhaust the stack of a parser that recursed
    // once per level. The last case passes its length, 13 bytes of object, the nul and 4 of tail,
    // because a plain C string would end at the nul and leave a valid record.
    const std::vector<Case> cases = {
        {"not JSON", "level 7, two hints"},
        {"cut off", R"({"levelId":7,"TipCount":)"},
        {"trailing garbage", R"({"levelId":7} and more)"},
        {"a list", "[1,2,3]"},
        {"a number", "42"},
        {"a text", R"("PlayerData")"},
        {"null", "null"},
        {"invalid UTF-8 in a name", "{\"UnlockLevelNames\":[\"\xff\xfe\"]}"},
        {"deeply nested", std::string(100000, '[')},
        {"embedded nul", std::string("{\"levelId\":3}\0tail", 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store(c.text);
        {
            engine::ScopedLogCapture log;
            EXPECT_EQ(LoadPlayerData(store_), PlayerData{});
            // Losing the whole record is an error, while a repaired field is only a warning; the
            // next line checks that the two are not mixed.
            ASSERT_EQ(log->Count(LogSeverity::Error), 1u);
            EXPECT_EQ(log->Count(LogSeverity::Warning), 0u);
            EXPECT_EQ(log->Count(LogSeverity::Error, "PlayerData cannot be read"), 1u);
            const std::string backup = BackupKey(*log);
            ASSERT_FALSE(backup.empty());
            Reopen();
            EXPECT_EQ(store_.GetString(backup), c.text) << "kept byte for byte, and durably";
            EXPECT_FALSE(store_.HasKey(PlayerDataName)) << "moved, so no later start keeps it aside again";
        }
        engine::ScopedLogCapture log;
        EXPECT_EQ(LoadPlayerData(store_), PlayerData{});
        EXPECT_TRUE(log->Entries().empty());
    }
}

TEST_F(PlayerDataTest, KeepingAsideNeverOverwritesAnEarlierBackup) {
    // Whatever second the load happens in, its plain backup name is already taken.
    const std::time_t now = std::time(nullptr);
    // Takes the names for this second and the next two, which leaves the load that long to run.
    std::vector<std::string> earlier;
    for (int offset = 0; offset < 3; ++offset) {
        earlier.push_back(std::string("PlayerData.broken-") + LocalTimestamp(now + offset));
        store_.SetString(earlier.back(), "earlier " + std::to_string(offset));
    }
    store_.SetString(PlayerDataName, "garbage");
    ASSERT_TRUE(store_.Save());

    engine::ScopedLogCapture log;
    EXPECT_EQ(LoadPlayerData(store_), PlayerData{});
    for (size_t i = 0; i < earlier.size(); ++i)
        EXPECT_EQ(store_.GetString(earlier[i]), "earlier " + std::to_string(i));
    const std::string backup = BackupKey(*log);
    // The first counter tried is 2. A plain name cannot pass by chance, since it ends in six
    // digits with no dash before the last one.
    EXPECT_TRUE(backup.ends_with("-2")) << backup;
    EXPECT_EQ(store_.GetString(backup), "garbage");
}

TEST_F(PlayerDataTest, AFailedSaveIsAnErrorAndTheNextSaveWritesTheRecord) {
    const PlayerData played = Played();
    // Another connection holding the write lock makes the commit fail, whoever the test runs as.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once instead of at the first write, so the
    // store's commit is blocked although nothing has been changed.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        engine::ScopedLogCapture log;
        EXPECT_FALSE(SavePlayerData(played, store_));
        EXPECT_EQ(log->Count(LogSeverity::Error, "cannot save PlayerData"), 1u);
    }
    // The lock must be released before the next save, or that one would fail as well.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    PlayerData later = played;
    // The changed count tells the later record from the one whose save failed, so the reload shows
    // which of them was written.
    later.ErrorCount += 1;
    EXPECT_TRUE(SavePlayerData(later, store_));
    Reopen();
    EXPECT_EQ(LoadPlayerData(store_), later);

    // A store that never opened must refuse the save with the same message as a locked one.
    engine::SettingsStore closed;
    engine::ScopedLogCapture log;
    EXPECT_FALSE(closed.Open((dir_ / "no-such-folder" / "settings.db").string()));
    EXPECT_FALSE(SavePlayerData(played, closed));
    EXPECT_EQ(log->Count(LogSeverity::Error, "cannot save PlayerData"), 1u);
}

TEST_F(PlayerDataTest, StoreLoaderStartsFromTheGivenDefaults) {
    const PlayerData base = Changed([](PlayerData& d) {
        d.levelId = 40;
        d.TipCount = 9;
    });
    EXPECT_EQ(SaveDataUtility::LoadDataFromSettingsStore("Other", base, store_), base);
    // Not saved on purpose: the loader sees values that are only set. TipCount becomes 1 from the
    // text, while levelId stays 40 from base and does not drop to the type's own default of 1.
    store_.SetString("Other", R"({"TipCount":1})");
    EXPECT_EQ(SaveDataUtility::LoadDataFromSettingsStore("Other", base, store_), Changed([](PlayerData& d) {
                  d.levelId = 40;
                  d.TipCount = 1;
              }));
}

// Only computes the paths. The folder is not made here, because some tests check that saving or
// loading makes it; tests that plant files create it themselves.
class JsonFileTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        folder_ = (dir_ / "Sava Files" / "nested").string();
        file_ = fs::path(folder_) / "player.json";
    }

    std::string folder_;
    fs::path file_;
};

TEST_F(JsonFileTest, RecordRoundTripsThroughAFile) {
    const PlayerData played = Played();
    engine::ScopedLogCapture log;
    ASSERT_TRUE(SaveDataUtility::SavaDataByJsonFile("player.json", played, folder_));
    // The file holds exactly the JSON text, with no newline or header added.
    EXPECT_EQ(ReadFile(file_), SaveDataUtility::ToJsonText(played));
    EXPECT_EQ(SaveDataUtility::LoadDataFromJsonFile<PlayerData>("player.json", folder_), played);

    // A shorter record replaces a longer one completely.
    ASSERT_TRUE(SaveDataUtility::SavaDataByJsonFile("player.json", PlayerData{}, folder_));
    EXPECT_EQ(ReadFile(file_), SaveDataUtility::ToJsonText(PlayerData{}));
    EXPECT_EQ(Names(folder_), std::set<std::string>{"player.json"}) << "no temporary file is left";
    EXPECT_TRUE(log->Entries().empty());
}

TEST_F(JsonFileTest, MissingFileIsEmptyAndQuiet) {
    engine::ScopedLogCapture log;
    // An empty optional lets the caller tell a missing file from a stored record that happens to
    // equal the defaults.
    EXPECT_EQ(SaveDataUtility::LoadDataFromJsonFile<PlayerData>("player.json", folder_), std::nullopt);
    EXPECT_TRUE(fs::is_directory(folder_)) << "the folder is made on the way";
    EXPECT_TRUE(log->Entries().empty());
}

TEST_F(JsonFileTest, UnreadableFileIsMovedAside) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // An empty file is an error here, unlike an empty text in the store, which reads as a fresh
    // start.
    const std::vector<Case> cases = {
        {"garbage", "\x01\x02 not json"},
        {"empty", ""},
        {"cut off", R"({"levelId":)"},
        {"a list", R"([{"levelId":3}])"},
    };
    ASSERT_TRUE(SaveDataUtility::CreateDirectory(folder_));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the backup of the previous case, so that the listing below can demand exactly
        // one file. Names returns a finished set, so nothing is deleted from a folder still being
        // iterated.
        for (const std::string& name : Names(folder_)) fs::remove(fs::path(folder_) / name);
        WriteFile(file_, c.bytes);
        {
            engine::ScopedLogCapture log;
            EXPECT_EQ(SaveDataUtility::LoadDataFromJsonFile<PlayerData>("player.json", folder_),
                      std::nullopt);
            ASSERT_EQ(log->Count(LogSeverity::Error), 1u);
            const std::string backup =
                QuotedName(*log, R"(moved aside to (.+player\.json\.broken-\d{8}-\d{6}(?:-\d+)?))");
            ASSERT_FALSE(backup.empty());
            // The logged name has to be a path that opens as it stands; only its last part is
            // compared with the folder listing.
            EXPECT_EQ(ReadFile(backup), c.bytes);
            EXPECT_EQ(Names(folder_), std::set<std::string>{fs::path(backup).filename().string()});
        }
        engine::ScopedLogCapture log;
        EXPECT_EQ(SaveDataUtility::LoadDataFromJsonFile<PlayerData>("player.json", folder_), std::nullopt);
        EXPECT_TRUE(log->Entries().empty()) << "once moved, the file reads as missing";
    }
}

TEST_F(JsonFileTest, WrongTypesAreRepairedAndTheOriginalFileKept) {
    ASSERT_TRUE(SaveDataUtility::CreateDirectory(folder_));
    const std::string original = R"({"levelId":"x","TipCount":9})";
    WriteFile(file_, original);
    const PlayerData expected = Changed([](PlayerData& d) { d.TipCount = 9; });

    engine::ScopedLogCapture log;
    EXPECT_EQ(SaveDataUtility::LoadDataFromJsonFile<PlayerData>("player.json", folder_), expected);
    ASSERT_EQ(log->Count(LogSeverity::Warning, "levelId:"), 1u);
    const std::string backup = QuotedName(*log, R"(kept as (.+player\.json\.broken-\d{8}-\d{6}(?:-\d+)?))");
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(ReadFile(backup), original);
    // Unlike an unreadable file, a repaired one stays in place under its own name, now holding the
    // full corrected record, while the original bytes live on in the backup.
    EXPECT_EQ(ReadFile(file_), SaveDataUtility::ToJsonText(expected));
}

TEST_F(JsonFileTest, OnlyPlainFileNamesAreUsed) {
    // Covers names that are empty, refer to a folder, climb out, go down or are absolute. Joining
    // an absolute path with the / operator of std::filesystem discards the folder on the left, so
    // it needs refusing as much as ".." does.
    for (const std::string name : {"", ".", "..", "../escape.json", "sub/inner.json", "/tmp/abs.json"}) {
        SCOPED_TRACE("name '" + name + "'");
        engine::ScopedLogCapture log;
        EXPECT_FALSE(SaveDataUtility::SavaDataByJsonFile(name, PlayerData{}, folder_));
        EXPECT_EQ(SaveDataUtility::LoadDataFromJsonFile<PlayerData>(name, folder_), std::nullopt);
        // One error from the save and one from the load.
        EXPECT_EQ(log->Count(LogSeverity::Error, "not a plain file name"), 2u);
    }
    // This is where "../escape.json" would land, one level above the nested folder.
    EXPECT_FALSE(fs::exists(dir_ / "Sava Files" / "escape.json"));
}

TEST_F(JsonFileTest, FailedWriteLeavesTheOldFileAndNoPartialFile) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> check;
    };
    const fs::path folder(folder_);
    const std::string old = SaveDataUtility::ToJsonText(Played());
    // The lambdas capture by reference, so folder and old must outlive the loop. The first case
    // blocks the final name with a folder that is not empty, the second blocks the temporary name,
    // so a save is stopped at either step.
    const std::vector<Case> cases = {
        {"a folder in place of the file",
         [&] {
             fs::create_directories(file_);
             WriteFile(file_ / "inside.txt", "keep me");
         },
         [&] { EXPECT_EQ(ReadFile(file_ / "inside.txt"), "keep me"); }},
        {"the temporary name is taken by a folder",
         [&] {
             WriteFile(file_, old);
             fs::create_directories(folder / "player.json.tmp");
         },
         [&] { EXPECT_EQ(ReadFile(file_), old) << "the old file is unchanged"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.prepare();
        // Taken after prepare, so the blocking folders belong to the expected listing and only
        // leftovers of the failed save would differ.
        const std::set<std::string> before = Names(folder);

        engine::ScopedLogCapture log;
        EXPECT_FALSE(SaveDataUtility::SavaDataByJsonFile("player.json", PlayerData{}, folder_));
        EXPECT_EQ(log->Count(LogSeverity::Error, file_.string()), 1u);
        EXPECT_EQ(Names(folder), before) << "no partial or temporary file is left";
        c.check();
    }

    // The save folder cannot be made: a file stands where it should be.
    fs::remove_all(folder);
    WriteFile(folder, "a file");
    engine::ScopedLogCapture log;
    EXPECT_FALSE(SaveDataUtility::SavaDataByJsonFile("player.json", PlayerData{}, folder_));
    EXPECT_EQ(log->Count(LogSeverity::Error), 1u);
    EXPECT_EQ(ReadFile(folder), "a file");
}

TEST_F(JsonFileTest, DefaultFolderIsSavaFilesInTheSaveFolder) {
    // The save folder is shared by the whole process. Results are held in variables and checked
    // only after the old folder is back, so no check can end the test while the changed folder is
    // in force.
    const std::string previous = engine::Paths::SaveFolder();
    engine::Paths::SetSaveFolder(dir_.string());
    const std::string root = SaveDataUtility::GetSavaDataRootPath();
    const bool saved = SaveDataUtility::SavaDataByJsonFile("player.json", Played());
    const std::optional<PlayerData> loaded = SaveDataUtility::LoadDataFromJsonFile<PlayerData>("player.json");
    engine::Paths::SetSaveFolder(previous);

    EXPECT_EQ(fs::path(root), dir_ / "Sava Files");
    EXPECT_TRUE(saved);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "Sava Files" / "player.json"));
    EXPECT_EQ(loaded, Played());
}

}  // namespace

namespace {

// A crafted record with a long list of unlocked names is repaired in one pass over at most
// SaveDataUtility::kMaxListEntries entries (the rest only counted), and its warning stays one short line
// however many entries were bad. A quadratic repeat check over the kept entries would not finish here.
TEST_F(PlayerDataTest, ALongListOfNamesIsRepairedInOnePassWithABoundedWarning) {
    // Both halves together must fill the limit exactly, so kMaxListEntries has to be even for the
    // counts below to add up.
    constexpr size_t kHalf = SaveDataUtility::kMaxListEntries / 2;
    constexpr size_t kPast = 300000;
    nlohmann::json names = nlohmann::json::array();
    for (size_t i = 0; i < kHalf; ++i) names.push_back("level-" + std::to_string(i));
    for (size_t i = 0; i < kHalf; ++i) names.push_back("level-" + std::to_string(i));  // every one repeated
    // Past the kept entries: new names and bad entries alike are only counted, never named one by one.
    for (size_t i = 0; i < kPast; ++i)
        names.push_back(i % 2 ? nlohmann::json(i) : nlohmann::json("past-" + std::to_string(i)));
    // Building the text through the JSON library keeps the large list valid, so the load takes the
    // repair path and not the unreadable one.
    Store(nlohmann::json{{"levelId", 7}, {"UnlockLevelNames", names}}.dump());

    engine::ScopedLogCapture log;
    const PlayerData data = LoadPlayerData(store_);
    EXPECT_EQ(data.levelId, 7);
    // The first half is kept whole and every later entry is dropped, as a repeat or for lying past
    // the limit.
    ASSERT_EQ(data.UnlockLevelNames.size(), kHalf);
    EXPECT_EQ(data.UnlockLevelNames[kHalf - 1], "level-" + std::to_string(kHalf - 1));
    ASSERT_EQ(log->Entries().size(), 1u);
    const std::string& warning = log->Entries()[0].message;
    EXPECT_LT(warning.size(), 1500u) << "bounded, not one entry per repeat";
    // Positions count from 0. With a limit of 1000, kHalf would be 500: "level-0" is first seen at
    // 0 and repeated at 500.
    EXPECT_NE(warning.find("\"level-0\" repeated at position " + std::to_string(kHalf)), std::string::npos)
        << warning;
    // Five repeats are named and the rest only counted; with a limit of 1000 that makes 495 more.
    EXPECT_NE(warning.find(std::to_string(kHalf - 5) + " more entries left out"), std::string::npos)
        << warning;
    EXPECT_NE(warning.find(std::to_string(kPast) + " entries past the first " +
                           std::to_string(SaveDataUtility::kMaxListEntries) + " left out"),
              std::string::npos)
        << warning;
    // Entries beyond the limit must not be quoted, or the warning would carry text from the part
    // that is only counted.
    EXPECT_EQ(warning.find("past-"), std::string::npos) << warning;

    // The repaired record is what is stored now, and reads back without a warning.
    log->Clear();
    // Goes back to the disk, so the short list read next is the saved one and not a value still in
    // memory.
    Reopen();
    EXPECT_EQ(LoadPlayerData(store_).UnlockLevelNames, data.UnlockLevelNames);
    EXPECT_EQ(log->Entries().size(), 0u);
}

}  // namespace
