/*
 * Tests SDKFacade, which joins the ad, statistics, analytics and attribution services behind ad
 * names and registered actions. The fixture writes a JSON record to a temporary folder, creates
 * the facade in a simulated-time world and sets up its network before the first frame, in which
 * the record is read and the services start. From there a test asks a gate, requests an ad by
 * name, and checks which actions ran and which events the shared events database received. Some
 * tests let the network play ads through; others keep it idle and call the outcome callbacks by
 * hand. The record's parser is also tested alone.
 */
#include "ads/sdk_facade.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/ads_test_support.h"
#include "ads/events_db.h"
#include "core/timer_sys.h"
#include "engine/assets/resources_folder.h"
#include "engine/core/log.h"
#include "save/player_data.h"

using namespace cubefill;

namespace fs = std::filesystem;
using adstest::RunSeconds;

namespace {

// Goes into the record as Inser_cd_time and also sets how long the gate test waits, so the two
// stay in step.
constexpr double kCooldown = 10;

// A complete, valid record. The parser tests remove or replace one field at a time, so a rejection
// can be traced to that field.
nlohmann::json TestRecord() {
    return {{"StatsAppId", "test-stats-app"},       {"AdSdkKey", "test-sdk-key"},
            {"InterstitialAdUnitId", "test-inter"}, {"BannerAdUnitId", "test-banner"},
            {"RewardedAdUnitId", "test-reward"},    {"InserStartLevelNum", 3},
            {"InserIntervalLevelNum", 2},           {"Inser_cd_time", kCooldown},
            {"IsShowMediationDebugger", false},     {"AttributionAppId", "test-attribution"}};
}

LocalAdNetworkConfig Instant() {
    LocalAdNetworkConfig config;
    config.LoadLatencySeconds = 0;
    config.InitLatencySeconds = 0;
    // One second lets a run of 1.5 seconds earn the reward, while three frames fall far short of
    // it.
    config.RewardedCountdownSeconds = 1;
    config.Seed = 7;
    return config;
}

// Nothing gets loaded while the test runs: outcomes are driven by hand.
LocalAdNetworkConfig Idle() {
    LocalAdNetworkConfig config = Instant();
    config.LoadLatencySeconds = 1000;
    return config;
}

struct SdkFacadeTest : ::testing::Test {
    adstest::TempSaveFolder save;
    // Built from save's path, so it has to be declared after save: members are initialised in
    // order of declaration.
    fs::path builtin = save.Path() / "builtin";
    engine::World world;
    engine::ScopedLogCapture log;
    adstest::RecordingPresenter presenter;
    PlayerData player;
    // Set by Start and null until then. Tests that create a facade of their own leave it unset.
    SDKFacade* facade = nullptr;
    std::vector<std::string> ran;  // what the registered ad actions did, in order

    void SetUp() override {
        world.GetClock().UseSimulatedTime();
        TimerSys::CreateIn(world);  // the ad network's delays run on the timer service
        // The record must be on disk and the folder set before the facade's first frame, which
        // reads it.
        WriteRecord(TestRecord().dump());
        engine::ResourcesFolder::SetFolder(builtin.string());
    }
    // The folder is a static setting that outlasts the fixture, so it is reset to keep later tests
    // from looking in this temporary folder.
    void TearDown() override { engine::ResourcesFolder::SetFolder(""); }

