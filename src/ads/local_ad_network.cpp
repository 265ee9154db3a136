/*
 * Simulates an ad SDK with one small state machine per format: a load goes from Empty through
 * Loading to Ready, or back to Empty on failure, and showing a full-screen ad empties its format
 * again. State changes at once when a show is accepted, while callbacks run in timer tasks queued
 * by Later. Full-screen ads share the single showing_ slot, and each show has a serial number by
 * which its timers notice that their ad is gone. Initialisation must be finished when a load
 * completes, or that load fails.
 */
#include "ads/local_ad_network.h"

#include "core/timer_sys.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace cubefill {

namespace {
constexpr const char* kOrigin = "LocalAdNetwork";
// A self-closing ad (no presenter) closes just after its countdown, so the reward comes first.
constexpr double kSelfCloseMarginSeconds = 0.1;
// Calls a copy: the callback may replace the registered callbacks (or the service behind them) while it runs.
template <typename Fn, typename... Args>
void Call(const Fn& fn, Args&&... args) {
    Fn copy = fn;
    if (copy) copy(std::forward<Args>(args)...);
}

}  // namespace

const char* AdErrorCodeName(AdErrorCode code) {
    switch (code) {
        case AdErrorCode::NoFill:
            return "NoFill";
        case AdErrorCode::NetworkError:
            return "NetworkError";
        case AdErrorCode::NoNetwork:
            return "NoNetwork";
        case AdErrorCode::SdkNotInitialized:
            return "SdkNotInitialized";
        case AdErrorCode::AdNotReady:
            return "AdNotReady";
        case AdErrorCode::FullscreenAdAlreadyShowing:
            return "FullscreenAdAlreadyShowing";
        case AdErrorCode::DisplayFailed:
            return "DisplayFailed";
    }
    // Reached only for a value outside the enumerators.
    return "Unspecified";
}

LocalAdNetwork::LocalAdNetwork(LocalAdNetworkConfig config)
    : config_(std::move(config)), random_(config_.Seed) {}

LocalAdNetwork::~LocalAdNetwork() {
    *alive_ = false;
}

void LocalAdNetwork::SetConfig(LocalAdNetworkConfig config) {
    // Other settings can change midway without disturbing the sequence of fill draws; only a
    // different seed restarts it.
    const bool reseed = config.Seed != config_.Seed;
    config_ = std::move(config);
    if (reseed) random_.seed(config_.Seed);
}

void LocalAdNetwork::Later(double seconds, std::function<void()> fn) {
    TimerSys* timer = TimerSys::Instance();
    if (!timer) {
        engine::Log::Error("no timer service: an ad network callback is dropped", kOrigin);
        return;
    }
    // The task can come due after this network is destroyed, and fn usually captures this. The
    // weak pointer lets the task find that out before it calls fn.
    std::weak_ptr<bool> alive = alive_;
    timer->AddTimeTask(
        [alive, fn = std::move(fn)](int) {
            if (auto a = alive.lock(); a && *a) fn();
        },
        seconds < 0 ? 0 : seconds, TimerUnit::Second, 1);
}

// Maps a 32-bit number to the range from 0 up to but not including 1: the largest, 4294967295, is
// divided by 4294967296. A fill rate of 1 therefore always fills and a rate of 0 never does.
bool LocalAdNetwork::DrawFill() {
    // Taken from the raw generator so the sequence is the same with every standard library.
    const double draw = static_cast<double>(random_()) / (static_cast<double>(std::mt19937::max()) + 1.0);
    return draw < config_.FillRate;
}

AdInfo LocalAdNetwork::InfoFor(const std::string& unit) const {
    return AdInfo{unit, config_.NetworkName, config_.RevenuePerAd};
}

void LocalAdNetwork::InitializeSdk() {
    // Set at the request and not at completion, so repeated calls during the latency queue no
    // second callback.
    if (initStarted_) return;
    initStarted_ = true;
    Later(config_.InitLatencySeconds, [this] {
        initialized_ = true;
        Call(onInitialized_);
    });
}

void LocalAdNetwork::ShowMediationDebugger() {
    debuggerShown_ = true;
    if (presenter_) presenter_->ShowMediationDebugger();
    engine::Log::Info("mediation debugger: network " + config_.NetworkName + ", fill rate " +
                          std::to_string(config_.FillRate),
                      kOrigin);
}

void LocalAdNetwork::Load(AdType type, const std::string& unit) {
    FormatState& format = Format(type);
    TimerSys* timer = TimerSys::Instance();
    // Noted before the state check, so ignored requests are listed too; without a timer service
    // the time is 0.
    format.loadTimes.push_back(timer ? timer->GetWorld().GetClock().WallClockMs() : 0.0);
    if (format.state != State::Empty) return;
    format.unit = unit;
    format.state = State::Loading;
    Later(config_.LoadLatencySeconds, [this, type] { FinishLoad(type); });
}

