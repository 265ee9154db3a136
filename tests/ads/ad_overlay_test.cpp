// The on-screen ads: what each presentation mode draws, and that the game's ad actions run only when the
// player has closed (or, for rewards, watched) the ad.
#include <gtest/gtest.h>

#include <ostream>

#include "ads/ad_overlay.h"
#include "ads/sdk_facade.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "support/game_fixture.h"

using namespace cubefill;

namespace {

// Runs the whole game with the ad overlay installed and registers two ad actions that only count
// their calls, so a test can tell whether an ad ended in its action. The pointers stay null and
// the counts zero until BootWith has run, so it comes first in each test.
class AdOverlayTest : public GameFixture {
  protected:
    // Boots the game with the overlay in `mode` and waits until the full-screen formats are loaded.
    void BootWith(AdPresentation mode) {
        Boot();
        overlay = InstallAdPresenter(mode);
        ASSERT_NE(overlay, nullptr);
        facade = SDKFacade::Instance();
        // The names "TestInter" and "TestReward" are the keys the tests later pass to
        // OnPlayInserAD and OnPlayRewardAD; an action under another name would leave its counter
        // at zero.
        facade->AddADAction("TestInter",
                            SDKFacade::ADAction::Bind(this, "inter", [this] { ++interActions; }));
        facade->AddADAction("TestReward",
                            SDKFacade::ADAction::Bind(this, "reward", [this] { ++rewardActions; }));
        LocalAdNetwork& network = facade->AdNetwork();
        // With ads turned off no interstitial ever loads.
        const bool interstitials = mode != AdPresentation::None;
        // In None mode the first clause is true at once, so only the rewarded ad is waited for;
        // waiting for an interstitial there would never end in success.
        ASSERT_TRUE(RunUntil([&] {
            return (!interstitials || network.IsInterstitialReady(facade->InterstitialAdUnitId())) &&
                   network.IsRewardedAdReady(facade->RewardedAdUnitId());
        }));
    }
    LocalAdNetwork& Network() { return facade->AdNetwork(); }
    std::string CloseLabel() {
        engine::Node* label = overlay->CloseButtonNode()->Find("txt_Close");
        return label ? label->GetComponent<engine::Text>()->text : std::string("<none>");
    }

