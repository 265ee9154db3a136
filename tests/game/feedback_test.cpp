// What a player feels and hears, and when things happen: the light haptic at pick-up and release, the
// placement sound, each HUD button's haptic and click (the skip has neither), the sound switch and the
// music, the hint's count and its ad, the once-only statistics on a retry, the banner, and the timings
// of the pause between waves and of a level's end, checked against the frame they fall due in.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ads/sdk_facade.h"
#include "audio/audio_manager.h"
#include "board/block_item.h"
#include "board/map_manager.h"
#include "core/game_events.h"
#include "engine/assets/asset.h"
#include "engine/audio/audio_source.h"
#include "engine/platform/haptics.h"
#include "engine/render/mesh_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/timeline/timeline_player.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "input/touch_manager.h"
#include "screens/board_panel.h"
#include "screens/finished_panel.h"
#include "showcase/display_stand.h"
#include "support/game_fixture.h"
#include "ui/ui_manager.h"

using namespace cubefill;

namespace {

constexpr double kFrame = 1.0 / 60.0;

class FeedbackTest : public GameFixture {
  protected:
    // Level 4 entered and started with its start button; rewarded ads load at once and pay at once.
    void Play(PlayerData player) {
        player.levelId = 4;
        Boot(player);
        LocalAdNetworkConfig config = SDKFacade::Instance()->AdNetwork().Config();
        config.LoadLatencySeconds = 0;
        config.InitLatencySeconds = 0;
        config.RewardedCountdownSeconds = 0;
        config.InterstitialsOn = false;
        SDKFacade::Instance()->AdNetwork().SetConfig(config);
        Frames(121 + 65);
        panel = dynamic_cast<BoardPanel*>(UIManager::Instance()->CachedPanel(BoardPanel::PanelName));
        ASSERT_NE(panel, nullptr);
        TapUI(panel->btn_Start->GetNode());
        Frames(40);
        ASSERT_FALSE(Board()->CurrentBlockItems.empty());
    }

    static std::string Playing(engine::AudioSource* source) {
        if (!source || !source->IsPlaying() || !source->Clip()) return "";
        const std::string& name = source->Clip()->Name();
        return name.substr(name.find_last_of('/') + 1);
    }
    std::string ShortSound() const { return Playing(AudioManager::Instance()->SingleSource()); }
    std::string Music() const { return Playing(AudioManager::Instance()->BackgroundSource()); }
    // Lets every short sound end, so the next one is seen starting.
    void Quiet() {
        ASSERT_TRUE(RunUntil([&] { return ShortSound().empty(); }, 5 * 60));
    }

    BlockItem* TrayBlock() const {
        for (BlockItem* item : Board()->CurrentBlockItems)
            if (!item->IsFixed() && item->isClick && item->GetNode()->LocalScale().x > 0.99f) return item;
        return nullptr;
    }
    double Now() const { return world.GetClock().GameTime(); }

    BoardPanel* panel = nullptr;
};

// Picking a block up and letting it go each give one light haptic while vibration is on, none while it
// is off; the right drop plays the placement sound only while sound is on. The parameter: both on.
class PickUpFeedbackTest : public FeedbackTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PickUpFeedbackTest, PickUpAndReleaseGiveAHapticEachAndThePlacementItsSound) {
    const bool on = GetParam();
    PlayerData player;
    player.IsVibration = on;
    player.IsSound = on;
    Play(player);
    Quiet();
    BlockItem* item = TrayBlock();
    ASSERT_NE(item, nullptr);
    engine::InputState& input = world.GetInput();
    const int before = engine::Haptics::RequestCount();
    input.QueuePointerDown(ScreenOf(item->GetNode()->Position()));
    Frames(1);
    ASSERT_EQ(TouchManager::Instance()->mDragTransform, item);
    EXPECT_EQ(engine::Haptics::RequestCount(), before + (on ? 1 : 0)) << "pick-up";
    input.QueuePointerUp(input.PointerPosition());
    Frames(1);
    EXPECT_EQ(engine::Haptics::RequestCount(), before + (on ? 2 : 0)) << "release";
    Frames(10);
    Quiet();

