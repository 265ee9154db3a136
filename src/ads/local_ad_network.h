#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ads/ad_presenter.h"
#include "ads/ad_types.h"

namespace cubefill {

enum class AdErrorCode {
    NoFill,
    NetworkError,
    NoNetwork,
    SdkNotInitialized,
    AdNotReady,
    FullscreenAdAlreadyShowing,
    DisplayFailed
};
const char* AdErrorCodeName(AdErrorCode code);

struct AdInfo {
    std::string AdUnitIdentifier;
    std::string NetworkName;
    double Revenue = 0;
};

struct AdErrorInfo {
    AdErrorCode Code = AdErrorCode::NoFill;
    std::string Message;
    std::string AdLoadFailureInfo;
};

// How the local network misbehaves on purpose, for tests and for trying the game's failure paths.
enum class AdFailureMode {
    None,
    LoadFails,     // every load fails with a network error
    DisplayFails,  // loads succeed, every show fails
};

struct LocalAdNetworkConfig {
    double FillRate = 1.0;  // chance that a load (not failed by the failure mode) gets an ad
    double InitLatencySeconds = 0;
    double LoadLatencySeconds = 0.5;
    AdFailureMode FailureMode = AdFailureMode::None;
    double RewardedCountdownSeconds = 5;
    // Without a presenter an interstitial closes by itself after this long.
    double InterstitialSeconds = 3;
    // A banner that failed to load tries again after this long (0: never).
    double BannerRetrySeconds = 30;
    uint32_t Seed = 1;
    std::string NetworkName = "LocalAdNetwork";
    double RevenuePerAd = 0.001;
    // A player who chose no ads: interstitial and banner loads find nothing to show (no fill), so the
    // game's gates say no and the flow goes on at once. Rewarded ads stay, so hints and skips work.
    bool InterstitialsOn = true;
    bool BannerOn = true;
};

enum class BannerPosition { BottomCenter, TopCenter };

using AdUnitCallback = std::function<void(const std::string& adUnitId, const AdInfo& adInfo)>;
using AdLoadFailedCallback = std::function<void(const std::string& adUnitId, const AdErrorInfo& errorInfo)>;
using AdDisplayFailedCallback =
    std::function<void(const std::string& adUnitId, const AdErrorInfo& errorInfo, const AdInfo& adInfo)>;

// Callbacks of one ad format; empty ones are skipped.
struct AdFormatEvents {
    AdUnitCallback OnAdLoadedEvent;
    AdLoadFailedCallback OnAdLoadFailedEvent;
    AdDisplayFailedCallback OnAdDisplayFailedEvent;
    AdUnitCallback OnAdDisplayedEvent;
    AdUnitCallback OnAdClickedEvent;
    AdUnitCallback OnAdHiddenEvent;
    AdUnitCallback OnAdReceivedRewardEvent;
    AdUnitCallback OnAdRevenuePaidEvent;
};

// The desktop stand-in for an ad-mediation SDK: it initialises, loads interstitials, rewarded ads and
// a banner with a configurable fill rate, latency and failure mode, and shows them through an
// AdPresenter. Fill draws come from its own generator, seeded by the configuration, so a run is
// reproducible. Every callback is delivered on the main thread as a timer task of TimerSys (at the
// earliest in the next frame), never from inside the call that caused it.
//
// One ad may be loaded per format (the game uses one unit each); a load while one is loading or
// loaded is ignored. The device's internet reachability is honoured: offline loads fail.
class LocalAdNetwork {
  public:
    explicit LocalAdNetwork(LocalAdNetworkConfig config = {});
    ~LocalAdNetwork();
    LocalAdNetwork(const LocalAdNetwork&) = delete;
    LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

    // Takes effect for loads and shows from now on; a new seed restarts the fill draws.
    void SetConfig(LocalAdNetworkConfig config);
    const LocalAdNetworkConfig& Config() const { return config_; }
    void SetPresenter(AdPresenter* presenter) { presenter_ = presenter; }