    // Writes the text as it is, so broken JSON can be stored too. It recreates the folder, which
    // one test deletes, and the temporary stream closes at the end of the statement, so the file
    // is complete before anything reads it.
    void WriteRecord(const std::string& text) {
        fs::create_directories(builtin / "SDKBundle");
        std::ofstream(builtin / "SDKBundle" / "SDKBundleConfig.json") << text;
    }
    // Attaches the facade and runs its first frame, so the services start and the ads load.
    void Start(LocalAdNetworkConfig config = Instant(), bool withPlayer = true) {
        facade = SDKFacade::CreateIn(world);
        ASSERT_NE(facade, nullptr);
        // The facade exists but has not run a frame yet. Set later, the config would miss the
        // start of the services and their first loads.
        facade->AdNetwork().SetConfig(config);
        facade->AdNetwork().SetPresenter(&presenter);
        if (withPlayer) facade->SetPlayerData(&player);
        world.RunFrames(3);
    }
    // The owner and the name identify the action, not the lambda: a second Action("fly") equals
    // the first, which lets RemoveADAction find it from a newly built value.
    SDKFacade::ADAction Action(const std::string& name) {
        return SDKFacade::ADAction::Bind(this, name, [this, name] { ran.push_back(name); });
    }
    // "name=value" of every custom statistics event, in order.
    static std::vector<std::string> StatsEvents() {
        std::vector<std::string> out;
        for (const EventRecord& e : EventsDb::Shared().ReadAll("stats")) {
            // Skips records such as "init" and "pause", so tests can compare the whole list with
            // the events they caused.
            if (e.Kind != "custom") continue;
            const auto params = nlohmann::json::parse(e.Parameters);
            out.push_back(e.Name + "=" + params.value("Value", std::string("?")));
        }
        return out;
    }
    // Counts matching events, not matches within an event. An outcome is recorded once per name
    // and once as a total, so "_Close" finds two for one closed ad, while
    // "NReward_LevelTips_Close" finds one.
    static size_t CountStatsContaining(const std::string& text) {
        size_t count = 0;
        for (const std::string& e : StatsEvents()) count += e.find(text) != std::string::npos;
        return count;
    }
};

}  // namespace

TEST(SdkFacadeLevelTextTest, IsTheLevelIdClampedTo1000AndPaddedToFiveDigits) {
    struct Case {
        int id;
        const char* text;
    } cases[] = {{1, "00001"}, {7, "00007"}, {999, "00999"}, {1000, "01000"}, {5000, "01000"}};
    for (const auto& c : cases) EXPECT_EQ(SDKFacade::LevelIDConvertToNum(c.id), c.text) << c.id;
}

TEST(SdkBundleConfigTest, ParsesAllTenFieldsAndRejectsBrokenRecords) {
    std::string error;
    auto config = ParseSDKBundleConfig(TestRecord().dump(), &error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->StatsAppId, "test-stats-app");
    EXPECT_EQ(config->InterstitialAdUnitId, "test-inter");
    EXPECT_EQ(config->BannerAdUnitId, "test-banner");
    EXPECT_EQ(config->RewardedAdUnitId, "test-reward");
    EXPECT_EQ(config->InserStartLevelNum, 3);
    EXPECT_EQ(config->InserIntervalLevelNum, 2);
    EXPECT_FLOAT_EQ(config->Inser_cd_time, 10.0f);
    EXPECT_FALSE(config->IsShowMediationDebugger);
    EXPECT_EQ(config->AttributionAppId, "test-attribution");

    // Returns the valid record as text with one key missing.
    auto without = [](const char* key) {
        nlohmann::json record = TestRecord();
        record.erase(key);
        return record.dump();
    };
    // Returns the valid record as text with one value replaced, including values of the wrong
    // type.
    auto with = [](const char* key, nlohmann::json value) {
        nlohmann::json record = TestRecord();
        record[key] = std::move(value);
        return record.dump();
    };
    // The reason is a piece of text the error must contain. Types are not converted: the string
    // "3" is no level number and 1 is no boolean. The two large numbers are 2^32 + 3 and -2^32 +
    // 3, so cutting either to 32 bits would give a valid 3 and hide the mistake.
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {"{ not json", "parse"},
        {"[1, 2]", "not a JSON object"},
        {without("AdSdkKey"), "AdSdkKey"},
        {with("InserStartLevelNum", "3"), "InserStartLevelNum"},
        {with("InserStartLevelNum", 0), "below 1"},
        // Past the range of an int: refused, not read as its low 32 bits (3).
        {with("InserStartLevelNum", int64_t{4294967299}), "whole number"},
        {with("InserStartLevelNum", int64_t{-4294967293}), "whole number"},
        {with("Inser_cd_time", -1), "negative"},
        {with("IsShowMediationDebugger", 1), "IsShowMediationDebugger"},
    };
    for (const auto& c : cases) {
        // Cleared so that a message left by the previous case cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(ParseSDKBundleConfig(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(SdkBundleConfigTest, ShippedRecordIsValid) {
#ifndef CUBEFILL_DATA_DIR
    // Without the data folder's path from the build there is no file to check, so the test is
    // skipped rather than failed.
    GTEST_SKIP() << "built without the game data";
#else
    std::ifstream in(fs::path(CUBEFILL_DATA_DIR) / "builtin/SDKBundle/SDKBundleConfig.json");
    ASSERT_TRUE(in);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    EXPECT_TRUE(ParseSDKBundleConfig(text, &error)) << error;
#endif
}