    ASSERT_TRUE(RunUntil([&] { return TrayBlock() != nullptr; }, 60));
    item = TrayBlock();
    ASSERT_TRUE(DragBlockHome(item));
    ASSERT_TRUE(item->IsFixed());
    EXPECT_EQ(ShortSound(), on ? "zhengque.wav" : "") << "the placement sound";
}

INSTANTIATE_TEST_SUITE_P(VibrationAndSound, PickUpFeedbackTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// Every HUD button gives a light haptic and the click sound; the skip gives neither. A free hint is
// counted down and saved at once.
TEST_F(FeedbackTest, HudButtonsGiveAHapticAndAClickButTheSkipNeither) {
    struct Case {
        const char* button;
        bool feedback;
    } cases[] = {{"btn_Hint", true}, {"btn_Setting", true}, {"btn_Retry", true}, {"btn_Skip", false}};
    PlayerData player;
    player.TipCount = 2;
    Play(player);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Frames(70);  // past the hint's and the retry's one-second locks
        Quiet();
        const int before = engine::Haptics::RequestCount();
        engine::Button* button = nullptr;
        const std::string name = c.button;
        if (name == "btn_Hint") button = panel->btn_Hint.Get();
        if (name == "btn_Setting") button = panel->btn_Setting.Get();
        if (name == "btn_Retry") button = panel->btn_Retry.Get();
        if (name == "btn_Skip") button = panel->btn_Skip.Get();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(RunUntil([&] { return !Board()->CurrentBlockItems.empty() && TrayBlock(); }, 120));
        TapUI(button->GetNode());
        EXPECT_EQ(engine::Haptics::RequestCount(), before + (c.feedback ? 1 : 0));
        EXPECT_EQ(ShortSound(), c.feedback ? "anniu.wav" : "");
        if (name == "btn_Hint") {
            EXPECT_EQ(Root()->GetPlayerData().TipCount, 1);
            EXPECT_EQ(LoadPlayerData().TipCount, 1) << "a free hint is saved as spent";
        }
        if (name == "btn_Setting") TapUI(panel->btn_Setting->GetNode());  // folded away again
        if (name == "btn_Skip") {
            EXPECT_EQ(Stat("Reward_LevelSkip_Try", 4), 1);
        }
    }
}

// The sound switch stops the music and saves; switched back on, the music plays again, looping.
TEST_F(FeedbackTest, TheSoundSwitchStopsAndRestartsTheLoopingMusic) {
    Play(PlayerData{});
    EXPECT_EQ(Music(), "bgmusic.mp3");
    EXPECT_TRUE(AudioManager::Instance()->BackgroundSource()->Loop());
    TapUI(panel->btn_Setting->GetNode());
    Frames(40);
    TapUI(panel->btn_Sound->GetNode());
    EXPECT_FALSE(Root()->GetPlayerData().IsSound);
    EXPECT_FALSE(LoadPlayerData().IsSound);
    Frames(3 * 60);  // past any fade
    EXPECT_EQ(Music(), "");
    TapUI(panel->btn_Sound->GetNode());
    EXPECT_TRUE(LoadPlayerData().IsSound);
    Frames(2);
    EXPECT_EQ(Music(), "bgmusic.mp3");
    EXPECT_TRUE(AudioManager::Instance()->BackgroundSource()->Loop());
}

// With no free hint left the hint plays the rewarded ad and the hint comes with its reward.
TEST_F(FeedbackTest, APaidHintPlaysItsAdAndTheRewardGivesTheHint) {
    PlayerData player;
    player.TipCount = 0;
    Play(player);
    ASSERT_TRUE(RunUntil(
        [&] {
            return SDKFacade::Instance()->AdNetwork().IsRewardedAdReady(
                SDKFacade::Instance()->RewardedAdUnitId());
        },
        120));
    TapUI(panel->btn_Hint->GetNode());
    EXPECT_EQ(Stat("Reward_LevelTips_Try", 4), 1);
    EXPECT_TRUE(SDKFacade::Instance()->AdNetwork().IsShowingFullScreenAd());
    ASSERT_TRUE(RunUntil([&] { return Stat("Level_Tips", 4) == 1; }, 60));
    EXPECT_EQ(Root()->GetPlayerData().TipCount, 0);
}