    void SetSdkKey(const std::string& key) { sdkKey_ = key; }
    const std::string& SdkKey() const { return sdkKey_; }
    void SetInitializedCallback(std::function<void()> callback) { onInitialized_ = std::move(callback); }
    void InitializeSdk();
    bool IsInitialized() const { return initialized_; }
    void ShowMediationDebugger();
    bool MediationDebuggerShown() const { return debuggerShown_; }

    AdFormatEvents& Events(AdType type) { return Format(type).events; }

    void LoadInterstitial(const std::string& unit) { Load(AdType::Interstitial, unit); }
    bool IsInterstitialReady(const std::string& unit) const { return IsReady(AdType::Interstitial, unit); }
    void ShowInterstitial(const std::string& unit) { Show(AdType::Interstitial, unit); }
    void LoadRewardedAd(const std::string& unit) { Load(AdType::RewardedVideo, unit); }
    bool IsRewardedAdReady(const std::string& unit) const { return IsReady(AdType::RewardedVideo, unit); }
    void ShowRewardedAd(const std::string& unit) { Show(AdType::RewardedVideo, unit); }

    void CreateBanner(const std::string& unit, BannerPosition position);
    void SetBannerBackgroundColor(const std::string& unit, uint32_t rgba);
    void ShowBanner(const std::string& unit);
    void HideBanner(const std::string& unit);
    bool IsBannerVisible() const { return bannerVisible_; }
    bool IsBannerLoaded() const { return Format(AdType::Banner).state == State::Ready; }
    uint32_t BannerBackgroundColor() const { return bannerColor_; }
    BannerPosition GetBannerPosition() const { return bannerPosition_; }

    // The presenter's side.
    bool IsShowingFullScreenAd() const { return showing_.has_value(); }
    std::optional<FullScreenAd> ShowingAd() const;
    bool IsRewardEarned() const { return showing_ && showing_->rewardEarned; }
    // Closes the full-screen ad; false when none is showing.
    bool CloseFullScreenAd();
    void ClickFullScreenAd();
    void ClickBanner();

    // Wall-clock milliseconds of every load request of a format, in order (retry timing is read off it).
    const std::vector<double>& LoadRequestTimes(AdType type) const { return Format(type).loadTimes; }

  private:
    enum class State { Empty, Loading, Ready };
    struct FormatState {
        State state = State::Empty;
        std::string unit;
        AdFormatEvents events;
        std::vector<double> loadTimes;
    };
    struct Showing {
        AdType type;
        AdInfo info;
        uint64_t serial;
        bool rewardEarned = false;
    };

    FormatState& Format(AdType type) { return formats_[static_cast<int>(type)]; }
    const FormatState& Format(AdType type) const { return formats_[static_cast<int>(type)]; }
    void Load(AdType type, const std::string& unit);
    void FinishLoad(AdType type);
    bool IsReady(AdType type, const std::string& unit) const;
    void Show(AdType type, const std::string& unit);
    void FailDisplay(AdType type, const std::string& unit, AdErrorCode code, const std::string& message);
    void EarnReward(uint64_t serial);
    AdInfo InfoFor(const std::string& unit) const;
    // Runs fn in a timer task after `seconds`, unless this network is gone by then.
    void Later(double seconds, std::function<void()> fn);
    bool DrawFill();

    LocalAdNetworkConfig config_;
    std::mt19937 random_;
    AdPresenter* presenter_ = nullptr;
    std::string sdkKey_;
    std::function<void()> onInitialized_;
    bool initStarted_ = false;
    bool initialized_ = false;
    bool debuggerShown_ = false;
    FormatState formats_[3];
    std::optional<Showing> showing_;
    uint64_t showSerial_ = 0;
    bool bannerVisible_ = false;
    bool bannerRevenuePaid_ = false;
    uint32_t bannerColor_ = 0;
    BannerPosition bannerPosition_ = BannerPosition::BottomCenter;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cubefill
