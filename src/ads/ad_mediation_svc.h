#pragma once

#include <string>

#include "ads/local_ad_network.h"
#include "ads/sdk_host.h"

namespace cubefill {

// Drives the ad network for the game's three formats: keeps one interstitial and one rewarded ad
// loaded (reloading after every show, retrying failed loads after 2, 4, ... 64 seconds), answers
// whether an ad may be shown now, shows ads, and turns every network callback into a log line, an
// analytics ad event and an outcome report to its host. It owns the interstitial cool-down: after
// any full-screen ad closes, no interstitial is offered for the host's Inser_cd_time seconds.
// Main thread only; retries and the end of the cool-down are timer tasks of TimerSys.
class AdMediationSvc {
  public:
    // Neither argument is owned; both outlive the service.
    AdMediationSvc(SdkHost& host, LocalAdNetwork& network, bool isCanPlayInserAds = true);
    ~AdMediationSvc();
    AdMediationSvc(const AdMediationSvc&) = delete;
    AdMediationSvc& operator=(const AdMediationSvc&) = delete;

    void Init();
    void ShowInterstitial();
    void ShowRewardedAd();
    void ToggleBannerVisibility(bool isShow = true);
    bool SureIsCanPlayInserAD(int levelid, const std::string& name);
    bool SureIsCanPlayRewardAD(int levelid, const std::string& name);

    bool GetISCanPlayInserAds() const { return isCanPlayInserAds; }
    void SetISCanPlayInserAds(bool value);

    int InterstitialRetryAttempt() const { return interstitialRetryAttempt; }
    int RewardedRetryAttempt() const { return rewardedRetryAttempt; }
    bool IsReceivedReward() const { return isReceivedReward; }

    // Seconds before the next load after `attempt` consecutive failures: 2^min(attempt, 6).
    static double RetryDelaySeconds(int attempt);

  private:
    void OnSdkInitialized();
    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    void InitializeBannerAds();
    void LoadInterstitial();
    void LoadRewardedAd();
    void ScheduleRetry(void (AdMediationSvc::*load)(), int attempt);

    SdkHost& host_;
    LocalAdNetwork& network_;

    int interstitialRetryAttempt = 0;
    int rewardedRetryAttempt = 0;
    bool isReceivedReward = false;
    bool isCanPlayInserAds = true;

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cubefill
