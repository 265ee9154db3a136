/*
 * Runs interstitial, rewarded and banner ads over one ad network and reports their outcomes to the
 * host. Init starts the network, whose initialized callback installs the event handlers and begins
 * the first loads; from then on those handlers drive the service. A full-screen ad that closes or
 * fails to display triggers the next load, and a failed load is retried through the timer with a
 * growing delay. Closing either kind of full-screen ad also shuts the interstitial gate until the
 * host's cool-down has passed.
 */
#include "ads/ad_mediation_svc.h"

#include <algorithm>
#include <cmath>

#include "core/timer_sys.h"
#include "engine/core/log.h"

namespace cubefill {

namespace {
constexpr uint32_t kWhite = 0xffffffffu;
// Caps the retry delay at 2^6 = 64 seconds.
constexpr int kMaxRetryExponent = 6;
}  // namespace

AdMediationSvc::AdMediationSvc(SdkHost& host, LocalAdNetwork& network, bool isCanPlayInserAds)
    : host_(host), network_(network), isCanPlayInserAds(isCanPlayInserAds) {}

// Timer tasks already queued are not removed here. They hold a weak pointer to the flag, find it
// false or expired, and do nothing.
AdMediationSvc::~AdMediationSvc() {
    *alive_ = false;
    // The network may outlive this service; its callbacks must not reach a dead object.
    for (AdType type : {AdType::Interstitial, AdType::RewardedVideo, AdType::Banner})
        network_.Events(type) = {};
    // Start-up may still be pending, and its callback captures this as well.
    network_.SetInitializedCallback(nullptr);
}

// Doubles with each failure in a row: attempts 1, 2 and 3 wait 2, 4 and 8 seconds, and from
// attempt 6 on the wait stays at 64.
double AdMediationSvc::RetryDelaySeconds(int attempt) {
    return std::pow(2.0, std::min(attempt, kMaxRetryExponent));
}

void AdMediationSvc::Init() {
    // Set before InitializeSdk so that it is in place even if the network finishes during that
    // call.
    network_.SetInitializedCallback([this] { OnSdkInitialized(); });
    network_.SetSdkKey(host_.AdSdkKey());
    network_.InitializeSdk();
    if (host_.IsShowMediationDebugger()) network_.ShowMediationDebugger();
}

void AdMediationSvc::OnSdkInitialized() {
    engine::Log::Info("Ad SDK initialized");
    host_.InitAttribution();
    InitializeInterstitialAds();
    InitializeRewardedAds();
    InitializeBannerAds();
}

// Shutting an open gate also schedules its reopening. Shutting one that is already shut adds no
// second task and does not extend the running cool-down.
void AdMediationSvc::SetISCanPlayInserAds(bool value) {
    if (isCanPlayInserAds && !value) {
        TimerSys* timer = TimerSys::Instance();
        if (timer) {
            std::weak_ptr<bool> alive = alive_;
            timer->AddTimeTask(
                [this, alive](int) {
                    // The task can fire after the service is gone, so the member is touched only
                    // once the flag is known to be true.
                    if (auto a = alive.lock(); a && *a) isCanPlayInserAds = true;
                },
                host_.Inser_cd_time(), TimerUnit::Second, 1);
        } else {
            // Without a timer the gate would stay shut for the rest of the run.
            engine::Log::Error("no timer service: the interstitial cool-down is skipped");
            return;
        }
    }
    isCanPlayInserAds = value;
}

// The member pointer lets both full-screen formats share this path. Each call queues a single run;
// if that load fails too, its failure handler comes back here with a higher attempt.
void AdMediationSvc::ScheduleRetry(void (AdMediationSvc::*load)(), int attempt) {
    TimerSys* timer = TimerSys::Instance();
    if (!timer) {
        engine::Log::Error("no timer service: a failed ad load is not retried");
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    timer->AddTimeTask(
        [this, alive, load](int) {
            if (auto a = alive.lock(); a && *a) (this->*load)();
        },
        RetryDelaySeconds(attempt), TimerUnit::Second, 1);
}

// Interstitials

void AdMediationSvc::InitializeInterstitialAds() {
    AdFormatEvents& events = network_.Events(AdType::Interstitial);
    events.OnAdLoadedEvent = [this](const std::string&, const AdInfo&) {
        engine::Log::Info("Interstitial loaded");
        // Ends the failure streak, so the next failure waits 2 seconds again.
        interstitialRetryAttempt = 0;
    };
    events.OnAdLoadFailedEvent = [this](const std::string&, const AdErrorInfo& error) {
        // Counted before scheduling, so the first failure waits 2 seconds and not 1.
        ++interstitialRetryAttempt;
        engine::Log::Info(std::string("Interstitial failed to load with error code: ") +
                          AdErrorCodeName(error.Code));
        ScheduleRetry(&AdMediationSvc::LoadInterstitial, interstitialRetryAttempt);
    };
    events.OnAdDisplayFailedEvent = [this](const std::string&, const AdErrorInfo& error, const AdInfo& info) {
        engine::Log::Info(std::string("Interstitial failed to display with error code: ") +
                          AdErrorCodeName(error.Code) + " NetworkName:" + info.NetworkName);
        host_.SendAdEvent(AdPlayType::DisplayFailed, AdType::Interstitial, info.NetworkName,
                          info.AdUnitIdentifier);
        host_.InserADCallBack(AdPlayType::DisplayFailed);
        // The failed ad is replaced at once, and the gate is left as it was: no cool-down starts
        // for an ad that did not display.
        LoadInterstitial();
    };
    events.OnAdHiddenEvent = [this](const std::string&, const AdInfo&) {
        engine::Log::Info("Interstitial dismissed");
        LoadInterstitial();
        // Comes before the host callback, so with a timer running, a host that asks for another
        // interstitial from inside that callback is turned down.
        SetISCanPlayInserAds(false);
        host_.InserADCallBack(AdPlayType::Close);
    };
    // The host hears of a display through this event, so Display is reported when revenue is paid
    // and not when the ad appears.
    events.OnAdRevenuePaidEvent = [this](const std::string&, const AdInfo& info) {
        engine::Log::Info("Interstitial revenue paid");
        host_.SendAdEvent(AdPlayType::Display, AdType::Interstitial, info.NetworkName, info.AdUnitIdentifier);
        host_.InserADCallBack(AdPlayType::Display);
    };
    // Last, so the handlers are in place before the load can report anything.
    LoadInterstitial();
}

void AdMediationSvc::LoadInterstitial() {
    network_.LoadInterstitial(host_.InterstitialAdUnitId());
}

void AdMediationSvc::ShowInterstitial() {
    const std::string unit = host_.InterstitialAdUnitId();
    // Does nothing when no ad is ready, and does not look at the gate; SureIsCanPlayInserAD checks
    // both.
    if (network_.IsInterstitialReady(unit)) network_.ShowInterstitial(unit);
}

bool AdMediationSvc::SureIsCanPlayInserAD(int levelid, const std::string& name) {
    // A shut gate returns before the statistics, so only a missing ad counts as a fill failure.
    // With the name "Win", that records Inter_Win_FillFail and Inter_Total_FillFail.
    if (!isCanPlayInserAds) return false;
    if (network_.IsInterstitialReady(host_.InterstitialAdUnitId())) return true;
    const std::string n = LevelIDConvertToNum(levelid);
    host_.StatisticsEvent("Inter_" + name + "_FillFail", "Value", n);
    host_.StatisticsEvent("Inter_Total_FillFail", "Value", n);
    return false;
}

// Rewarded ads

void AdMediationSvc::InitializeRewardedAds() {
    AdFormatEvents& events = network_.Events(AdType::RewardedVideo);
    events.OnAdLoadedEvent = [this](const std::string&, const AdInfo&) {
        engine::Log::Info("Rewarded ad loaded");
        rewardedRetryAttempt = 0;
    };
    events.OnAdLoadFailedEvent = [this](const std::string&, const AdErrorInfo& error) {
        ++rewardedRetryAttempt;
        engine::Log::Info(std::string("Rewarded ad failed to load with error code: ") +
                          AdErrorCodeName(error.Code));
        engine::Log::Info("Rewarded ad failed to load with error AdLoadFailureInfo: " +
                          error.AdLoadFailureInfo);
        engine::Log::Info("Rewarded ad failed to load with error Message: " + error.Message);
        ScheduleRetry(&AdMediationSvc::LoadRewardedAd, rewardedRetryAttempt);
    };
    events.OnAdDisplayFailedEvent = [this](const std::string&, const AdErrorInfo& error, const AdInfo& info) {
        engine::Log::Info(std::string("Rewarded ad failed to display with error code: ") +
                          AdErrorCodeName(error.Code));
        host_.SendAdEvent(AdPlayType::DisplayFailed, AdType::RewardedVideo, info.NetworkName,
                          info.AdUnitIdentifier);
        host_.RewardADCallBack(AdPlayType::DisplayFailed, true);
        LoadRewardedAd();
    };
    events.OnAdDisplayedEvent = [](const std::string&, const AdInfo&) {
        engine::Log::Info("Rewarded ad displayed");
    };
    events.OnAdClickedEvent = [](const std::string&, const AdInfo&) {
        engine::Log::Info("Rewarded ad clicked");
    };
    events.OnAdReceivedRewardEvent = [this](const std::string&, const AdInfo& info) {
        engine::Log::Info("Rewarded ad received reward");
        // Only remembered here; the host's reward callback gets it when the ad closes.
        isReceivedReward = true;
        host_.SendAdEvent(AdPlayType::RewardReceived, AdType::RewardedVideo, info.NetworkName,
                          info.AdUnitIdentifier);
    };
    events.OnAdHiddenEvent = [this](const std::string&, const AdInfo&) {
        engine::Log::Info("Rewarded ad dismissed");
        host_.RewardADCallBack(AdPlayType::Close, isReceivedReward);
        // Cleared after the host has been told, so a reward cannot carry over to the next ad. An
        // ad closed with no reward event reports false.
        isReceivedReward = false;
        // A rewarded ad starts the interstitial cool-down too.
        SetISCanPlayInserAds(false);
        LoadRewardedAd();
    };
    events.OnAdRevenuePaidEvent = [this](const std::string&, const AdInfo& info) {
        engine::Log::Info("Rewarded ad revenue paid");
        host_.RewardADCallBack(AdPlayType::Display, true);
        host_.SendAdEvent(AdPlayType::Display, AdType::RewardedVideo, info.NetworkName,
                          info.AdUnitIdentifier);
    };
    LoadRewardedAd();
}

void AdMediationSvc::LoadRewardedAd() {
    network_.LoadRewardedAd(host_.RewardedAdUnitId());
}

void AdMediationSvc::ShowRewardedAd() {
    const std::string unit = host_.RewardedAdUnitId();
    if (network_.IsRewardedAdReady(unit)) network_.ShowRewardedAd(unit);
}

bool AdMediationSvc::SureIsCanPlayRewardAD(int levelid, const std::string& name) {
    // Unlike the interstitial check, this ignores the gate, so a rewarded ad can play during the
    // cool-down.
    if (network_.IsRewardedAdReady(host_.RewardedAdUnitId())) return true;
    const std::string n = LevelIDConvertToNum(levelid);
    host_.StatisticsEvent("Reward_" + name + "_FillFail", "Value", n);
    host_.StatisticsEvent("Reward_Total_FillFail", "Value", n);
    return false;
}

// Banner

void AdMediationSvc::InitializeBannerAds() {
    AdFormatEvents& events = network_.Events(AdType::Banner);
    events.OnAdLoadedEvent = [](const std::string&, const AdInfo&) { engine::Log::Info("Banner ad loaded"); };
    // Only logged: this service schedules no retry for banners.
    events.OnAdLoadFailedEvent = [](const std::string&, const AdErrorInfo& error) {
        engine::Log::Info(std::string("Banner ad failed to load with error code: ") +
                          AdErrorCodeName(error.Code));
    };
    events.OnAdClickedEvent = [](const std::string&, const AdInfo&) {
        engine::Log::Info("Banner ad clicked");
    };
    events.OnAdRevenuePaidEvent = [](const std::string&, const AdInfo&) {
        engine::Log::Info("Banner ad revenue paid");
    };
    const std::string unit = host_.BannerAdUnitId();
    // The banner is created before its colour is set, as both calls address it by the same unit
    // id. Showing and hiding are left to ToggleBannerVisibility.
    network_.CreateBanner(unit, BannerPosition::BottomCenter);
    network_.SetBannerBackgroundColor(unit, kWhite);
}

void AdMediationSvc::ToggleBannerVisibility(bool isShow) {
    const std::string unit = host_.BannerAdUnitId();
    if (isShow) {
        network_.ShowBanner(unit);
    } else {
        network_.HideBanner(unit);
    }
}

}  // namespace cubefill
