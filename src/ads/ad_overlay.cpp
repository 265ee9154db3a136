/*
 * Draws the local ad network's full-screen ads and banner on a canvas of its own, and passes taps
 * back to the network. Build creates both node trees hidden, and Attach then registers the overlay
 * as the network's presenter. From there the network calls the Present, Countdown, Dismiss and
 * Banner methods, which record state and refresh the labels. Update works through the same state
 * each frame, closing instant ads, running the visible countdown and showing the banner once it
 * has loaded. Whether an ad is up and whether a reward was earned is the network's decision; the
 * fields here mirror it for display.
 */
#include "ads/ad_overlay.h"

#include <cmath>

#include "ads/local_ad_network.h"
#include "ads/sdk_facade.h"
#include "engine/assets/asset.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_fitter.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "resources/resource_manager.h"
#include "ui/play_area.h"

namespace cubefill {

namespace {

constexpr const char* kOrigin = "AdOverlay";
constexpr const char* kFont = "Assets_puzzle/Fonts/DejaVuSans.ttf";

const glm::vec4 kScrim{0.07f, 0.08f, 0.13f, 0.97f};
const glm::vec4 kBadge{1.0f, 0.8f, 0.18f, 1.0f};
const glm::vec4 kInk{0.12f, 0.13f, 0.18f, 1.0f};
const glm::vec4 kPaper{0.97f, 0.97f, 0.95f, 1.0f};
const glm::vec4 kWhiteText{1.0f, 1.0f, 1.0f, 1.0f};
// The sample "product" on the placeholder: a little picture of coloured cubes.
const glm::vec4 kCubeColours[] = {{0.93f, 0.33f, 0.36f, 1.0f},
                                  {0.99f, 0.73f, 0.22f, 1.0f},
                                  {0.35f, 0.75f, 0.45f, 1.0f},
                                  {0.27f, 0.56f, 0.92f, 1.0f}};

// Layout of one rectangle, in the terms RectTransform takes. Where the two anchors coincide, size
// is the rectangle's own size; where they are apart, size is added to the stretch between them, so
// zero means an exact fit.
struct Box {
    glm::vec2 anchorMin, anchorMax, pivot, position, size;
};

engine::Node* MakeRect(engine::World& world, engine::Node* parent, const char* name, const Box& box) {
    engine::Node* node = world.CreateNode(name, parent);
    auto* rect = node->AddComponent<engine::RectTransform>();
    rect->SetAnchors(box.anchorMin, box.anchorMax);
    rect->SetPivot(box.pivot);
    rect->SetSizeDelta(box.size);
    rect->SetAnchoredPosition(box.position);
    return node;
}

engine::Image* MakeImage(engine::World& world, engine::Node* parent, const char* name, const Box& box,
                         glm::vec4 colour) {
    auto* image = MakeRect(world, parent, name, box)->AddComponent<engine::Image>();
    image->color = colour;
    return image;
}

// Labels are not raycast targets, so a tap on the text of a button or of the ad reaches what lies
// beneath it. A null font is accepted and leaves the component's own font in place.
engine::Text* MakeText(engine::World& world, engine::Node* parent, const char* name, const Box& box,
                       const std::string& text, int fontSize, glm::vec4 colour, engine::Font* font) {
    auto* label = MakeRect(world, parent, name, box)->AddComponent<engine::Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = colour;
    label->alignment = engine::TextAnchor::MiddleCenter;
    label->raycastTarget = false;
    if (font) label->font = font;
    return label;
}

// A box filling its parent.
Box Fill() {
    return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
}
// A node filling its parent but kept to the play area's column on wide screens.
engine::Node* MakePlayArea(engine::World& world, engine::Node* parent, const char* name) {
    engine::Node* area = MakeRect(world, parent, name, Fill());
    area->AddComponent<engine::AspectLimitFitter>()->maxAspect = kPlayAreaAspect;
    return area;
}
// A box of `size` anchored at one point of its parent, its pivot on that point.
Box At(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    // Anchor and pivot being the same point, the offset runs from a parent's corner or edge to the
    // matching one of the box. At({1, 1}, {-40, -60}, ...) puts the box's top right corner 40
    // units left of and 60 below the parent's top right corner.
    return {anchor, anchor, anchor, position, size};
}

// Red is the highest byte and alpha the lowest: 0xFF800080 gives red 1, green about 0.5, blue 0,
// alpha about 0.5. Zero stands for "unset", so fully transparent black cannot be asked for.
glm::vec4 FromRgba(uint32_t rgba) {
    if (rgba == 0) return kPaper;  // never set: the usual white strip
    return {((rgba >> 24) & 0xff) / 255.0f, ((rgba >> 16) & 0xff) / 255.0f, ((rgba >> 8) & 0xff) / 255.0f,
            (rgba & 0xff) / 255.0f};
}

}  // namespace

bool ParseAdPresentation(const std::string& text, AdPresentation* out) {
    if (text == "placeholder") {
        *out = AdPresentation::Placeholder;
    } else if (text == "instant") {
        *out = AdPresentation::Instant;
    } else if (text == "none") {
        *out = AdPresentation::None;
    } else {
        // *out is left untouched, so a default the caller put there survives an unknown word. The
        // match is exact, including case.
        return false;
    }
    return true;
}

const char* AdPresentationName(AdPresentation mode) {
    switch (mode) {
        case AdPresentation::Placeholder:
            return "placeholder";
        case AdPresentation::Instant:
            return "instant";
        case AdPresentation::None:
            return "none";
    }
    // Reached just for a value outside the enumeration, such as one cast from an integer.
    return "placeholder";
}

AdOverlay::~AdOverlay() {
    Detach();
}

void AdOverlay::Awake() {
    GetNode()->SetKeptAcrossLoads(true);
    Build();
}

void AdOverlay::OnDestroy() {
    Detach();
}

// Takes back the pointer to this overlay that Attach gave the network, so the network cannot call
// a destroyed component. Resetting facade_ makes a repeated call do nothing, which matters because
// OnDestroy and the destructor both come here.
void AdOverlay::Detach() {
    if (SDKFacade* facade = facade_.Get()) facade->AdNetwork().SetPresenter(nullptr);
    facade_.Reset();
}

LocalAdNetwork* AdOverlay::Network() const {
    SDKFacade* facade = facade_.Get();
    return facade ? &facade->AdNetwork() : nullptr;
}

// Detaching first keeps a previously attached network from holding on to this overlay. A null
// facade leaves the overlay detached with the new mode stored. Placeholder mode does not write the
// config, so the network keeps the durations it already has.
void AdOverlay::Attach(SDKFacade* facade, AdPresentation mode) {
    Detach();
    mode_ = mode;
    facade_ = facade;
    if (!facade) return;
    LocalAdNetwork& network = facade->AdNetwork();
    if (mode != AdPresentation::Placeholder) {
        // The reward comes as soon as the ad is up; nothing is waited for.
        LocalAdNetworkConfig config = network.Config();
        // The edits go into a local copy that is handed back whole, so settings not named here
        // keep their values.
        config.RewardedCountdownSeconds = 0;
        config.InterstitialSeconds = 0;
        if (mode == AdPresentation::None) {
            config.InterstitialsOn = false;
            config.BannerOn = false;
        }
        network.SetConfig(config);
    }
    network.SetPresenter(this);
}

void AdOverlay::Build() {
    engine::World& world = GetWorld();
    engine::Node* root = GetNode();
    engine::RectTransform::Of(root);
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->sortOrder = kSortOrder;
    // Scaled as the game's own canvas is: the 1080 x 1920 reference always fits.
    canvas->screenMatchMode = engine::Canvas::ScreenMatchMode::Expand;
    // The UI root brings the world's event system; without one the ads could never be closed.
    if (!engine::EventSystem::CurrentOf(world)) root->AddComponent<engine::EventSystem>();
    engine::Font* font = ResourceManager::Instance()->LoadResource<engine::Font>(kFont);

    // The full-screen placeholder. Its backdrop takes every tap, so nothing below it can be played.
    auto* scrim = MakeImage(world, root, "AdFullScreen", Fill(), kScrim);
    engine::Node* full = scrim->GetNode();
    auto* body = full->AddComponent<engine::Button>();
    body->colors.pressedColor = glm::vec4(1.0f);
    body->colors.highlightedColor = glm::vec4(1.0f);
    // The network is looked up at each tap instead of being captured, because Attach can change
    // the facade after the listener is made, and without a facade the tap must do nothing.
    body->onClick.AddListener([this] {
        if (LocalAdNetwork* network = Network()) network->ClickFullScreenAd();
    });
    // The backdrop covers the whole screen; what is on it keeps to the play area.
    engine::Node* fullArea = MakePlayArea(world, full, "AdFullScreenArea");

    auto* badge = MakeImage(world, fullArea, "img_AdBadge", At({0.5f, 1.0f}, {0, -230}, {620, 120}), kBadge);
    MakeText(world, badge->GetNode(), "txt_AdLabel", Fill(), "ADVERTISEMENT", 60, kInk, font);

    auto* card = MakeImage(world, fullArea, "img_AdCard", At({0.5f, 0.5f}, {0, 80}, {860, 900}), kPaper);
    // Taps on the card go through to the backdrop's button and so count as clicks on the ad.
    card->raycastTarget = false;
    engine::Node* picture =
        MakeRect(world, card->GetNode(), "AdPicture", At({0.5f, 1.0f}, {0, -70}, {420, 420}));
    // Four cells of 105 units fill the 420-unit picture; each cube is 99 wide with a margin of 3
    // on both sides. Without the corners 12 cubes remain, and cells with an equal row + col share
    // a colour, which gives diagonal stripes.
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            if ((row == 0 || row == 3) && (col == 0 || col == 3)) continue;  // a rounded little gem
            auto* cube = MakeImage(world, picture, "AdCube",
                                   At({0, 0}, {col * 105.0f + 3.0f, row * 105.0f + 3.0f}, {99, 99}),
                                   kCubeColours[(row + col) % 4]);
            cube->raycastTarget = false;
        }
    }
    title_ = MakeText(world, card->GetNode(), "txt_AdTitle", At({0.5f, 0.0f}, {0, 250}, {800, 110}),
                      "Your ad here", 64, kInk, font);
    details_ = MakeText(world, card->GetNode(), "txt_AdDetails", At({0.5f, 0.0f}, {0, 120}, {800, 130}),
                        "A placeholder from the local ad network", 34, kInk, font);

    countdown_ = MakeText(world, fullArea, "txt_AdCountdown", At({0.5f, 0.0f}, {0, 330}, {900, 100}), "", 52,
                          kWhiteText, font);

    auto* close = MakeImage(world, fullArea, "btn_CloseAd", At({1.0f, 1.0f}, {-40, -60}, {260, 120}), kPaper);
    closeButton_ = close->GetNode();
    close->GetNode()->AddComponent<engine::Button>()->onClick.AddListener([this] {
        if (LocalAdNetwork* network = Network()) network->CloseFullScreenAd();
    });
    closeLabel_ = MakeText(world, close->GetNode(), "txt_Close", Fill(), "Close", 46, kInk, font);
    fullScreen_ = full;
    full->SetActive(false);

    // The banner strip along the bottom edge of the play area.
    engine::Node* bannerArea = MakePlayArea(world, root, "AdBannerArea");
    // Stretched across the full width of the bottom edge: the width comes from the anchors, the
    // height from size.y.
    Box strip{{0, 0}, {1, 0}, {0.5f, 0.0f}, {0, 0}, {0, kBannerHeight}};
    auto* banner = MakeImage(world, bannerArea, "AdBanner", strip, kPaper);
    banner->GetNode()->AddComponent<engine::Button>()->onClick.AddListener([this] {
        if (LocalAdNetwork* network = Network()) network->ClickBanner();
    });
    auto* tag =
        MakeImage(world, banner->GetNode(), "img_AdTag", At({0.0f, 0.5f}, {30, 0}, {110, 70}), kBadge);
    tag->raycastTarget = false;
    MakeText(world, tag->GetNode(), "txt_AdTag", Fill(), "Ad", 40, kInk, font);
    // The tag ends at 30 + 110 = 140, so the text starts at 170 with a gap of 30. It is aligned
    // left, replacing the centring MakeText applies, to stay next to the tag.
    MakeText(world, banner->GetNode(), "txt_Banner", At({0.0f, 0.5f}, {170, 0}, {860, 120}),
             "Banner advertisement placeholder", 40, kInk, font)
        ->alignment = engine::TextAnchor::MiddleLeft;
    banner_ = banner->GetNode();
    banner->GetNode()->SetActive(false);
}

