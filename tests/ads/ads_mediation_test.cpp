/*
 * Drives AdMediationSvc against a LocalAdNetwork on simulated time and checks what comes out:
 * calls to the host, drawing orders to the presenter, log lines and load request times. A test
 * sets the network's config, calls Init and then runs frames, because load, display and close
 * callbacks reach the service while frames run. The host and the presenter record what they
 * receive as strings, so whole sequences are compared, order included. Retry delays and the
 * interstitial cool-down are checked by running the clock up to and past their due times. One test
 * uses the network by itself, to check that its fill draws repeat.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ad_mediation_svc.h"
#include "ads/ads_test_support.h"
#include "ads/local_ad_network.h"
#include "core/timer_sys.h"
#include "engine/core/log.h"

using namespace cubefill;

using adstest::RunSeconds;

namespace {

// Length of one frame in seconds. The retry test uses it both as the expected lag and as the
// tolerance.
constexpr double kFrame = 1.0 / 60.0;

// With no load latency, a load is answered within the three frames StartWith runs. The other
// fields keep their defaults, and tests override them on the returned copy.
LocalAdNetworkConfig Instant() {
    LocalAdNetworkConfig config;
    config.LoadLatencySeconds = 0;
    return config;
}

// The service is built from host and network, so it is declared after them: members are destroyed
// in reverse order, and the service goes first.
struct AdServiceTest : ::testing::Test {
    engine::World world;
    engine::ScopedLogCapture log;
    adstest::RecordingHost host;
    adstest::RecordingPresenter presenter;
    LocalAdNetwork network{Instant()};
    std::unique_ptr<AdMediationSvc> svc;

    void SetUp() override {
        world.GetClock().UseSimulatedTime();
        TimerSys::CreateIn(world);  // the ad network's delays run on the timer service
        // Init is left to the tests, because some of them set the presenter, toggle the banner or
        // ask the gates around it.
        svc = std::make_unique<AdMediationSvc>(host, network);
    }
    // The config and the presenter are in place before Init, since the first loads follow from it.
    // Three frames are enough for the SDK to initialise and for instant loads to be answered.
    // Without a presenter, ads close themselves.
    void StartWith(LocalAdNetworkConfig config, bool withPresenter = true) {
        network.SetConfig(config);
        if (withPresenter) network.SetPresenter(&presenter);
        svc->Init();
        world.RunFrames(3);
    }
    // Runs until the format has `count` load requests; false if that takes longer than `limit` seconds.
    bool RunUntilLoads(AdType type, size_t count, double limit) {
        // Polls once per 30 frames, half a simulated second, so a limit of 10 means 600 frames in
        // 20 steps. It may overshoot: more than `count` requests can exist on return.
        for (int frames = 0; frames < limit * 60; frames += 30) {
            if (network.LoadRequestTimes(type).size() >= count) return true;
            world.RunFrames(30);
        }
        // Covers the last 30 frames, which the loop ran but did not check.
        return network.LoadRequestTimes(type).size() >= count;
    }
    // Empties the list while returning it, so an assertion sees just the calls made since the
    // previous TakeCalls.
    std::vector<std::string> TakeCalls() { return std::exchange(host.calls, {}); }
};

}  // namespace

// The id is limited to 0..1000 before it is padded, so 5000 reads the same as 1000 and -3 the same
// as 0. Statistics therefore cannot tell levels above 1000 apart.
TEST(LevelNumberTextTest, ClampsAndPadsToFiveDigits) {
    struct Case {
        int id;
        const char* text;
    } cases[] = {{1, "00001"},    {7, "00007"},    {12, "00012"}, {999, "00999"},
                 {1000, "01000"}, {5000, "01000"}, {0, "00000"},  {-3, "00000"}};
    for (const auto& c : cases) EXPECT_EQ(LevelIDConvertToNum(c.id), c.text) << c.id;
}

TEST_F(AdServiceTest, InitStartsTheSdkThenAttributionAndTheThreeFormats) {
    host.debugger = true;
    network.SetPresenter(&presenter);
    // Init returns before the SDK is up. The debugger request reaches the presenter at once, while
    // attribution and the loads wait for frames to run.
    svc->Init();
    EXPECT_EQ(network.SdkKey(), "sdk-key");
    EXPECT_EQ(presenter.calls, (std::vector<std::string>{"debugger"}));
    EXPECT_EQ(host.attributionInits, 0) << "attribution waits for the SDK's initialisation";
    EXPECT_TRUE(network.LoadRequestTimes(AdType::Interstitial).empty());

    world.RunFrames(3);
    EXPECT_TRUE(network.IsInitialized());
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Info, "Ad SDK initialized"));
    EXPECT_EQ(host.attributionInits, 1);
    EXPECT_TRUE(network.IsInterstitialReady("inter-unit"));
    EXPECT_TRUE(network.IsRewardedAdReady("reward-unit"));
    EXPECT_TRUE(network.IsBannerLoaded());
    EXPECT_EQ(network.GetBannerPosition(), BannerPosition::BottomCenter);
    EXPECT_EQ(network.BannerBackgroundColor(), 0xffffffffu);
    EXPECT_TRUE(log->Contains("Interstitial loaded"));
    EXPECT_TRUE(log->Contains("Rewarded ad loaded"));
    EXPECT_TRUE(log->Contains("Banner ad loaded"));
}

TEST_F(AdServiceTest, BeforeTheSdkIsInitialisedEveryGateSaysNoWithFillFailures) {
    // No frame runs after Init, so the SDK is still uninitialised when the gates are asked. A
    // refusal for lack of an ad sends two statistics: first the one for the placement, then the
    // total.
    svc->Init();
    EXPECT_FALSE(svc->SureIsCanPlayInserAD(3, "RetryBtn"));
    EXPECT_FALSE(svc->SureIsCanPlayRewardAD(12, "LevelTips"));
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{
                  "Stat:Inter_RetryBtn_FillFail:Value:00003", "Stat:Inter_Total_FillFail:Value:00003",
                  "Stat:Reward_LevelTips_FillFail:Value:00012", "Stat:Reward_Total_FillFail:Value:00012"}));
}

TEST_F(AdServiceTest, FailedLoadsRetryAfterGrowingDelaysAndASuccessResetsThem) {
    LocalAdNetworkConfig failing = Instant();
    failing.FailureMode = AdFailureMode::LoadFails;
    StartWith(failing, false);

    // The delay doubles from 2 seconds and stops growing at 64: the seventh would be 128 but stays
    // 64. Together they make 190 seconds, which fits the 260 second limit below.
    const double expected[] = {2, 4, 8, 16, 32, 64, 64};
    ASSERT_TRUE(RunUntilLoads(AdType::Interstitial, 8, 260));
    const std::vector<double> times = network.LoadRequestTimes(AdType::Interstitial);
    for (size_t i = 0; i < 7; ++i) {
        // A failure arrives one frame after its load; the retry is due `delay` later, seen within a frame.
        EXPECT_NEAR((times[i + 1] - times[i]) / 1000.0, expected[i] + kFrame, kFrame + 1e-6)
            << "retry " << i + 1;
    }
    // Lets the eighth failure arrive, in case the eighth load was requested at the very end of the
    // polling.
    world.RunFrames(2);
    EXPECT_EQ(svc->InterstitialRetryAttempt(), 8) << "eight loads, eight failures";
    EXPECT_EQ(
        log->Count(engine::LogSeverity::Info, "Interstitial failed to load with error code: NetworkError"),
        8u);
    // Lower bounds, because RunUntilLoads waited for interstitial requests and rewarded loads keep
    // their own schedule.
    EXPECT_GE(svc->RewardedRetryAttempt(), 6) << "rewarded ads count their own failures";
    EXPECT_GE(
        log->Count(engine::LogSeverity::Info, "Rewarded ad failed to load with error AdLoadFailureInfo: "),
        6u);
    EXPECT_GE(log->Count(engine::LogSeverity::Info, "Rewarded ad failed to load with error Message: "), 6u);

    network.SetConfig(Instant());
    // Longer than the 64 second maximum, so the pending retry falls due and is answered under the
    // new config.
    RunSeconds(world, 65);
    EXPECT_EQ(svc->InterstitialRetryAttempt(), 0);
    ASSERT_TRUE(network.IsInterstitialReady("inter-unit"));

    // The next failure after a success waits 2 seconds again.
    network.SetConfig(failing);
    // Failing loads were switched back on after this ad was ready, so the show works and the
    // reload after its close is what fails.
    svc->ShowInterstitial();
    const size_t before = network.LoadRequestTimes(AdType::Interstitial).size();
    ASSERT_TRUE(RunUntilLoads(AdType::Interstitial, before + 2, 10))
        << "the ad closes itself, reloads and retries";
    // Index `before` is the reload that follows the close, and `before + 1` is its first retry.
    const std::vector<double>& after = network.LoadRequestTimes(AdType::Interstitial);
    EXPECT_NEAR((after[before + 1] - after[before]) / 1000.0, 2 + kFrame, kFrame + 1e-6);
}

TEST_F(AdServiceTest, ShownInterstitialReportsRevenueAsDisplayAndCloseStartsTheCoolDown) {
    StartWith(Instant());
    ASSERT_TRUE(svc->SureIsCanPlayInserAD(5, "Stage"));
    // The presenter is told during the call itself. The host's calls are read a frame later. In
    // them, 0 is a display, 1 a failed display and 3 a close.
    svc->ShowInterstitial();
    EXPECT_EQ(presenter.calls, (std::vector<std::string>{"present:0:inter-unit"}));
    world.RunFrames(1);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"AdEvent:0:0:LocalAdNetwork:inter-unit", "Inser:0"}));
    EXPECT_TRUE(log->Contains("Interstitial revenue paid"));

    ASSERT_TRUE(network.CloseFullScreenAd());
    // Time for the close to be reported and for the instant reload to finish.
    world.RunFrames(2);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Inser:3"}));
    EXPECT_TRUE(log->Contains("Interstitial dismissed"));
    EXPECT_TRUE(network.IsInterstitialReady("inter-unit")) << "the next interstitial is loaded at once";
    // An ad is ready here, so the refusal comes from the cool-down, not from a missing fill.
    EXPECT_FALSE(svc->SureIsCanPlayInserAD(5, "Stage"));
    EXPECT_TRUE(TakeCalls().empty()) << "no fill-failure statistics during the cool-down";

    // A rewarded ad closing half-way through does not extend the running cool-down.
    RunSeconds(world, 5);
    svc->ShowRewardedAd();
    world.RunFrames(1);
    network.CloseFullScreenAd();
    world.RunFrames(1);
    EXPECT_FALSE(svc->GetISCanPlayInserAds());
    // About 9.5 seconds after the interstitial closed the gate is still shut, and 0.6 seconds
    // later it is open. Had the rewarded ad restarted the cool-down at 5 seconds, it would stay
    // shut until about 15.
    RunSeconds(world, 4.5);
    EXPECT_FALSE(svc->SureIsCanPlayInserAD(5, "Stage"));
    RunSeconds(world, 0.6);
    EXPECT_TRUE(svc->SureIsCanPlayInserAD(5, "Stage"));

    // The next cool-down runs its full length: nothing left over from the one above reopens it early.
    svc->ShowInterstitial();
    network.CloseFullScreenAd();
    world.RunFrames(2);
    // A timer left over from the rewarded ad would run out roughly 5 seconds into this cool-down,
    // so a check at 6 seconds would catch it reopening the gate.
    RunSeconds(world, 6);
    EXPECT_FALSE(svc->SureIsCanPlayInserAD(5, "Stage"));
    RunSeconds(world, 4.5);
    EXPECT_TRUE(svc->SureIsCanPlayInserAD(5, "Stage"));
}

TEST_F(AdServiceTest, RewardedAdGrantsTheRewardOnlyWhenWatchedToTheEnd) {
    struct Case {
        const char* what;
        double watchSeconds;
        bool rewarded;
    } cases[] = {{"closed during the countdown", 2.0, false}, {"watched to the end", 5.5, true}};
    LocalAdNetworkConfig config = Instant();
    config.RewardedCountdownSeconds = 5;
    StartWith(config);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        presenter.calls.clear();
        TakeCalls();
        ASSERT_TRUE(svc->SureIsCanPlayRewardAD(3, "LevelTips"));
        svc->ShowRewardedAd();
        RunSeconds(world, c.watchSeconds);
        EXPECT_EQ(network.IsRewardEarned(), c.rewarded);
        network.CloseFullScreenAd();
        world.RunFrames(2);

        // For a rewarded display the outcome comes before the ad event, the reverse of the
        // interstitial order. The flag on the display is true in both cases; it is the flag on the
        // close, outcome 3, that tells whether the reward was earned.
        std::vector<std::string> expected = {"Reward:0:true", "AdEvent:0:1:LocalAdNetwork:reward-unit"};
        if (c.rewarded) expected.push_back("AdEvent:2:1:LocalAdNetwork:reward-unit");
        expected.push_back(c.rewarded ? "Reward:3:true" : "Reward:3:false");
        EXPECT_EQ(TakeCalls(), expected);
        std::vector<std::string> drawn = {"present:1:reward-unit"};
        if (c.rewarded) drawn.push_back("countdown-finished");
        drawn.push_back("dismiss");
        EXPECT_EQ(presenter.calls, drawn);
        EXPECT_FALSE(svc->IsReceivedReward()) << "the flag is cleared for the next ad";
        EXPECT_FALSE(svc->GetISCanPlayInserAds());
        EXPECT_TRUE(network.IsRewardedAdReady("reward-unit")) << "the next rewarded ad is loaded";
        // Closing a rewarded ad starts the cool-down too, so it is waited out before the next
        // case.
        RunSeconds(world, host.cooldown + 1);
    }
}

TEST_F(AdServiceTest, DisplayFailuresAreReportedAndFollowedByANewLoad) {
    struct Case {
        AdType type;
        std::vector<std::string> calls;
        const char* logLine;
    } cases[] = {
        {AdType::Interstitial,
         {"AdEvent:1:0:LocalAdNetwork:inter-unit", "Inser:1"},
         "Interstitial failed to display with error code: DisplayFailed NetworkName:LocalAdNetwork"},
        {AdType::RewardedVideo,
         {"AdEvent:1:1:LocalAdNetwork:reward-unit", "Reward:1:true"},
         "Rewarded ad failed to display with error code: DisplayFailed"},
    };
    LocalAdNetworkConfig config = Instant();
    config.FailureMode = AdFailureMode::DisplayFails;
    StartWith(config);
    for (const auto& c : cases) {
        TakeCalls();
        // Taken just before the show, so the check below counts the reload this failure causes.
        // That reload comes within two frames, without the growing delay used after failed loads.
        const size_t loads = network.LoadRequestTimes(c.type).size();
        if (c.type == AdType::Interstitial) {
            svc->ShowInterstitial();
        } else {
            svc->ShowRewardedAd();
        }
        world.RunFrames(2);
        EXPECT_EQ(TakeCalls(), c.calls);
        EXPECT_TRUE(log->Contains(engine::LogSeverity::Info, c.logLine)) << c.logLine;
        EXPECT_EQ(network.LoadRequestTimes(c.type).size(), loads + 1);
        EXPECT_TRUE(svc->GetISCanPlayInserAds()) << "a failed show starts no cool-down";
    }
    // A banner may have been drawn, but a full-screen ad that failed to display must not have
    // reached the presenter.
    EXPECT_TRUE(presenter.calls.empty() || presenter.calls == std::vector<std::string>{"banner:on"});
}

TEST_F(AdServiceTest, WithoutAFillNothingIsShownAndTheGatesReportFillFailures) {
    LocalAdNetworkConfig config = Instant();
    config.FillRate = 0;
    StartWith(config);
    EXPECT_TRUE(log->Contains("Interstitial failed to load with error code: NoFill"));
    EXPECT_TRUE(log->Contains("Banner ad failed to load with error code: NoFill"));
    TakeCalls();
    // Showing without asking the gate first is silent when nothing is loaded: no outcome reaches
    // the host, so code that waits for one must check the gate.
    svc->ShowInterstitial();
    svc->ShowRewardedAd();
    world.RunFrames(2);
    EXPECT_TRUE(presenter.calls.empty());
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_FALSE(svc->SureIsCanPlayInserAD(12, "Stage"));
    EXPECT_FALSE(svc->SureIsCanPlayRewardAD(12, "LevelSkip"));
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{
                  "Stat:Inter_Stage_FillFail:Value:00012", "Stat:Inter_Total_FillFail:Value:00012",
                  "Stat:Reward_LevelSkip_FillFail:Value:00012", "Stat:Reward_Total_FillFail:Value:00012"}));
}

TEST_F(AdServiceTest, OfflineLoadsFailWithNoNetwork) {
    // Set before StartWith, because the first loads run inside it.
    adstest::ScopedReachability offline(engine::InternetReachability::NotReachable);
    StartWith(Instant());
    EXPECT_TRUE(log->Contains("Interstitial failed to load with error code: NoNetwork"));
    EXPECT_TRUE(log->Contains("Rewarded ad failed to load with error code: NoNetwork"));
    EXPECT_FALSE(network.IsInterstitialReady("inter-unit"));
}

TEST_F(AdServiceTest, BannerShownBeforeItLoadsAppearsAndPaysOnce) {
    network.SetPresenter(&presenter);
    // The wish to show the banner is kept from before Init and applied once the banner has loaded.
    svc->ToggleBannerVisibility(true);
    svc->Init();
    world.RunFrames(3);
    EXPECT_EQ(presenter.calls, (std::vector<std::string>{"banner:on"}));
    EXPECT_EQ(log->Count(engine::LogSeverity::Info, "Banner ad revenue paid"), 1u);
    network.ClickBanner();
    world.RunFrames(1);
    EXPECT_TRUE(log->Contains("Banner ad clicked"));

    svc->ToggleBannerVisibility(false);
    EXPECT_FALSE(network.IsBannerVisible());
    svc->ToggleBannerVisibility(true);
    // Two frames in which a second payment could turn up; hiding and showing the same banner must
    // not pay again.
    world.RunFrames(2);
    EXPECT_EQ(presenter.calls, (std::vector<std::string>{"banner:on", "banner:off", "banner:on"}));
    EXPECT_EQ(log->Count(engine::LogSeverity::Info, "Banner ad revenue paid"), 1u);
    EXPECT_TRUE(host.calls.empty()) << "banner events reach neither the outcomes nor analytics";
}

TEST_F(AdServiceTest, CallbacksPendingWhenTheServiceGoesAreDropped) {
    StartWith(Instant());
    svc->ShowInterstitial();
    network.CloseFullScreenAd();
    // No frame runs between the show, the close and this reset, so their callbacks are still
    // pending when the service is destroyed. The network lives on and the later frames must not
    // call into the dead service.
    svc.reset();
    world.RunFrames(3);
    EXPECT_TRUE(host.calls.empty());
}

TEST(LocalAdNetworkTest, FillDrawsRepeatWithTheSameSeed) {
    engine::World world;
    world.GetClock().UseSimulatedTime();
    TimerSys::CreateIn(world);
    auto runLoads = [&](uint32_t seed) {
        LocalAdNetworkConfig config = Instant();
        config.FillRate = 0.5;
        config.Seed = seed;
        // A new network per run restarts the draws from the seed; no service is involved, so the
        // events are wired by hand.
        LocalAdNetwork network(config);
        std::string outcomes;
        AdFormatEvents& events = network.Events(AdType::Interstitial);
        events.OnAdLoadFailedEvent = [&](const std::string&, const AdErrorInfo&) { outcomes += 'F'; };
        events.OnAdLoadedEvent = [&](const std::string&, const AdInfo&) { outcomes += 'L'; };
        network.InitializeSdk();
        world.RunFrames(1);
        for (int i = 0; i < 24; ++i) {
            network.LoadInterstitial("u");
            world.RunFrames(1);
            // A filled ad is used up before the next load. Each round then adds one letter, so 24
            // rounds give 24 letters.
            if (network.IsInterstitialReady("u")) network.ShowInterstitial("u");
            network.CloseFullScreenAd();
        }
        return outcomes;
    };
    const std::string first = runLoads(7);
    EXPECT_EQ(first.size(), 24u);
    EXPECT_EQ(runLoads(7), first);
    EXPECT_NE(first.find('L'), std::string::npos);
    EXPECT_NE(first.find('F'), std::string::npos);
}

TEST_F(AdServiceTest, WithoutAPresenterAdsPlayToTheirEndAndCloseThemselves) {
    LocalAdNetworkConfig config = Instant();
    config.RewardedCountdownSeconds = 4;
    config.InterstitialSeconds = 2;
    StartWith(config, false);
    TakeCalls();
    svc->ShowRewardedAd();
    // Half a second past the countdown, so the ad can finish and close without a CloseFullScreenAd
    // call. The interstitial below gets the same margin over its 2 seconds.
    RunSeconds(world, 4.5);
    EXPECT_FALSE(network.IsShowingFullScreenAd());
    const std::vector<std::string> calls = TakeCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "Reward:3:true") << "a headless run earns the reward it waited for";

    RunSeconds(world, host.cooldown + 1);
    svc->ShowInterstitial();
    RunSeconds(world, 2.5);
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"AdEvent:0:0:LocalAdNetwork:inter-unit", "Inser:0", "Inser:3"}));
}

TEST_F(AdServiceTest, ASecondFullScreenAdCannotShowOverTheFirst) {
    StartWith(Instant());
    svc->ShowInterstitial();
    // Asked for before any frame has run: the interstitial counts as showing from the call on, and
    // the refusal is logged in the next frame.
    svc->ShowRewardedAd();
    world.RunFrames(1);
    EXPECT_TRUE(log->Contains("Rewarded ad failed to display with error code: FullscreenAdAlreadyShowing"));
    EXPECT_TRUE(network.IsRewardedAdReady("reward-unit")) << "the refused ad stays loaded";
    ASSERT_TRUE(network.ShowingAd().has_value());
    EXPECT_EQ(network.ShowingAd()->Type, AdType::Interstitial);
}