TEST_F(SdkFacadeTest, FirstFrameReadsTheRecordAndStartsTheServices) {
    Start();
    EXPECT_TRUE(facade->AdsEnabled());
    EXPECT_EQ(facade->StatsAppId(), "test-stats-app");
    EXPECT_EQ(facade->AdSdkKey(), "test-sdk-key");
    EXPECT_EQ(facade->InserStartLevelNum(), 3);
    EXPECT_EQ(facade->InserIntervalLevelNum(), 2);
    EXPECT_EQ(facade->AttributionApiKey(), "test-attribution");
    EXPECT_EQ(facade->GetCurrentAdName(), "");
    ASSERT_NE(facade->GetAdMediationSvc(), nullptr);

    LocalAdNetwork& network = facade->AdNetwork();
    EXPECT_EQ(network.SdkKey(), "test-sdk-key");
    EXPECT_TRUE(network.IsInitialized());
    EXPECT_TRUE(network.IsInterstitialReady("test-inter"));
    EXPECT_TRUE(network.IsRewardedAdReady("test-reward"));

    const auto stats = EventsDb::Shared().ReadAll("stats");
    ASSERT_FALSE(stats.empty());
    // The statistics service records its start, with the app id, ahead of any event.
    EXPECT_EQ(stats.front().Kind, "init");
    EXPECT_EQ(nlohmann::json::parse(stats.front().Parameters).value("appId", ""), "test-stats-app");
    // The ad service starts attribution once the ad SDK is up.
    bool connected = false;
    for (const EventRecord& e : EventsDb::Shared().ReadAll("attribution"))
        connected |= e.Kind == "connect" && e.Name == "test-attribution";
    EXPECT_TRUE(connected);
}

TEST_F(SdkFacadeTest, MissingOrBrokenRecordKeepsAdsOffWithOneErrorLine) {
    struct Case {
        const char* what;
        std::string text;  // empty: no record at all
    } cases[] = {{"missing", ""}, {"not json", "{\"AdSdkKey\": "}, {"wrong type", "{\"AdSdkKey\": 5}"}};
    // The events database is not emptied between the cases, so the expected count rises by one per
    // case: 1, 2, 3.
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from an empty folder, so the "missing" case has no record and the others have
        // just their own.
        fs::remove_all(builtin);
        if (!c.text.empty()) WriteRecord(c.text);
        // Drops resources that are already loaded, so the next facade reads this case's record and
        // not the one before.
        engine::ResourcesFolder::UnloadAll();
        log->Clear();

        SDKFacade* off = SDKFacade::CreateIn(world);
        ASSERT_NE(off, nullptr);
        off->AdNetwork().SetConfig(Instant());
        off->AddADAction("Complete", Action("fly"));
        world.RunFrames(30);

        // Still one line after 30 frames: the failure is reported once and not repeated per frame.
        EXPECT_EQ(log->Count(engine::LogSeverity::Error), 1u);
        EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "SDKBundle/SDKBundleConfig"));
        EXPECT_FALSE(off->AdsEnabled());
        EXPECT_FALSE(off->AdNetwork().IsInitialized());
        EXPECT_FALSE(off->IsCanPlayInserAD(500, "CompleteInserEvent"));
        EXPECT_FALSE(off->IsCanPlayRewardAD(500, "LevelTips"));
        // With ads off, a request does not run its action either, so a caller whose flow depends
        // on the action has to ask the gate first.
        off->OnPlayInserAD("Complete");
        off->OnShowBannerAD(true);
        world.RunFrames(30);
        EXPECT_FALSE(off->AdNetwork().IsBannerVisible());
        EXPECT_TRUE(ran.empty());
        // Statistics do not depend on the ads: they are still recorded.
        off->StatisticsEvent("Level_Enter", "Value", "00004");
        EXPECT_EQ(CountStatsContaining("NLevel_Enter=00004"), ++sent);

        // Removes this facade and runs a frame, so the next case starts without it.
        off->GetNode()->Destroy();
        world.RunFrames(1);
    }
    // Ads that are switched off are not counted as missing fills.
    EXPECT_EQ(CountStatsContaining("FillFail"), 0u);
}