void LocalAdNetwork::FinishLoad(AdType type) {
    FormatState& format = Format(type);
    if (format.state != State::Loading) return;
    // The first matching reason wins. The fill draw comes last, so a load that fails for another
    // reason uses up no random number.
    std::optional<AdErrorInfo> error;
    if (!initialized_) {
        error = AdErrorInfo{AdErrorCode::SdkNotInitialized, "the SDK is not initialised", "no network asked"};
    } else if (config_.FailureMode == AdFailureMode::LoadFails) {
        error = AdErrorInfo{AdErrorCode::NetworkError, "the ad server did not answer",
                            config_.NetworkName + ": request failed"};
    } else if (engine::Application::GetInternetReachability() == engine::InternetReachability::NotReachable) {
        error = AdErrorInfo{AdErrorCode::NoNetwork, "the device is offline",
                            config_.NetworkName + ": no network"};
    } else if ((type == AdType::Interstitial && !config_.InterstitialsOn) ||
               (type == AdType::Banner && !config_.BannerOn)) {
        error = AdErrorInfo{AdErrorCode::NoFill, "ads of this kind are turned off",
                            config_.NetworkName + ": off"};
    } else if (!DrawFill()) {
        error = AdErrorInfo{AdErrorCode::NoFill, "no ad to show", config_.NetworkName + ": no fill"};
    }
    // Copied because a callback may start another load, which overwrites format.unit. The state is
    // likewise set before the callback, so a load requested inside it is accepted.
    const std::string unit = format.unit;
    if (error) {
        format.state = State::Empty;
        Call(format.events.OnAdLoadFailedEvent, unit, *error);
        // With the defaults, a banner requested at 0 s fails at about 0.5 s and is requested again
        // at about 30.5 s. If another load has begun or succeeded by then, Load ignores the retry.
        if (type == AdType::Banner && config_.BannerRetrySeconds > 0) {
            Later(config_.BannerRetrySeconds, [this, unit] { Load(AdType::Banner, unit); });
        }
        return;
    }
    format.state = State::Ready;
    Call(format.events.OnAdLoadedEvent, unit, InfoFor(unit));
    // Pays for a banner that was shown before it had loaded; ShowBanner covers the opposite order.
    // The shared flag lets only one of them pay, even when the loaded callback itself calls
    // ShowBanner.
    if (type == AdType::Banner && bannerVisible_ && !bannerRevenuePaid_) {
        bannerRevenuePaid_ = true;
        Call(format.events.OnAdRevenuePaidEvent, unit, InfoFor(unit));
    }
}

bool LocalAdNetwork::IsReady(AdType type, const std::string& unit) const {
    const FormatState& format = Format(type);
    return format.state == State::Ready && format.unit == unit;
}

void LocalAdNetwork::FailDisplay(AdType type, const std::string& unit, AdErrorCode code,
                                 const std::string& message) {
    // Even with no delay this goes through the timer, so Show returns before its caller hears of
    // the failure.
    Later(0, [this, type, unit, code, message] {
        const AdFormatEvents& events = Format(type).events;
        Call(events.OnAdDisplayFailedEvent, unit, AdErrorInfo{code, message, ""}, InfoFor(unit));
    });
}

void LocalAdNetwork::Show(AdType type, const std::string& unit) {
    // Checked before readiness, so a refused show leaves a loaded ad Ready for later.
    if (showing_) {
        FailDisplay(type, unit, AdErrorCode::FullscreenAdAlreadyShowing, "another ad is showing");
        return;
    }
    if (!IsReady(type, unit)) {
        FailDisplay(type, unit, AdErrorCode::AdNotReady, "no ad loaded for " + unit);
        return;
    }
    // The ad is used up before the failure mode is looked at, so a failed display also needs a new
    // load.
    Format(type).state = State::Empty;
    if (config_.FailureMode == AdFailureMode::DisplayFails) {
        FailDisplay(type, unit, AdErrorCode::DisplayFailed, "the ad could not be shown");
        return;
    }
    const uint64_t serial = ++showSerial_;
    // Filled before the presenter is called, so a presenter that asks for the showing ad already
    // gets this one.
    showing_ = Showing{type, InfoFor(unit), serial};
    const bool rewarded = type == AdType::RewardedVideo;
    const double length = rewarded ? config_.RewardedCountdownSeconds : config_.InterstitialSeconds;
    if (presenter_) {
        presenter_->PresentFullScreenAd(
            FullScreenAd{type, unit, config_.NetworkName, rewarded ? config_.RewardedCountdownSeconds : 0});
    }
    // If the ad is closed before this task runs, neither its display nor its revenue is reported.
    Later(0, [this, serial] {
        if (!showing_ || showing_->serial != serial) return;
        const AdFormatEvents& events = Format(showing_->type).events;
        // Copied because the displayed callback may close the ad and empty showing_, while the
        // revenue callback still needs the info.
        const AdInfo info = showing_->info;
        Call(events.OnAdDisplayedEvent, info.AdUnitIdentifier, info);
        Call(events.OnAdRevenuePaidEvent, info.AdUnitIdentifier, info);
    });
    if (rewarded) Later(config_.RewardedCountdownSeconds, [this, serial] { EarnReward(serial); });
    if (!presenter_) {
        // With the defaults, a rewarded ad earns its reward at 5 s and closes at 5.1 s; an
        // interstitial closes at 3.1 s.
        Later(length + kSelfCloseMarginSeconds, [this, serial] {
            if (showing_ && showing_->serial == serial) CloseFullScreenAd();
        });
    }
}

