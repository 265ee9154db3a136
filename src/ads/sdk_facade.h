#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/ad_mediation_svc.h"
#include "ads/ad_types.h"
#include "ads/analytics_svc.h"
#include "ads/attribution_svc.h"
#include "ads/local_ad_network.h"
#include "ads/sdk_bundle_config.h"
#include "ads/sdk_host.h"
#include "ads/stats_event_svc.h"
#include "core/callback.h"
#include "core/component_singleton.h"

namespace cubefill {

struct PlayerData;

// A failed RemoveADAction; the message says what was wrong.
class AdActionException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The game's single door to advertising and statistics. It reads the settings record, owns the local ad
// network and the four services (started on its first frame), answers whether an ad may be shown, shows
// ads under a name, runs the actions registered under that name after the outcome, and sends every
// statistics event to the custom-event and the analytics service.
//
// Without a readable settings record the game goes on with ads off: the gates say no, nothing is shown,
// and statistics are still recorded. Calls that arrive before the first frame start the services early
// rather than lose events. Main thread only.
class SDKFacade : public ComponentSingleton<SDKFacade>, public SdkHost {
  public:
    using ADAction = CallBack<>;

    // The player's progress, owned by the start-up component, which hands it over once loaded; the
    // outcome statistics read its levelId. Null (the default) counts as level 1, noted once in the log.
    void SetPlayerData(PlayerData* playerData) { playerData_ = playerData; }

    // The network the ads come from: the start-up sets its presenter, tests set its configuration,
    // both before the first frame.
    LocalAdNetwork& AdNetwork() { return network_; }

    // Ad-action registry. Adding the same callback twice makes it run twice.
    void AddADAction(const std::string& key, const ADAction& action);
    // Removes the last occurrence of the callback; throws AdActionException when the name is unknown,
    // has no callbacks, or holds callbacks of another kind.
    void RemoveADAction(const std::string& key, const ADAction& action);
    template <typename... Args>
    requires(sizeof...(Args) > 0) void RemoveADAction(const std::string& key,
                                                      const CallBack<Args...>& action);

    bool IsCanPlayInserAD(int vaildId, const std::string& name);
    bool IsCanPlayRewardAD(int vaildId, const std::string& name);
    void OnPlayInserAD(const std::string& adName);
    void OnPlayRewardAD(const std::string& adName);
    void OnShowBannerAD(bool isShow = true);

    void InserADCallBack(AdPlayType adPlayType) override;
    void RewardADCallBack(AdPlayType adPlayType, bool isReward = true) override;
    void StatisticsEvent(const std::string& name, const std::string& key,
                         const std::string& value = "Value") override;
    void NewLevelStatEvent(const std::string& id);
    void NewLevelCompleteEvent(const std::string& id);
    void NewLevelFailedEvent(const std::string& id);
    void SendAdEvent(AdPlayType adPlayType, AdType adType, const std::string& networkName,
                     const std::string& adUnitIdentifier) override;
    void SendAttributionEvent(const std::string& name = "");
    void InitAttribution() override;

    static std::string LevelIDConvertToNum(int levelID) { return cubefill::LevelIDConvertToNum(levelID); }

    // Settings, copied from the record at start.
    const std::string& StatsAppId() const override { return config_.StatsAppId; }
    const std::string& AdSdkKey() const override { return config_.AdSdkKey; }
    const std::string& InterstitialAdUnitId() const override { return config_.InterstitialAdUnitId; }
    const std::string& BannerAdUnitId() const override { return config_.BannerAdUnitId; }
    const std::string& RewardedAdUnitId() const override { return config_.RewardedAdUnitId; }
    int InserStartLevelNum() const { return config_.InserStartLevelNum; }
    int InserIntervalLevelNum() const { return config_.InserIntervalLevelNum; }
    float Inser_cd_time() const override { return config_.Inser_cd_time; }
    bool IsShowMediationDebugger() const override { return config_.IsShowMediationDebugger; }
    const std::string& AttributionApiKey() const override { return config_.AttributionAppId; }

    // Whether the settings record was read, so ads are on.
    bool AdsEnabled() const { return adsEnabled_; }
    const std::string& GetCurrentAdName() const { return currentAdName; }
    // Null before the first frame and after the facade is destroyed.
    AdMediationSvc* GetAdMediationSvc() const { return adMediationSvc_.get(); }

    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

  protected:
    void Start() override;
    // The frame's events go to the events database in one transaction.
    void Update() override;
    void OnDestroy() override;

  private:
    enum class Phase { NotStarted, Running, Stopped };

    // Creates and starts the services once; false once the facade is destroyed.
    bool EnsureStarted();
    void Init();
    void RunADAction(const std::string& key);
    bool IsRegisteredName(const std::string& adName) const;
    int CurrentLevelId();
    // The per-name event, then the total one, both carrying the current level's text.
    void OutcomeEvents(const std::string& prefix, const std::string& name, const std::string& outcome);
    [[noreturn]] void FailRemovingKind(const std::string& key, const std::string& givenKind) const;
    void CheckRemovable(const std::string& key) const;

    SDKBundleConfig config_;
    bool adsEnabled_ = false;
    Phase phase_ = Phase::NotStarted;
    PlayerData* playerData_ = nullptr;
    bool loggedMissingPlayerData_ = false;

    // The network outlives the ad service, whose destructor detaches from it.
    LocalAdNetwork network_;
    std::unique_ptr<StatsEventSvc> statsEventSvc_;
    std::unique_ptr<AdMediationSvc> adMediationSvc_;
    std::unique_ptr<AnalyticsSvc> analyticsSvc_;
    std::unique_ptr<AttributionSvc> attributionSvc_;

    std::map<std::string, std::vector<ADAction>> m_AdActionDict;
    // The name of the ad last asked for, of either kind.
    std::string currentAdName;
    // The names the interstitial and the rewarded ad on their way were asked for under; each outcome
    // runs its own kind's action.
    std::string interstitialName_;
    std::string rewardedName_;
};

template <typename... Args>
requires(sizeof...(Args) > 0) void SDKFacade::RemoveADAction(const std::string& key,
                                                             const CallBack<Args...>&) {
    CheckRemovable(key);
    FailRemovingKind(key, CallBack<Args...>::TypeName());
}

}  // namespace cubefill