TEST_F(SdkFacadeTest, InterstitialGateFollowsStartLevelAndCooldown) {
    Start();
    facade->AddADAction("Retry", Action("load"));
    // Outcome events take their level from the player data, while the gate judges the number it is
    // given. That is why the gate can be asked about level 50 further down while the player stays
    // on 3.
    player.levelId = 2;
    EXPECT_FALSE(facade->IsCanPlayInserAD(2, "RetryBtn"));
    EXPECT_FALSE(facade->IsCanPlayInserAD(-5, "RetryBtn"));
    EXPECT_TRUE(StatsEvents().empty()) << "a gate closed by level sends no statistics";

    player.levelId = 3;
    ASSERT_TRUE(facade->IsCanPlayInserAD(3, "RetryBtn"));
    // Outcomes are recorded under this name, "Retry". The gate's label, "RetryBtn", is used for
    // fill failures.
    facade->OnPlayInserAD("Retry");
    EXPECT_EQ(facade->GetCurrentAdName(), "Retry");
    world.RunFrames(3);
    ASSERT_TRUE(facade->AdNetwork().IsShowingFullScreenAd());
    EXPECT_TRUE(ran.empty()) << "the action waits for the ad to close";
    ASSERT_TRUE(facade->AdNetwork().CloseFullScreenAd());
    world.RunFrames(3);
    EXPECT_EQ(ran, (std::vector<std::string>{"load"}));
    // The display and the close send a pair each, first by name and then as a total, with an "N"
    // in front of the event name.
    EXPECT_EQ(StatsEvents(),
              (std::vector<std::string>{"NInter_Retry_Play=00003", "NInter_Total_Play=00003",
                                        "NInter_Retry_Close=00003", "NInter_Total_Close=00003"}));

    // A new interstitial is loaded at once, but the cool-down keeps the gate shut, without statistics.
    EXPECT_TRUE(facade->AdNetwork().IsInterstitialReady("test-inter"));
    EXPECT_FALSE(facade->IsCanPlayInserAD(50, "RetryBtn"));
    // 9 seconds into the 10 second cool-down the gate is shut; 2 more seconds bring it to about 11
    // and open it.
    RunSeconds(world, kCooldown - 1);
    EXPECT_FALSE(facade->IsCanPlayInserAD(50, "RetryBtn"));
    RunSeconds(world, 2);
    EXPECT_TRUE(facade->IsCanPlayInserAD(50, "RetryBtn"));
    EXPECT_EQ(CountStatsContaining("FillFail"), 0u);
}

TEST_F(SdkFacadeTest, GatesReportFillFailuresWithTheLabel) {
    LocalAdNetworkConfig config = Instant();
    config.FillRate = 0;
    config.LoadLatencySeconds = 100;  // the retry loop stays quiet during the test
    Start(config);
    EXPECT_FALSE(facade->IsCanPlayInserAD(12, "Stage"));
    // Level 1 is below the interstitial start level of 3, yet a fill failure is recorded: the
    // start level does not hold for rewarded ads, where the same level would close the
    // interstitial gate silently.
    EXPECT_FALSE(facade->IsCanPlayRewardAD(1, "LevelSkip"));
    EXPECT_EQ(StatsEvents(),
              (std::vector<std::string>{"NInter_Stage_FillFail=00012", "NInter_Total_FillFail=00012",
                                        "NReward_LevelSkip_FillFail=00001", "NReward_Total_FillFail=00001"}));
}

