/*
 * Starts the ad, statistics and attribution services on demand and routes calls and outcomes
 * between them and the game. An action has to be registered under a name before an interstitial is
 * asked for under it. Showing an ad stores that name; the ad service later reports back through
 * the callbacks, which look the name up again, run its actions and record the outcome. A phase
 * value guards the service pointers: they are filled once on the way into the running phase and
 * are not touched after the stop.
 */
#include "ads/sdk_facade.h"

#include "ads/events_db.h"

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/scene/world.h"
#include "save/player_data.h"

namespace cubefill {

namespace {

constexpr const char* kOrigin = "SDKFacade";
constexpr const char* kBadAdName = "当前adName不合理";

// Empty text counts as blank too, since all_of is true for an empty range. The unsigned char
// parameter matters: isspace is undefined for the negative values a plain char can give for UTF-8
// bytes.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

// Start-up

void SDKFacade::Start() {
    EnsureStarted();
}

bool SDKFacade::EnsureStarted() {
    if (phase_ == Phase::NotStarted) {
        // Set before Init, so that a service calling back into the facade while it starts does not
        // run Init a second time.
        phase_ = Phase::Running;
        Init();
    }
    // After OnDestroy the phase is Stopped, so a late call gets false here and the services are
    // not built again.
    return phase_ == Phase::Running;
}

void SDKFacade::Init() {
    std::optional<SDKBundleConfig> config = LoadSDKBundleConfig();
    adsEnabled_ = config.has_value();
    config_ = config ? *config : SDKBundleConfig{};

    // All four services exist before the first is initialised, because they can call back through
    // the host: the ad service asks for InitAttribution, which uses attributionSvc_.
    statsEventSvc_ = std::make_unique<StatsEventSvc>(*this);
    adMediationSvc_ = std::make_unique<AdMediationSvc>(*this, network_, true);
    analyticsSvc_ = std::make_unique<AnalyticsSvc>();
    attributionSvc_ = std::make_unique<AttributionSvc>(*this);

    statsEventSvc_->Init(engine::Application::Version());
    analyticsSvc_->Init();
    // Without settings the ad SDK is never started, so nothing loads and nothing is shown.
    if (adsEnabled_) adMediationSvc_->Init();
}

void SDKFacade::OnDestroy() {
    // Comes before the resets, so that a call arriving during teardown is turned away by
    // EnsureStarted instead of reaching a service already released.
    phase_ = Phase::Stopped;
    // The ad service first: it detaches from the network and from this facade's callbacks.
    adMediationSvc_.reset();
    statsEventSvc_.reset();
    analyticsSvc_.reset();
    attributionSvc_.reset();
}

void SDKFacade::Update() {
    EventsDb::Shared().Flush();
}

void SDKFacade::OnApplicationPause(bool paused) {
    // Unlike the other entry points this does not start the services; before the first start the
    // pointers below are still null.
    if (phase_ != Phase::Running) return;
    attributionSvc_->OnApplicationPauseEvent(paused);
    if (paused) statsEventSvc_->OnPause();
    // Written out now, as the next Update may be long in coming once the application is paused.
    EventsDb::Shared().Flush();
}

void SDKFacade::OnApplicationQuit() {
    if (phase_ != Phase::Running) return;
    statsEventSvc_->OnPause();
    EventsDb::Shared().Flush();
}

void SDKFacade::InitAttribution() {
    if (EnsureStarted()) attributionSvc_->Init();
}

// Ad-action registry

void SDKFacade::AddADAction(const std::string& key, const ADAction& action) {
    m_AdActionDict[key].push_back(action);
}

void SDKFacade::CheckRemovable(const std::string& key) const {
    auto it = m_AdActionDict.find(key);
    if (it == m_AdActionDict.end()) throw AdActionException("移除委托监听错误，没有对应委托码" + key + "！");
    if (it->second.empty()) throw AdActionException("移除委托监听错误，委托" + key + "没有对应委托！");
}

// Reached from the RemoveADAction overload for callbacks with arguments. The registry holds
// callbacks without arguments, so such a removal can never match.
void SDKFacade::FailRemovingKind(const std::string& key, const std::string& givenKind) const {
    throw AdActionException("移除监听错误，尝试为委托" + key + "移除不同类型的委托。当前委托对应的委托是" +
                            ADAction::TypeName() + "，尝试添加的委托是" + givenKind);
}

void SDKFacade::RemoveADAction(const std::string& key, const ADAction& action) {
    CheckRemovable(key);
    std::vector<ADAction>& list = m_AdActionDict[key];
    // Searches from the back: removing A from A, B, A leaves A, B. A callback that is not in the
    // list leaves it unchanged, without an exception.
    for (auto pos = list.size(); pos-- > 0;) {
        if (list[pos] == action) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(pos));
            break;
        }
    }
    // Dropping the emptied entry makes the name unregistered again for IsRegisteredName. The
    // reference list dangles from here on.
    if (list.empty()) m_AdActionDict.erase(key);
}

void SDKFacade::RunADAction(const std::string& key) {
    auto it = m_AdActionDict.find(key);
    if (it == m_AdActionDict.end()) return;
    // A copy: a callback may add or remove actions while the list runs.
    const std::vector<ADAction> list = it->second;
    for (const ADAction& action : list) {
        // One faulty callback must not keep the others, and the outcome statistics, from running.
        engine::World::Guard([&action] { action(); }, "ad action '" + key + "'", kOrigin);
    }
}

bool SDKFacade::IsRegisteredName(const std::string& adName) const {
    return !IsBlank(adName) && m_AdActionDict.count(adName) > 0;
}

// Gates and showing