// Resets every per-ad field, so an earned reward or a frame count from the last ad cannot carry
// over. This has to come before RefreshCountdown, which picks its text from rewarded_ and
// rewardEarned_.
void AdOverlay::PresentFullScreenAd(const FullScreenAd& ad) {
    showing_ = true;
    rewarded_ = ad.Type == AdType::RewardedVideo;
    rewardEarned_ = false;
    countdownLeft_ = ad.CountdownSeconds;
    shownFrames_ = 0;
    if (engine::Text* title = title_.Get())
        title->text = rewarded_ ? "Watch to earn your reward" : "Your ad here";
    if (engine::Text* details = details_.Get())
        details->text = ad.NetworkName + " \u00b7 " + (rewarded_ ? "rewarded" : "interstitial") + " \u00b7 " +
                        ad.AdUnitIdentifier;
    RefreshCountdown();
    // In None mode the node stays hidden, yet showing_ is true, so Update still brings the ad to
    // its close.
    if (engine::Node* full = fullScreen_.Get()) full->SetActive(mode_ != AdPresentation::None);
    engine::Log::Info(std::string("showing a ") + (rewarded_ ? "rewarded" : "interstitial") + " ad (" +
                          AdPresentationName(mode_) + ")",
                      kOrigin);
}

// The network's word alone marks the reward as earned; the countdown run in Update is for display
// and never grants anything.
void AdOverlay::RewardCountdownFinished() {
    rewardEarned_ = true;
    countdownLeft_ = 0;
    RefreshCountdown();
}