TEST_F(SdkFacadeTest, RewardedActionRunsOnlyWhenTheAdWasWatched) {
    Start();
    player.levelId = 8;
    facade->AddADAction("LevelTips", Action("tip"));

    // Closed before the countdown ends: no reward, no action, but the close is counted.
    ASSERT_TRUE(facade->IsCanPlayRewardAD(8, "LevelTips"));
    facade->OnPlayRewardAD("LevelTips");
    // Three frames are well under the one second countdown, so the close comes too early for a
    // reward.
    world.RunFrames(3);
    ASSERT_TRUE(facade->AdNetwork().CloseFullScreenAd());
    world.RunFrames(3);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(StatsEvents(),
              (std::vector<std::string>{"NReward_LevelTips_Play=00008", "NReward_Total_Play=00008",
                                        "NReward_LevelTips_Close=00008", "NReward_Total_Close=00008"}));

    // Watched to the end: the action runs once, before the close events.
    ASSERT_TRUE(facade->IsCanPlayRewardAD(8, "LevelTips"));
    // A second action under the same name, used as a probe: it notes how many close events exist
    // at the moment it runs. It finds 2, the name and total events of the first ad, so the second
    // ad's close has not been recorded yet.
    facade->AddADAction("LevelTips", SDKFacade::ADAction::Bind(this, "probe", [this] {
                            ran.push_back("closes so far: " + std::to_string(CountStatsContaining("_Close")));
                        }));
    // The cool-down started by closing the first ad holds back interstitials, not another rewarded
    // ad.
    facade->OnPlayRewardAD("LevelTips");
    RunSeconds(world, 1.5);
    ASSERT_TRUE(facade->AdNetwork().IsRewardEarned());
    ASSERT_TRUE(facade->AdNetwork().CloseFullScreenAd());
    world.RunFrames(3);
    EXPECT_EQ(ran, (std::vector<std::string>{"tip", "closes so far: 2"}));
    // One for the ad closed early and one for the ad watched to its end: the close is counted with
    // or without a reward.
    EXPECT_EQ(CountStatsContaining("NReward_LevelTips_Close=00008"), 2u);
}

// An interstitial asked for while a rewarded ad plays (the pause between two waves) fails to show and
// runs its own action; the rewarded ad, watched to its end, still pays what was bought.
TEST_F(SdkFacadeTest, AnInterstitialAskedForDuringARewardedAdLeavesItsRewardAlone) {
    Start();
    player.levelId = 12;
    facade->AddADAction("LevelTips", Action("tip"));
    facade->AddADAction("Stage", Action("stage"));
    ASSERT_TRUE(facade->IsCanPlayRewardAD(12, "LevelTips"));
    facade->OnPlayRewardAD("LevelTips");
    world.RunFrames(3);
    // The gate does not refuse because another ad is on screen; the conflict shows up later, as a
    // failed display.
    ASSERT_TRUE(facade->IsCanPlayInserAD(12, "Stage"));
    facade->OnPlayInserAD("Stage");
    world.RunFrames(3);
    // The failed interstitial runs its own action straight away. The tip is still waiting for the
    // rewarded ad.
    EXPECT_EQ(ran, (std::vector<std::string>{"stage"}));
    RunSeconds(world, 1.5);
    ASSERT_TRUE(facade->AdNetwork().CloseFullScreenAd());
    world.RunFrames(3);
    EXPECT_EQ(ran, (std::vector<std::string>{"stage", "tip"}));
    EXPECT_EQ(CountStatsContaining("NInter_Stage_DisplayFailed=00012"), 1u);
    EXPECT_EQ(CountStatsContaining("NReward_LevelTips_Close=00012"), 1u);
    // Requesting "Stage" must not rename the rewarded ad that is playing. With one name shared by
    // both kinds, its close would be recorded here and would run the wrong action.
    EXPECT_EQ(CountStatsContaining("NReward_Stage_"), 0u);
}