// A retry enters the level again: "Level_Enter" every time, "Once_Enter" only the first time. The
// banner is up from the level's entry on.
TEST_F(FeedbackTest, ARetrySendsTheEnterEventAgainButNotTheOnceOnlyOne) {
    Play(PlayerData{});
    EXPECT_TRUE(SDKFacade::Instance()->AdNetwork().IsBannerVisible());
    TapUI(panel->btn_Retry->GetNode());
    EXPECT_EQ(Stat("Level_Enter", 4), 2);
    EXPECT_EQ(Stat("Once_Enter", 4), 1);
    EXPECT_EQ(Stat("Level_Start", 4), 2);
    EXPECT_EQ(Stat("Once_Start", 4), 1);
}

// A cleared wave: praise and the success sound at once, the next wave 0.75 s later. The last wave:
// the board panel goes 0.5 s after the level completes, the level-complete screen comes at 4 s.
TEST_F(FeedbackTest, ThePauseBetweenWavesAndTheLevelsEndFallDueOnTheirFrames) {
    Play(PlayerData{});
    double praisedAt = -1, dealtAt = -1;
    Subscription praise = events::ShowPraise.Listen([&] {
        if (praisedAt < 0) praisedAt = Now();
    });
    Subscription dealt = events::UpdateLevelPrg.Listen([&](int index) {
        if (index == 1) dealtAt = Now();
    });
    for (int guard = 0; guard < 64 && praisedAt < 0; ++guard) {
        ASSERT_TRUE(RunUntil([&] { return TrayBlock() != nullptr || praisedAt >= 0; }, 5 * 60));
        if (praisedAt < 0 && TrayBlock()) DragBlockHome(TrayBlock());
    }
    ASSERT_GE(praisedAt, 0);
    EXPECT_EQ(ShortSound(), "success.mp3");
    ASSERT_TRUE(RunUntil([&] { return dealtAt >= 0; }, 120));
    EXPECT_GE(dealtAt - praisedAt, 0.75 - 1e-6) << "dealt a frame early or more";
    EXPECT_LT(dealtAt - praisedAt, 0.75 + kFrame + 1e-6) << "dealt a frame late or more";

    // The rest by the skip (the reward pays at once); the level completes when the last block settles.
    Frames(40);
    TapUI(panel->btn_Skip->GetNode());
    ASSERT_TRUE(RunUntil([&] { return Stat("Level_Complete", 4) == 1; }, 10 * 60));
    const double endAt = Now();
    double closedAt = -1, finishedAt = -1;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (closedAt < 0 && !UIManager::Instance()->IsShown(BoardPanel::PanelName)) closedAt = Now();
            if (finishedAt < 0 && UIManager::Instance()->IsShown(FinishedPanel::PanelName))
                finishedAt = Now();
            return finishedAt >= 0;
        },
        6 * 60));
    EXPECT_GE(closedAt - endAt, 0.5 - 1e-6);
    EXPECT_LT(closedAt - endAt, 0.5 + kFrame + 1e-6);
    EXPECT_GE(finishedAt - endAt, 4.0 - 1e-6);
    EXPECT_LT(finishedAt - endAt, 4.0 + kFrame + 1e-6);
}

// A press anywhere between a level's end and its complete screen opens the screen in that frame, with
// the showcase transition at its end and its fanfare played once; without a press the screen comes at 4 s
// (above). Either way the level is completed, counted and saved once, and the steps the press cut short
// never run later: NEXT LEVEL tapped at once, the next level stays in play past the 4 s mark.
struct EndPress {
    const char* name;
    double at;     // seconds after the level's end
    bool onRetry;  // pressed on the HUD's retry button (still on screen before 0.5 s)
};
void PrintTo(const EndPress& p, std::ostream* os) {
    *os << p.name;
}

class LevelEndPressTest : public FeedbackTest, public ::testing::WithParamInterface<EndPress> {};