// Changes the display and does not tell the network. Calling it again is harmless, as happens when
// both the network and Update end the same ad.
void AdOverlay::DismissFullScreenAd() {
    showing_ = false;
    if (engine::Node* full = fullScreen_.Get()) full->SetActive(false);
}

// Stores the wish alone; RefreshBanner weighs it against the mode and the load state, now and
// again on each Update.
void AdOverlay::SetBannerVisible(bool visible) {
    bannerWanted_ = visible;
    RefreshBanner();
}

// Reports what is drawn, so in None mode it is false even while the network is showing an ad.
bool AdOverlay::FullScreenShown() const {
    engine::Node* full = fullScreen_.Get();
    return full && full->ActiveInHierarchy();
}

bool AdOverlay::BannerShown() const {
    engine::Node* banner = banner_.Get();
    return banner && banner->ActiveInHierarchy();
}

// Empty for an interstitial as well as when the label no longer exists.
std::string AdOverlay::CountdownText() const {
    engine::Text* countdown = countdown_.Get();
    return countdown ? countdown->text : std::string();
}

void AdOverlay::RefreshCountdown() {
    engine::Text* countdown = countdown_.Get();
    engine::Text* close = closeLabel_.Get();
    if (!countdown || !close) return;
    if (!rewarded_) {
        countdown->text.clear();
        close->text = "Close";
        return;
    }
    if (rewardEarned_) {
        countdown->text = "Reward earned";
        close->text = "Close";
    } else {
        // Rounded up, so 4.2 seconds left reads "5 s". The clamp stops negative numbers: if the
        // time runs out before the network reports the reward, the label stays at "0 s".
        const int seconds = static_cast<int>(std::ceil(countdownLeft_ > 0 ? countdownLeft_ : 0));
        countdown->text = "Reward in " + std::to_string(seconds) + " s";
        close->text = "Skip";  // closing now forfeits the reward
    }
}

