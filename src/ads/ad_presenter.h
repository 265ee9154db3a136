#pragma once

#include <string>

#include "ads/ad_types.h"

namespace cubefill {

// A full-screen ad the local ad network is showing.
struct FullScreenAd {
    AdType Type = AdType::Interstitial;
    std::string AdUnitIdentifier;
    std::string NetworkName;
    // Rewarded ads: the countdown the player watches before the reward is earned.
    double CountdownSeconds = 0;
};

// Draws what the local ad network shows: a full-screen placeholder (an interstitial with a close
// button, a rewarded ad with a countdown) and the banner strip. The presenter answers through the
// network: LocalAdNetwork::CloseFullScreenAd when the close button is pressed, ClickFullScreenAd and
// ClickBanner for taps. Without a presenter the network plays each ad to its end and closes it itself.
class AdPresenter {
  public:
    virtual ~AdPresenter() = default;
    virtual void PresentFullScreenAd(const FullScreenAd& ad) = 0;
    // The rewarded countdown ran out: the reward is earned, closing now keeps it.
    virtual void RewardCountdownFinished() = 0;
    virtual void DismissFullScreenAd() = 0;
    virtual void SetBannerVisible(bool visible) = 0;
    virtual void ShowMediationDebugger() {}
};

}  // namespace cubefill