bool SDKFacade::IsCanPlayInserAD(int vaildId, const std::string& name) {
    if (!EnsureStarted() || !adsEnabled_) return false;
    // With a start level of 5, id 4 is refused and id 5 goes on to the ad service's own check.
    // Rewarded ads have no such level limit.
    if (vaildId < config_.InserStartLevelNum) return false;
    return adMediationSvc_->SureIsCanPlayInserAD(vaildId, name);
}

bool SDKFacade::IsCanPlayRewardAD(int vaildId, const std::string& name) {
    if (!EnsureStarted() || !adsEnabled_) return false;
    return adMediationSvc_->SureIsCanPlayRewardAD(vaildId, name);
}

void SDKFacade::OnPlayInserAD(const std::string& adName) {
    if (!IsRegisteredName(adName)) {
        engine::Log::Error(kBadAdName, kOrigin);
        return;
    }
    // Both names are stored before the show call, so that an outcome reported from within it
    // already finds them.
    currentAdName = adName;
    interstitialName_ = adName;
    if (EnsureStarted()) adMediationSvc_->ShowInterstitial();
}

void SDKFacade::OnPlayRewardAD(const std::string& adName) {
    if (IsRegisteredName(adName)) {
        currentAdName = adName;
        rewardedName_ = adName;
    } else {
        engine::Log::Error(kBadAdName, kOrigin);
    }
    if (EnsureStarted()) adMediationSvc_->ShowRewardedAd();
}

void SDKFacade::OnShowBannerAD(bool isShow) {
    // Without settings there is no banner unit: showing one would be an empty strip.
    if (!EnsureStarted() || !adsEnabled_) return;
    adMediationSvc_->ToggleBannerVisibility(isShow);
}

// Outcomes

int SDKFacade::CurrentLevelId() {
    if (playerData_) return playerData_->levelId;
    if (!loggedMissingPlayerData_) {
        loggedMissingPlayerData_ = true;
        engine::Log::Warning("no player data handed over: ad statistics count as level 1", kOrigin);
    }
    return 1;
}

// For prefix "Inter_", name "Pause" and outcome "Close" this sends "Inter_Pause_Close" and
// "Inter_Total_Close". The level is read at this moment, after any action run for the same
// outcome.
void SDKFacade::OutcomeEvents(const std::string& prefix, const std::string& name,
                              const std::string& outcome) {
    const std::string n = LevelIDConvertToNum(CurrentLevelId());
    StatisticsEvent(prefix + name + "_" + outcome, "Value", n);
    StatisticsEvent(prefix + "Total_" + outcome, "Value", n);
}

// An interstitial's outcome belongs to the name it was asked for under, a rewarded ad's to its own: an
// interstitial asked for while a rewarded ad plays (the pause between two waves) must not take over the
// reward the player is watching for.
void SDKFacade::InserADCallBack(AdPlayType adPlayType) {
    // A copy, because an action may ask for the next interstitial and overwrite interstitialName_
    // before the outcome is recorded.
    const std::string name = interstitialName_;
    switch (adPlayType) {
        case AdPlayType::Close:
            RunADAction(name);
            OutcomeEvents("Inter_", name, "Close");
            break;
        case AdPlayType::DisplayFailed:
            // A failed display runs the actions just as a close does, so whatever the game does
            // after the ad still happens.
            RunADAction(name);
            OutcomeEvents("Inter_", name, "DisplayFailed");
            break;
        case AdPlayType::Display:
            OutcomeEvents("Inter_", name, "Play");
            break;
        case AdPlayType::RewardReceived:
            break;
    }
}

void SDKFacade::RewardADCallBack(AdPlayType adPlayType, bool isReward) {
    const std::string name = rewardedName_;
    switch (adPlayType) {
        case AdPlayType::Close:
            // The reward is granted at the close and not at RewardReceived, so it is given once.
            // An ad closed without a reward, or one that failed to display, leaves a statistics
            // event but runs no action.
            if (isReward) RunADAction(name);
            OutcomeEvents("Reward_", name, "Close");
            break;
        case AdPlayType::DisplayFailed:
            OutcomeEvents("Reward_", name, "DisplayFailed");
            break;
        case AdPlayType::Display:
            OutcomeEvents("Reward_", name, "Play");
            break;
        case AdPlayType::RewardReceived:
            break;
    }
}

// Statistics and forwards

void SDKFacade::StatisticsEvent(const std::string& name, const std::string& key, const std::string& value) {
    if (!EnsureStarted()) return;
    const std::string event = "N" + name;
    statsEventSvc_->CustomEvent(event, 0, {{key, value}});
    analyticsSvc_->NewDesignEvent(event + ":" + key + ":" + value);
}

void SDKFacade::NewLevelStatEvent(const std::string& id) {
    if (EnsureStarted()) analyticsSvc_->NewLevelStatEvent(id);
}

void SDKFacade::NewLevelCompleteEvent(const std::string& id) {
    if (EnsureStarted()) analyticsSvc_->NewLevelCompleteEvent(id);
}

void SDKFacade::NewLevelFailedEvent(const std::string& id) {
    if (EnsureStarted()) analyticsSvc_->NewLevelFailedEvent(id);
}

void SDKFacade::SendAdEvent(AdPlayType adPlayType, AdType adType, const std::string& networkName,
                            const std::string& adUnitIdentifier) {
    if (EnsureStarted()) analyticsSvc_->AdEvent(adPlayType, adType, networkName, adUnitIdentifier);
}

void SDKFacade::SendAttributionEvent(const std::string& name) {
    if (EnsureStarted()) attributionSvc_->SendEvent(name);
}

}  // namespace cubefill