void AdOverlay::RefreshBanner() {
    engine::Node* banner = banner_.Get();
    if (!banner) return;
    LocalAdNetwork* network = Network();
    const bool shown = bannerWanted_ && mode_ != AdPresentation::None && network && network->IsBannerLoaded();
    // The colour is read again on every refresh, so a change made while the banner is up appears
    // with the next Update.
    if (shown)
        if (auto* image = banner->GetComponent<engine::Image>())
            image->color = FromRgba(network->BannerBackgroundColor());
    // Runs each frame, so the node is touched just when its state has to change.
    if (banner->ActiveSelf() != shown) banner->SetActive(shown);
}

void AdOverlay::Update() {
    // The banner appears once it has loaded, which may be after it was asked for.
    RefreshBanner();
    if (!showing_) return;
    LocalAdNetwork* network = Network();
    // Covers an ad that ended without a dismissal reaching this overlay, and a network that is
    // gone; otherwise the backdrop would stay up and block the game.
    if (!network || !network->IsShowingFullScreenAd()) {
        DismissFullScreenAd();
        return;
    }
    ++shownFrames_;
    // With kInstantFrames at 3, the close comes on the third Update after the ad was presented at
    // the earliest. A rewarded ad waits longer if need be, since closing before the reward is
    // reported would forfeit it.
    if (mode_ != AdPresentation::Placeholder) {
        // The ad has played to its end once the network has reported it displayed (and, for a rewarded
        // ad, the reward).
        if (shownFrames_ >= kInstantFrames && (!rewarded_ || rewardEarned_)) network->CloseFullScreenAd();
        // The close depends on counting frames, so frames must keep coming even when nothing else
        // on screen moves.
        GetWorld().KeepRunning();
        return;
    }
    if (rewarded_ && !rewardEarned_) {
        // Whole seconds before and after the step are compared, so the label is rewritten just
        // when its number changes: 4.9 to 4.65 stays at 5, while 4.1 to 3.85 goes from 5 to 4.
        const int before = static_cast<int>(std::ceil(countdownLeft_));
        countdownLeft_ -= GetWorld().GetClock().DeltaTime();
        if (static_cast<int>(std::ceil(countdownLeft_ > 0 ? countdownLeft_ : 0)) != before)
            RefreshCountdown();
        // Waking four times a second is enough for a label that counts whole seconds.
        GetWorld().WakeIn(0.25);
    }
}

// Returns null, after logging an error, when there is no current world or it has no facade. That
// check precedes CreateNode, so a failed call leaves no node behind. Each successful call creates
// another overlay and makes it the presenter; the node holds the component, so the caller must not
// delete the result.
AdOverlay* InstallAdPresenter(AdPresentation mode) {
    engine::World* world = engine::World::Current();
    SDKFacade* facade = world ? SDKFacade::FindIn(*world) : nullptr;
    if (!facade) {
        engine::Log::Error("no SDK facade yet: the ads cannot be shown (install after the start scene)",
                           kOrigin);
        return nullptr;
    }
    engine::Node* node = world->CreateNode("AdOverlay");
    auto* overlay = node->AddComponent<AdOverlay>();
    overlay->Attach(facade, mode);
    return overlay;
}

}  // namespace cubefill