TEST_P(LevelEndPressTest, APressOpensTheCompleteScreenInItsFrameAndTheLevelCompletesOnce) {
    const EndPress press = GetParam();
    Play(PlayerData{});
    const glm::vec2 retryAt = [&] {
        const auto corners =
            panel->btn_Retry->GetNode()->GetComponent<engine::RectTransform>()->GetWorldCorners();
        return glm::vec2((corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f);
    }();
    TapUI(panel->btn_Skip->GetNode());
    ASSERT_TRUE(RunUntil([&] { return Stat("Level_Complete", 4) == 1; }, 10 * 60));
    const double endAt = Now();
    const int pressFrames = static_cast<int>(press.at * 60.0 + 0.5);
    UIManager* ui = UIManager::Instance();
    // The fanfare is started once, whether the press comes before it is due or after (a start is a
    // frame where it plays from nearer its beginning than the frame before).
    int fanfares = 0;
    float fanfareAt = -1.0f;
    const auto lookForFanfare = [&] {
        engine::AudioSource* single = AudioManager::Instance()->SingleSource();
        const bool playing = ShortSound() == "win.MP3";
        const float at = playing ? single->Time() : -1.0f;
        if (playing && (fanfareAt < 0.0f || at < fanfareAt)) ++fanfares;
        fanfareAt = at;
    };
    for (int f = 0; f < pressFrames - 1; ++f) {
        Frames(1);
        lookForFanfare();
    }
    ASSERT_FALSE(ui->IsShown(FinishedPanel::PanelName)) << "open before the press";
    ASSERT_EQ(ui->IsShown(BoardPanel::PanelName), press.at < 0.5);

    const glm::vec2 where =
        press.onRetry ? retryAt : glm::vec2(world.GetScreen().width * 0.5f, world.GetScreen().height * 0.4f);
    world.GetInput().QueuePointerDown(where);
    Frames(1);
    EXPECT_TRUE(ui->IsShown(FinishedPanel::PanelName)) << "not open in the frame of the press";
    EXPECT_LT(Now() - endAt, 4.0 - 1e-6);
    EXPECT_FALSE(ui->IsShown(BoardPanel::PanelName));
    EXPECT_FALSE(Game()->LevelEnd().Running());
    DisplayStand* stand = DisplayStand::Instance();
    ASSERT_NE(stand->playableDirector, nullptr);
    EXPECT_NEAR(stand->playableDirector->Time(), stand->playableDirector->Duration(), 1e-9)
        << "the transition is not at its end";
    EXPECT_EQ(Game()->mainCameraGo->Parent(), stand->cameraParentTrans);
    // The fanfare is due 1.5 s after the end: a press before then plays it at once.
    if (press.at < 1.5) {
        EXPECT_EQ(ShortSound(), "win.MP3") << "the fanfare";
    }
    lookForFanfare();
    world.GetInput().QueuePointerUp(where);
    for (int f = 0; f < 60; ++f) {
        Frames(1);
        lookForFanfare();
    }
    EXPECT_EQ(fanfares, 1) << "the fanfare played " << fanfares << " times";

    auto* finished = dynamic_cast<FinishedPanel*>(ui->CachedPanel(FinishedPanel::PanelName));
    ASSERT_NE(finished, nullptr);
    ASSERT_TRUE(RunUntil([&] { return finished->btn_Next->GetNode()->ActiveInHierarchy(); }, 2 * 60));
    EXPECT_EQ(Stat("Level_Complete", 4), 1);
    EXPECT_EQ(Stat("Once_Complete", 4), 1);
    EXPECT_EQ(Stat("Level_Retry", 4), 0) << "the press went to the retry button";
    EXPECT_EQ(Root()->GetPlayerData().levelOnceCompleteId, 4);
    EXPECT_EQ(Root()->GetPlayerData().levelId, 4);

    // NEXT LEVEL at once: the 4 s the untouched sequence would have taken pass over the next level
    // without the complete screen coming back.
    TapUI(finished->btn_Next->GetNode());
    EXPECT_EQ(Root()->GetPlayerData().levelId, 5);
    while (Now() - endAt < 4.0 + 0.5) {
        ASSERT_FALSE(ui->IsShown(FinishedPanel::PanelName)) << "opened again at " << Now() - endAt << " s";
        ASSERT_TRUE(ui->IsShown(BoardPanel::PanelName));
        Frames(1);
    }
    EXPECT_EQ(Stat("Level_Complete", 4), 1);
    EXPECT_EQ(Stat("Level_Complete", 5), 0);
}

INSTANTIATE_TEST_SUITE_P(EndOfLevel, LevelEndPressTest,
                         ::testing::Values(EndPress{"OnTheBoardBeforeItCloses", 0.2, false},
                                           EndPress{"OnTheRetryButton", 0.3, true},
                                           EndPress{"InTheShowcaseTransition", 2.0, false},
                                           EndPress{"AfterTheTransitionEnds", 3.5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The showcase borrows the camera, the light and the finished cubes for its transition; NEXT LEVEL gives
// them back: camera and light where the level flow found them, the cubes under "MapContainer" again,
// unmoved, unscaled and unrotated.
TEST_F(FeedbackTest, NextLevelGivesTheCameraTheLightAndTheCubesBack) {
    Play(PlayerData{});
    TapUI(panel->btn_Skip->GetNode());
    ASSERT_TRUE(RunUntil([&] { return UIManager::Instance()->IsShown(FinishedPanel::PanelName); }, 10 * 60));
    auto* finished =
        dynamic_cast<FinishedPanel*>(UIManager::Instance()->CachedPanel(FinishedPanel::PanelName));
    ASSERT_NE(finished, nullptr);
    ASSERT_TRUE(RunUntil([&] { return finished->btn_Next->GetNode()->ActiveInHierarchy(); }, 5 * 60));
    GameManager* game = Game();
    ASSERT_NE(game->mCubeParent->Parent(), game->mapContainer) << "the showcase did not take the cubes";
    TapUI(finished->btn_Next->GetNode());
    ASSERT_EQ(Root()->GetPlayerData().levelId, 5);

    EXPECT_NEAR(glm::distance(game->mainCameraGo->Position(), game->cameraPos), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(game->mainCameraGo->EulerAngles(), game->cameraRot), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(game->lightGo->Position(), game->lightPos), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(game->lightGo->EulerAngles(), game->lightRot), 0.0f, 1e-3f);
    engine::Node* cubes = game->mCubeParent;
    EXPECT_EQ(cubes->Parent(), game->mapContainer);
    EXPECT_EQ(cubes->LocalPosition(), Vector3(0.0f));
    EXPECT_EQ(cubes->LocalScale(), Vector3(1.0f));
    EXPECT_NEAR(std::abs(cubes->LocalRotation().w), 1.0f, 1e-6f);

    // Level 4's blank wall and fillers were cubes with their shared sides left out; taken from the pool
    // for level 5's picture they are whole cubes again (a missing side shows as a dark hole).
    TapUI(panel->btn_Start->GetNode());
    Frames(40);
    TapUI(panel->btn_Skip->GetNode());
    ASSERT_TRUE(RunUntil([&] { return UIManager::Instance()->IsShown(FinishedPanel::PanelName); }, 10 * 60));
    size_t looked = 0;
    for (size_t b = 0; b < game->mCubeParent->ChildCount(); ++b) {
        engine::Node* block = game->mCubeParent->GetChild(b);
        if (!block->GetComponent<BlockItem>()) continue;
        for (size_t i = 0; i < block->ChildCount(); ++i, ++looked) {
            auto* renderer = block->GetChild(i)->GetComponent<engine::MeshRenderer>();
            ASSERT_NE(renderer, nullptr);
            EXPECT_EQ(renderer->Mesh(), engine::MeshLibrary::OpenCubeName(0))
                << "block " << b << " cube " << i;
        }
    }
    EXPECT_GT(looked, 0u);
}

// Level 1 shows the guide hand with its first wave; an earned skip closes it, as a hint or a pick-up
// would.
TEST_F(FeedbackTest, AnEarnedSkipClosesTheGuideHand) {
    PlayerData player;
    Boot(player);
    LocalAdNetworkConfig config = SDKFacade::Instance()->AdNetwork().Config();
    config.LoadLatencySeconds = 0;
    config.RewardedCountdownSeconds = 0;
    config.InterstitialsOn = false;
    SDKFacade::Instance()->AdNetwork().SetConfig(config);
    Frames(121);
    panel = dynamic_cast<BoardPanel*>(UIManager::Instance()->CachedPanel(BoardPanel::PanelName));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(RunUntil([&] { return panel->img_Hand->GetNode()->ActiveInHierarchy(); }, 5 * 60));
    Frames(40);  // the buttons have popped in
    ASSERT_TRUE(panel->img_Hand->GetNode()->ActiveInHierarchy());
    TapUI(panel->btn_Skip->GetNode());
    ASSERT_TRUE(RunUntil([&] { return Stat("Level_Skip", 1) == 1; }, 60));
    EXPECT_FALSE(panel->img_Hand->GetNode()->ActiveInHierarchy());
}

}  // namespace
