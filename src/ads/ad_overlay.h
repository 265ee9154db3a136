#pragma once

#include <string>

#include "ads/ad_presenter.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class Button;
class Node;
class Text;
}  // namespace engine

namespace cubefill {

class LocalAdNetwork;
class SDKFacade;

// How the local ad network's ads reach the player.
enum class AdPresentation {
    Placeholder,  // drawn: full-screen placeholders with a close button or a countdown, and the banner
    Instant,      // drawn for a moment: each ad plays to its end at once (bots, quick play)
    None,         // nothing drawn: interstitials close unseen, rewards come at once, no banner
};
// "placeholder", "instant" or "none"; false for anything else.
bool ParseAdPresentation(const std::string& text, AdPresentation* out);
const char* AdPresentationName(AdPresentation mode);

// The on-screen side of the local ad network, on a canvas of its own above every screen: a full-screen
// placeholder labelled as an advertisement (an interstitial with a close button, a rewarded ad with its
// countdown), and the banner strip along the bottom edge, kBannerHeight canvas units high. The
// placeholder's backdrop covers the screen; the banner and the placeholder's content keep to the play
// area (ui/play_area.h).
class AdOverlay : public engine::Component, public AdPresenter {
  public:
    // The banner strip's height on the 1080-wide reference canvas; the HUD and the camera fitting keep
    // clear of it.
    static constexpr float kBannerHeight = 150.0f;
    // Above every game screen.
    static constexpr int kSortOrder = 1000;
    // Frames an instant ad stays up: the network reports it displayed (and paid) a frame after the show.
    static constexpr int kInstantFrames = 3;

    ~AdOverlay() override;

    // Attaches to the network (the presenter and, for the instant and none modes, zero-length ads).
    void Attach(SDKFacade* facade, AdPresentation mode);
    AdPresentation Mode() const { return mode_; }

    void PresentFullScreenAd(const FullScreenAd& ad) override;
    void RewardCountdownFinished() override;
    void DismissFullScreenAd() override;
    void SetBannerVisible(bool visible) override;

    // What is on screen now.
    bool FullScreenShown() const;
    bool BannerShown() const;
    engine::Node* FullScreenNode() const { return fullScreen_.Get(); }
    engine::Node* BannerNode() const { return banner_.Get(); }
    engine::Node* CloseButtonNode() const { return closeButton_.Get(); }
    // The countdown label's text ("Reward in 5 s", then "Reward earned").
    std::string CountdownText() const;

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void Build();
    void Detach();
    LocalAdNetwork* Network() const;
    void RefreshCountdown();
    void RefreshBanner();

    AdPresentation mode_ = AdPresentation::Placeholder;
    engine::Ref<SDKFacade> facade_;
    engine::Ref<engine::Node> fullScreen_;
    engine::Ref<engine::Node> banner_;
    engine::Ref<engine::Node> closeButton_;
    engine::Ref<engine::Text> title_;
    engine::Ref<engine::Text> details_;
    engine::Ref<engine::Text> countdown_;
    engine::Ref<engine::Text> closeLabel_;

    bool showing_ = false;
    bool rewarded_ = false;
    bool rewardEarned_ = false;
    double countdownLeft_ = 0;
    int shownFrames_ = 0;
    bool bannerWanted_ = false;
};

// Puts the overlay on a node of its own (kept across loads) and hands it to the SDK facade's network.
// Call once the facade exists (after the start scene is built) and before the first frame.
AdOverlay* InstallAdPresenter(AdPresentation mode);

}  // namespace cubefill