TEST_F(SdkFacadeTest, FailedDisplaysRunTheInterstitialActionButNotTheRewardedOne) {
    LocalAdNetworkConfig config = Instant();
    config.FailureMode = AdFailureMode::DisplayFails;
    Start(config);
    player.levelId = 4;
    facade->AddADAction("Complete", Action("fly"));
    facade->AddADAction("LevelSkip", Action("skip"));

    ASSERT_TRUE(facade->IsCanPlayInserAD(4, "CompleteInserEvent"));
    facade->OnPlayInserAD("Complete");
    world.RunFrames(3);
    // An interstitial's action continues the game flow, so it runs even though no ad was seen.
    EXPECT_EQ(ran, (std::vector<std::string>{"fly"})) << "the finish animation goes on";

    ASSERT_TRUE(facade->IsCanPlayRewardAD(4, "LevelSkip"));
    facade->OnPlayRewardAD("LevelSkip");
    world.RunFrames(3);
    // Unchanged: a rewarded ad that failed to display earns nothing, so "skip" must not run.
    EXPECT_EQ(ran, (std::vector<std::string>{"fly"}));
    EXPECT_EQ(StatsEvents(),
              (std::vector<std::string>{
                  "NInter_Complete_DisplayFailed=00004", "NInter_Total_DisplayFailed=00004",
                  "NReward_LevelSkip_DisplayFailed=00004", "NReward_Total_DisplayFailed=00004"}));
}

TEST_F(SdkFacadeTest, OutcomesRunActionsAndSendEventsByKind) {
    Start(Idle());
    // Above the limit of 1000, so the events below carry "01000".
    player.levelId = 1200;
    facade->AddADAction("Stage", Action("wave"));
    facade->AddADAction("LevelTips", Action("tip"));
    // One row per outcome and ad kind. Interstitial actions run on a close or a failed display;
    // rewarded ones run on a close that carries a reward. isReward is passed on for rewarded rows
    // alone, since the interstitial callback does not take it.
    struct Case {
        bool rewarded;
        AdPlayType type;
        bool isReward;
        bool runs;
        const char* event;  // the per-name event, or null for none
        const char* total;
    } cases[] = {
        {false, AdPlayType::Close, true, true, "NInter_Stage_Close=01000", "NInter_Total_Close=01000"},
        {false, AdPlayType::DisplayFailed, true, true, "NInter_Stage_DisplayFailed=01000",
         "NInter_Total_DisplayFailed=01000"},
        {false, AdPlayType::Display, true, false, "NInter_Stage_Play=01000", "NInter_Total_Play=01000"},
        {false, AdPlayType::RewardReceived, true, false, nullptr, nullptr},
        {true, AdPlayType::Close, true, true, "NReward_LevelTips_Close=01000", "NReward_Total_Close=01000"},
        {true, AdPlayType::Close, false, false, "NReward_LevelTips_Close=01000", "NReward_Total_Close=01000"},
        {true, AdPlayType::DisplayFailed, true, false, "NReward_LevelTips_DisplayFailed=01000",
         "NReward_Total_DisplayFailed=01000"},
        {true, AdPlayType::Display, true, false, "NReward_LevelTips_Play=01000", "NReward_Total_Play=01000"},
        {true, AdPlayType::RewardReceived, true, false, nullptr, nullptr},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // Requesting an ad records its name; nothing is loaded, so nothing is shown.
        if (c.rewarded) {
            facade->OnPlayRewardAD("LevelTips");
        } else {
            facade->OnPlayInserAD("Stage");
        }
        ran.clear();
        // Events pile up over the cases, so the checks look at what was added after this point.
        const size_t before = StatsEvents().size();
        if (c.rewarded) {
            facade->RewardADCallBack(c.type, c.isReward);
        } else {
            facade->InserADCallBack(c.type);
        }
        EXPECT_EQ(ran.size(), c.runs ? 1u : 0u);
        const auto after = StatsEvents();
        // A received reward records nothing by itself and runs nothing; the close that follows
        // decides.
        if (!c.event) {
            EXPECT_EQ(after.size(), before);
            continue;
        }
        // Stops the test on a mismatch, because the two lines below index into the new events.
        ASSERT_EQ(after.size(), before + 2);
        EXPECT_EQ(after[before], c.event);
        EXPECT_EQ(after[before + 1], c.total);
    }
    EXPECT_FALSE(facade->AdNetwork().IsShowingFullScreenAd());
}