void LocalAdNetwork::EarnReward(uint64_t serial) {
    // An ad closed before its countdown ends earns nothing, and its leftover timer cannot reward a
    // later ad, whose serial differs.
    if (!showing_ || showing_->serial != serial) return;
    showing_->rewardEarned = true;
    const AdInfo info = showing_->info;
    Call(Format(AdType::RewardedVideo).events.OnAdReceivedRewardEvent, info.AdUnitIdentifier, info);
    // Last: the presenter may close the ad in answer.
    if (presenter_) presenter_->RewardCountdownFinished();
}

std::optional<FullScreenAd> LocalAdNetwork::ShowingAd() const {
    if (!showing_) return std::nullopt;
    const bool rewarded = showing_->type == AdType::RewardedVideo;
    return FullScreenAd{showing_->type, showing_->info.AdUnitIdentifier, showing_->info.NetworkName,
                        rewarded ? config_.RewardedCountdownSeconds : 0};
}

bool LocalAdNetwork::CloseFullScreenAd() {
    if (!showing_) return false;
    // The slot is emptied before the presenter and the hidden callback learn of it, so another ad
    // can be shown from there and a second close returns false.
    const Showing closed = *showing_;
    showing_.reset();
    if (presenter_) presenter_->DismissFullScreenAd();
    Later(0, [this, closed] {
        const AdFormatEvents& events = Format(closed.type).events;
        Call(events.OnAdHiddenEvent, closed.info.AdUnitIdentifier, closed.info);
    });
    return true;
}

void LocalAdNetwork::ClickFullScreenAd() {
    if (!showing_) return;
    // Copied because the ad may be closed before the click is delivered.
    const Showing shown = *showing_;
    Later(0, [this, shown] {
        const AdFormatEvents& events = Format(shown.type).events;
        Call(events.OnAdClickedEvent, shown.info.AdUnitIdentifier, shown.info);
    });
}

void LocalAdNetwork::CreateBanner(const std::string& unit, BannerPosition position) {
    bannerPosition_ = position;
    Load(AdType::Banner, unit);
}

void LocalAdNetwork::SetBannerBackgroundColor(const std::string& /*unit*/, uint32_t rgba) {
    bannerColor_ = rgba;
}

// One banner: a show asked for before the banner exists takes effect once it has loaded.
void LocalAdNetwork::ShowBanner(const std::string& unit) {
    bannerVisible_ = true;
    if (presenter_) presenter_->SetBannerVisible(true);
    // When the banner is not loaded yet, nothing is paid here; FinishLoad pays once the load
    // succeeds.
    if (IsBannerLoaded() && !bannerRevenuePaid_) {
        bannerRevenuePaid_ = true;
        Later(0, [this, unit] {
            const AdFormatEvents& events = Format(AdType::Banner).events;
            Call(events.OnAdRevenuePaidEvent, unit, InfoFor(unit));
        });
    }
}

void LocalAdNetwork::HideBanner(const std::string& /*unit*/) {
    // Hiding leaves the loaded banner Ready, so showing it again needs no new load and pays no
    // second revenue.
    bannerVisible_ = false;
    if (presenter_) presenter_->SetBannerVisible(false);
}

void LocalAdNetwork::ClickBanner() {
    // Clicks count only while the banner is both visible and loaded. The unit comes from the
    // loaded format, as the caller passes none.
    if (!bannerVisible_ || !IsBannerLoaded()) return;
    const std::string unit = Format(AdType::Banner).unit;
    Later(0, [this, unit] {
        const AdFormatEvents& events = Format(AdType::Banner).events;
        Call(events.OnAdClickedEvent, unit, InfoFor(unit));
    });
}

}  // namespace cubefill
