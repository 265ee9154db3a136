#pragma once

#include <string>

#include "ads/ad_types.h"

namespace cubefill {

// What the platform services need from their owner, the SDK facade: its configuration, read at the
// moment it is needed, and the places outcomes and statistics go to. The facade implements it; tests
// implement it with a recorder.
class SdkHost {
  public:
    virtual ~SdkHost() = default;

    // The facade's settings, under the facade's own names.
    virtual const std::string& StatsAppId() const = 0;
    virtual const std::string& AdSdkKey() const = 0;
    virtual const std::string& InterstitialAdUnitId() const = 0;
    virtual const std::string& BannerAdUnitId() const = 0;
    virtual const std::string& RewardedAdUnitId() const = 0;
    virtual float Inser_cd_time() const = 0;
    virtual bool IsShowMediationDebugger() const = 0;
    virtual const std::string& AttributionApiKey() const = 0;

    // Outcomes of the ad service, delivered on the main thread.
    virtual void InserADCallBack(AdPlayType adPlayType) = 0;
    virtual void RewardADCallBack(AdPlayType adPlayType, bool isReward) = 0;
    virtual void SendAdEvent(AdPlayType adPlayType, AdType adType, const std::string& networkName,
                             const std::string& adUnitIdentifier) = 0;
    virtual void StatisticsEvent(const std::string& name, const std::string& key,
                                 const std::string& value) = 0;
    // Starts the attribution service (AttributionSvc::Init); the ad service asks for it once the ad SDK
    // is initialised.
    virtual void InitAttribution() = 0;
};

}  // namespace cubefill