TEST_F(SdkFacadeTest, ActionsRunInOrderAndTwiceWhenAddedTwice) {
    Start(Idle());
    facade->AddADAction("Complete", Action("fly"));
    facade->AddADAction("Complete", Action("sparkle"));
    facade->AddADAction("Complete", Action("fly"));
    facade->OnPlayInserAD("Complete");
    // The outcome is delivered by hand, under the name the request has just stored.
    facade->InserADCallBack(AdPlayType::Close);
    EXPECT_EQ(ran, (std::vector<std::string>{"fly", "sparkle", "fly"}));

    // Removing takes the last occurrence; removing the rest unregisters the name.
    facade->RemoveADAction("Complete", Action("fly"));
    ran.clear();
    // No new request is needed: the name from the last one still applies.
    facade->InserADCallBack(AdPlayType::Close);
    EXPECT_EQ(ran, (std::vector<std::string>{"fly", "sparkle"}));
    facade->RemoveADAction("Complete", Action("fly"));
    facade->RemoveADAction("Complete", Action("sparkle"));
    log->Clear();
    // After its last action is removed, the name is refused like one that was never registered.
    facade->OnPlayInserAD("Complete");
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "当前adName不合理"));
}

TEST_F(SdkFacadeTest, FaultyActionDoesNotStopTheOthersOrTheStatistics) {
    Start(Idle());
    // Registered first, so "load" can run only if the exception from this action is caught and the
    // loop goes on.
    facade->AddADAction("Retry",
                        SDKFacade::ADAction::Bind(this, "bad", [] { throw std::runtime_error("boom"); }));
    facade->AddADAction("Retry", Action("load"));
    facade->OnPlayInserAD("Retry");
    facade->InserADCallBack(AdPlayType::Close);
    EXPECT_EQ(ran, (std::vector<std::string>{"load"}));
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "boom"));
    EXPECT_EQ(CountStatsContaining("NInter_Retry_Close"), 1u);
}