    AdOverlay* overlay = nullptr;
    SDKFacade* facade = nullptr;
    int interActions = 0;
    int rewardActions = 0;
};

TEST_F(AdOverlayTest, PlaceholderInterstitialIsLabelledAndWaitsForTheCloseButton) {
    BootWith(AdPresentation::Placeholder);
    facade->OnPlayInserAD("TestInter");
    Frames(2);
    ASSERT_TRUE(overlay->FullScreenShown());
    engine::Node* label = overlay->FullScreenNode()->Find("AdFullScreenArea/img_AdBadge/txt_AdLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<engine::Text>()->text, "ADVERTISEMENT");
    // An interstitial has no countdown, and its button says "Close" from the start, where an
    // unfinished rewarded ad says "Skip".
    EXPECT_EQ(overlay->CountdownText(), "");
    EXPECT_EQ(CloseLabel(), "Close");

    // Far longer than a self-closing interstitial lasts: the player decides when it ends.
    Frames(10 * 60);
    EXPECT_TRUE(Network().IsShowingFullScreenAd());
    EXPECT_EQ(interActions, 0);

    // The action runs on the close, not on the show: the count is still 0 after 600 frames and
    // becomes exactly 1 here.
    TapUI(overlay->CloseButtonNode());
    Frames(3);
    EXPECT_FALSE(Network().IsShowingFullScreenAd());
    EXPECT_FALSE(overlay->FullScreenShown());
    EXPECT_EQ(interActions, 1);
}

TEST_F(AdOverlayTest, TappingTheAdBodyIsAClickNotAClose) {
    BootWith(AdPresentation::Placeholder);
    int clicks = 0;
    Network().Events(AdType::Interstitial).OnAdClickedEvent = [&](const std::string&, const AdInfo&) {
        ++clicks;
    };
    facade->OnPlayInserAD("TestInter");
    Frames(2);
    // The middle of the screen is ad body, away from the close button, so this tap must raise the
    // click event and leave the ad up.
    Tap({static_cast<float>(world.GetScreen().width) * 0.5f,
         static_cast<float>(world.GetScreen().height) * 0.5f});
    Frames(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(Network().IsShowingFullScreenAd());
    EXPECT_EQ(interActions, 0);
}

TEST_F(AdOverlayTest, RewardedPlaceholderCountsDownAndPaysOnlyWhenWatchedToTheEnd) {
    BootWith(AdPresentation::Placeholder);
    const double countdown = Network().Config().RewardedCountdownSeconds;
    // The skip below comes about two seconds in, so a shorter countdown could already have paid
    // the reward by then.
    ASSERT_GE(countdown, 3.0);

    // Skipped early: no reward.
    facade->OnPlayRewardAD("TestReward");
    Frames(2);
    ASSERT_TRUE(overlay->FullScreenShown());
    // The label shows the seconds left rounded up. With a 5 s countdown, 2 frames leave about 4.97
    // s, shown as 5; 120 more leave about 2.97 s, shown as 3, which is the "- 2" expected further
    // down.
    EXPECT_EQ(overlay->CountdownText(), "Reward in " + std::to_string(static_cast<int>(countdown)) + " s");
    EXPECT_EQ(CloseLabel(), "Skip");
    Frames(2 * 60);
    EXPECT_EQ(overlay->CountdownText(),
              "Reward in " + std::to_string(static_cast<int>(countdown) - 2) + " s");
    TapUI(overlay->CloseButtonNode());
    Frames(3);
    EXPECT_FALSE(Network().IsShowingFullScreenAd());
    EXPECT_EQ(rewardActions, 0);

    // Watched to the end: the reward, then the player closes.
    ASSERT_TRUE(RunUntil([&] { return Network().IsRewardedAdReady(facade->RewardedAdUnitId()); }));
    facade->OnPlayRewardAD("TestReward");
    // Ten frames past the end, so rounding in the frame count cannot stop short: 5 s gives 310
    // frames.
    Frames(static_cast<int>(countdown * 60) + 10);
    EXPECT_EQ(overlay->CountdownText(), "Reward earned");
    EXPECT_EQ(CloseLabel(), "Close");
    EXPECT_TRUE(Network().IsShowingFullScreenAd());
    // Earning the reward changes only the labels; the action is held back until the player closes
    // the ad.
    EXPECT_EQ(rewardActions, 0);
    TapUI(overlay->CloseButtonNode());
    Frames(3);
    // The count covers both rounds, so 1 also shows that the skipped ad paid nothing later.
    EXPECT_EQ(rewardActions, 1);
}

// One row of expectations: the mode to boot with, and whether the overlay should draw full-screen
// ads and the banner in it.
struct QuickMode {
    AdPresentation mode;
    bool drawsFullScreen;
    bool drawsBanner;
};

// GoogleTest finds this by argument-dependent lookup and prints the mode's name for a failing
// parameter; without it the struct would appear as raw bytes.
void PrintTo(const QuickMode& q, std::ostream* os) {
    *os << AdPresentationName(q.mode);
}

class AdQuickModeTest : public AdOverlayTest, public ::testing::WithParamInterface<QuickMode> {};

// Instant mode finishes every ad within a few frames without a tap.
TEST_P(AdQuickModeTest, AdsEndByThemselvesAndRewardsArePaid) {
    const QuickMode quick = GetParam();
    BootWith(quick.mode);
    bool drawn = false;

    facade->OnPlayInserAD("TestInter");
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        // An instant ad can come and go within the ten frames, so it is looked for after each one.
        // The flag is shared by the interstitial and the rewarded ad and is set if either was
        // drawn.
        drawn = drawn || overlay->FullScreenShown();
    }
    EXPECT_FALSE(Network().IsShowingFullScreenAd());
    EXPECT_EQ(interActions, 1);

    ASSERT_TRUE(RunUntil([&] { return Network().IsRewardedAdReady(facade->RewardedAdUnitId()); }));
    facade->OnPlayRewardAD("TestReward");
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        drawn = drawn || overlay->FullScreenShown();
    }
    EXPECT_FALSE(Network().IsShowingFullScreenAd());
    EXPECT_EQ(rewardActions, 1);
    EXPECT_EQ(drawn, quick.drawsFullScreen);

    facade->OnShowBannerAD(true);
    ASSERT_TRUE(RunUntil([&] { return Network().IsBannerLoaded(); }));
    Frames(2);
    EXPECT_EQ(overlay->BannerShown(), quick.drawsBanner);
}

INSTANTIATE_TEST_SUITE_P(Modes, AdQuickModeTest,
                         ::testing::Values(QuickMode{AdPresentation::Instant, true, true}),
                         [](const ::testing::TestParamInfo<QuickMode>& info) {
                             // The name becomes the last part of the test's name and must stay
                             // unique and made of letters, digits or underscores, as GoogleTest
                             // requires.
                             return std::string(AdPresentationName(info.param.mode));
                         });

// With no ads the level flow never waits on an interstitial: the gate says no, as for an unfilled ad,
// and the banner never comes; a rewarded ad still pays at once.
TEST_F(AdOverlayTest, NoAdsMeansTheInterstitialGateSaysNoAndNoBannerLoads) {
    BootWith(AdPresentation::None);
    // Gives an interstitial ample time to load, so "not ready" means that none comes rather than
    // that it was asked too early.
    Frames(600);
    EXPECT_FALSE(Network().IsInterstitialReady(facade->InterstitialAdUnitId()));
    EXPECT_FALSE(facade->IsCanPlayInserAD(50, "Stage"));
    facade->OnShowBannerAD(true);
    Frames(120);
    EXPECT_FALSE(Network().IsBannerLoaded());
    EXPECT_FALSE(overlay->BannerShown());
    ASSERT_TRUE(RunUntil([&] { return Network().IsRewardedAdReady(facade->RewardedAdUnitId()); }));
    facade->OnPlayRewardAD("TestReward");
    Frames(10);
    EXPECT_EQ(rewardActions, 1);
}

TEST_F(AdOverlayTest, BannerIsAStripAlongTheBottomEdge) {
    BootWith(AdPresentation::Placeholder);
    EXPECT_FALSE(overlay->BannerShown());
    facade->OnShowBannerAD(true);
    ASSERT_TRUE(RunUntil([&] { return overlay->BannerShown(); }));
    // 1080 x 1920: one canvas unit is one pixel.
    const auto corners = overlay->BannerNode()->GetComponent<engine::RectTransform>()->GetWorldCorners();
    // Corner 0 is the bottom left and corner 2 the top right, so these four values fix a strip
    // across the full width, from the bottom edge up to kBannerHeight.
    EXPECT_NEAR(corners[0].x, 0.0f, 0.5f);
    EXPECT_NEAR(corners[0].y, 0.0f, 0.5f);
    EXPECT_NEAR(corners[2].x, 1080.0f, 0.5f);
    EXPECT_NEAR(corners[2].y, AdOverlay::kBannerHeight, 0.5f);
    // In the background colour the ad service asked for: opaque white.
    auto* strip = overlay->BannerNode()->GetComponent<engine::Image>();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->color, glm::vec4(1.0f));
}

TEST(AdPresentationNames, ParseTheCommandLineWords) {
    struct Case {
        const char* text;
        bool ok;
        AdPresentation mode;
    };
    // Words match by exact case, so "None" is refused. Rows that fail expect Placeholder, the
    // value mode holds before the call.
    const Case cases[] = {{"placeholder", true, AdPresentation::Placeholder},
                          {"instant", true, AdPresentation::Instant},
                          {"none", true, AdPresentation::None},
                          {"None", false, AdPresentation::Placeholder},
                          {"", false, AdPresentation::Placeholder}};
    for (const Case& c : cases) {
        AdPresentation mode = AdPresentation::Placeholder;
        EXPECT_EQ(ParseAdPresentation(c.text, &mode), c.ok) << c.text;
        EXPECT_EQ(mode, c.mode) << c.text;
        if (c.ok) {
            EXPECT_STREQ(AdPresentationName(mode), c.text);
        }
    }
}

}  // namespace