// Two ways a removal can fail: the name has no actions, or the callback's type differs from the
// registered one, here CallBack<int> against CallBack. Both throw AdActionException to the caller,
// and the exact message is compared.
TEST_F(SdkFacadeTest, RemoveADActionErrorsReachTheCaller) {
    Start(Idle());
    facade->AddADAction("LevelSkip", Action("skip"));
    struct Case {
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {[&] { facade->RemoveADAction("Nope", Action("skip")); }, "移除委托监听错误，没有对应委托码Nope！"},
        {[&] { facade->RemoveADAction("LevelSkip", CallBack<int>::Bind(this, "skip", [](int) {})); },
         "移除监听错误，尝试为委托LevelSkip移除不同类型的委托。当前委托对应的委托是CallBack，尝试添加的委托是"
         "CallBack<int>"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            // Reached when the call did not throw. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "no error for: " << c.message;
        } catch (const AdActionException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // A failed removal leaves the registry as it was.
    facade->OnPlayRewardAD("LevelSkip");
    facade->RewardADCallBack(AdPlayType::Close, true);
    EXPECT_EQ(ran, (std::vector<std::string>{"skip"}));
}

TEST_F(SdkFacadeTest, UnregisteredOrBlankNamesShowNoInterstitialButStillTheRewardedAd) {
    Start();
    player.levelId = 5;
    facade->AddADAction("LevelTips", Action("tip"));
    // Plays and closes one rewarded ad first, so that a previous name, "LevelTips", exists for the
    // blank request at the end.
    facade->OnPlayRewardAD("LevelTips");
    world.RunFrames(3);
    ASSERT_TRUE(facade->AdNetwork().CloseFullScreenAd());
    world.RunFrames(3);
    // Clears what the first ad left behind, so the counts below belong to the bad names.
    presenter.calls.clear();
    log->Clear();

    for (const char* name : {"", "   ", "Unknown"}) {
        SCOPED_TRACE(name);
        facade->OnPlayInserAD(name);
        world.RunFrames(3);
        EXPECT_FALSE(facade->AdNetwork().IsShowingFullScreenAd());
    }
    // One error per refused name: empty, blanks, and one without actions.
    EXPECT_EQ(log->Count(engine::LogSeverity::Error, "当前adName不合理"), 3u);
    EXPECT_TRUE(presenter.calls.empty());

    // The blank name is logged as a fourth error, but a rewarded ad is shown all the same and the
    // stored name stays in place.
    facade->OnPlayRewardAD(" ");
    EXPECT_EQ(facade->GetCurrentAdName(), "LevelTips");
    world.RunFrames(3);
    EXPECT_TRUE(facade->AdNetwork().IsShowingFullScreenAd()) << "shown under the previous name";
    EXPECT_EQ(log->Count(engine::LogSeverity::Error, "当前adName不合理"), 4u);
}

TEST_F(SdkFacadeTest, StatisticsEventGoesToBothServices) {
    Start();
    // The facade puts an "N" before the name. Statistics keep the value as a parameter, while
    // analytics join name, key and value with colons into one string.
    facade->StatisticsEvent("Level_Error", "Value", "00003");
    const auto stats = EventsDb::Shared().ReadAll("stats");
    ASSERT_FALSE(stats.empty());
    EXPECT_EQ(stats.back().Kind, "custom");
    EXPECT_EQ(stats.back().Name, "NLevel_Error");
    EXPECT_EQ(nlohmann::json::parse(stats.back().Parameters), (nlohmann::json{{"Value", "00003"}}));
    const auto analytics = EventsDb::Shared().ReadAll("analytics");
    ASSERT_FALSE(analytics.empty());
    EXPECT_EQ(analytics.back().Kind, "design");
    EXPECT_EQ(analytics.back().Name, "NLevel_Error:Value:00003");

    facade->NewLevelStatEvent("00003");
    facade->NewLevelCompleteEvent("00003");
    facade->SendAttributionEvent("First_Start");
    const auto progression = EventsDb::Shared().ReadAll("analytics");
    // Guards the size() - 2 below, which would wrap around on a shorter list. The last two records
    // are the level's start and its completion, in the order they were sent.
    ASSERT_GE(progression.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(progression[progression.size() - 2].Parameters).value("status", ""),
              "start");
    EXPECT_EQ(nlohmann::json::parse(progression.back().Parameters).value("status", ""), "complete");
    EXPECT_EQ(EventsDb::Shared().ReadAll("attribution").back().Name, "First_Start");
}

TEST_F(SdkFacadeTest, WithoutPlayerDataOutcomesCountAsLevelOneAndSayItOnce) {
    // Without player data the level falls back to 1, so the events carry "00001".
    Start(Idle(), /*withPlayer=*/false);
    facade->AddADAction("Stage", Action("wave"));
    facade->OnPlayInserAD("Stage");
    facade->InserADCallBack(AdPlayType::Display);
    facade->InserADCallBack(AdPlayType::Close);
    // Two outcomes with two events each, by name and as a total. The warning appears once although
    // the level was needed for both.
    EXPECT_EQ(CountStatsContaining("=00001"), 4u);
    EXPECT_EQ(log->Count(engine::LogSeverity::Warning, "no player data"), 1u);
}

TEST_F(SdkFacadeTest, PauseAndQuitReachTheServices) {
    Start();
    // Counts the attribution records so far, including the connection made at start, so the last
    // check sees just what is added after it.
    const size_t connects = EventsDb::Shared().ReadAll("attribution").size();
    world.SendApplicationPause(true);
    world.SendApplicationPause(false);
    world.SendApplicationQuit();
    size_t pauses = 0;
    // The comparison adds 1 for a "pause" record and 0 for any other kind.
    for (const EventRecord& e : EventsDb::Shared().ReadAll("stats")) pauses += e.Kind == "pause";
    EXPECT_EQ(pauses, 2u) << "pausing and quitting, not resuming";
    EXPECT_GT(EventsDb::Shared().ReadAll("attribution").size(), connects) << "resuming connects again";
}
