// The in-level HUD as a player meets it: the level label and progress marks, the first start, the hint
// and retry locks, the settings fold-out, and the notices for a broken level and a failed save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ads/ad_overlay.h"
#include "board/map_manager.h"
#include "core/game_events.h"
#include "engine/anim/animation.h"
#include "engine/platform/haptics.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "input/touch_manager.h"
#include "screens/board_panel.h"
#include "screens/select_level_panel.h"
#include "screens_fixture.h"

using namespace cubefill;

namespace {

// Fixture for the HUD tests. Booting, taps, frame stepping and saved-data access come from
// ScreensTest, and the class adds the way into a running level. Tests then either tap real buttons
// or call the panel's handlers and broadcast game events directly, and read the result from the
// panel's public fields, the player data and the statistics.
class BoardPanelTest : public ScreensTest {
  protected:
    BoardPanel* Panel() const { return PanelOf<BoardPanel>(BoardPanel::PanelName); }

    // Boots on `levelId` with ads off, past the loading screen and the first start.
    void PlayLevel(int levelId, int tipCount = 2) {
        PlayerData player;
        player.levelId = levelId;
        player.TipCount = tipCount;
        Boot(player);
        NoAds();
        // 121 frames pass the loading screen and 65 more let the start button appear. With fewer,
        // the check on btn_Start below fails, because the button is still hidden right after the
        // first 121.
        Frames(121 + 65);
        ASSERT_NE(Panel(), nullptr);
        ASSERT_TRUE(Shown(Panel()->btn_Start.Get()));
        TapUI(Panel()->btn_Start->GetNode());  // a level other than 1 waits for it on the first start
        Frames(40);                            // the buttons pop in
    }

    static float Width(const engine::Component* c) {
        return engine::RectTransform::Of(c->GetNode())->GetRect().width;
    }
};

// A plain TEST, since IntroductionText needs no booted game. It has a suite name of its own
// because GoogleTest does not allow TEST and TEST_F in one suite. The fourth case is a single
// accented letter stored as two UTF-8 bytes, so the length must be counted in characters: "AB" is
// also two bytes but stays unquoted.
TEST(BoardPanelText, OneCharacterNamesAreLetters) {
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {{"A", "LETTER \"A\""},
                 {"Heart", "Heart"},
                 {"AB", "AB"},
                 {"\xC3\x89", "LETTER \"\xC3\x89\""},
                 {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(BoardPanel::IntroductionText(c.name), c.shown) << c.name;
}

TEST_F(BoardPanelTest, LetterLevelIsLabelledWithLetterAndQuotes) {
    PlayLevel(3);  // the catalogue's third level is the letter A
    BoardPanel* panel = Panel();
    EXPECT_EQ(panel->txt_Introduction->text, "LETTER \"A\"");
    EXPECT_TRUE(Shown(panel->txt_Introduction.Get()));
    EXPECT_EQ(SpriteOf(panel->img_Introduction.Get()), "letter_a.png");
}

TEST_F(BoardPanelTest, ProgressBarForOneWave) {
    PlayLevel(2);
    BoardPanel* panel = Panel();
    // The bar shows the numbers it is given, not the level being played: level 2 is on the board,
    // yet the labels read 7 and 8.
    panel->SetDefultLevelPrg(7, 1);
    std::vector<engine::Image*> marks = panel->StageMarks();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(SpriteOf(marks[0]), "jindu3.png");
    // The line is two mark widths longer than the row of marks: (1 + 2) * 36 = 108. The level
    // labels sit on its ends, at half that width either side of the centre, so -54 and 54.
    EXPECT_FLOAT_EQ(Width(panel->img_Line.Get()), 108.0f);
    EXPECT_FLOAT_EQ(panel->txt_CurrLevelID->GetNode()->Parent()->LocalPosition().x, -54.0f);
    EXPECT_FLOAT_EQ(panel->txt_NextLevelID->GetNode()->Parent()->LocalPosition().x, 54.0f);
    EXPECT_EQ(panel->txt_CurrLevelID->text, "7");
    EXPECT_EQ(panel->txt_NextLevelID->text, "8");
}

TEST_F(BoardPanelTest, ProgressBarForManyWavesMarksEachWave) {
    PlayLevel(2);
    BoardPanel* panel = Panel();
    panel->SetDefultLevelPrg(12, 5);
    std::vector<engine::Image*> marks = panel->StageMarks();
    ASSERT_EQ(marks.size(), 5u);
    // A fresh bar already has its first wave under way, so mark 0 has the current-wave sprite and
    // the others the sprite for waves still to come.
    EXPECT_EQ(SpriteOf(marks[0]), "jindu3.png");
    for (size_t i = 1; i < marks.size(); ++i) EXPECT_EQ(SpriteOf(marks[i]), "jindu2.png") << i;
    EXPECT_FLOAT_EQ(Width(panel->img_Line.Get()), 7 * 36.0f);
    // The marks' parent is only as wide as the marks, 5 * 36 = 180, while the line is 252 and ends
    // at 126, where the next level's label sits.
    EXPECT_FLOAT_EQ(engine::RectTransform::Of(panel->trans_StageParent.Get())->GetRect().width, 5 * 36.0f);
    EXPECT_FLOAT_EQ(panel->txt_NextLevelID->GetNode()->Parent()->LocalPosition().x, 126.0f);
    // Side by side, one mark width apart, centred on the bar.
    for (size_t i = 1; i < marks.size(); ++i)
        EXPECT_NEAR(marks[i]->GetNode()->LocalPosition().x - marks[i - 1]->GetNode()->LocalPosition().x,
                    36.0f, 1e-3f);
    // The first and last positions cancel out when the row is centred; five marks 36 apart run
    // from -72 to 72.
    EXPECT_NEAR(marks.front()->GetNode()->LocalPosition().x + marks.back()->GetNode()->LocalPosition().x,
                0.0f, 1e-3f);

    // The argument is the zero-based index of the current wave: with 2, marks 0 and 1 are done,
    // mark 2 is current, and 3 and 4 are still ahead.
    panel->UpdateLevelPrg(2);
    const char* expected[] = {"jindu4.png", "jindu4.png", "jindu3.png", "jindu2.png", "jindu2.png"};
    for (size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(SpriteOf(marks[i]), expected[i]) << i;
    panel->UpdateLevelPrg(9);  // past the last mark: every wave done
    for (engine::Image* mark : marks) EXPECT_EQ(SpriteOf(mark), "jindu4.png");

    // The next level's bar replaces the marks instead of adding to them.
    panel->SetDefultLevelPrg(13, 2);
    Frames(1);
    EXPECT_EQ(panel->StageMarks().size(), 2u);
    // Counting the child nodes as well as the panel's own list catches old marks that were dropped
    // from the list but left in the scene.
    EXPECT_EQ(panel->trans_StageParent->ChildCount(), 2u);
}

TEST_F(BoardPanelTest, LevelOneStartsByItselfOnTheFirstStart) {
    Boot();
    NoAds();
    Frames(121);
    BoardPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Game()->isFirstStart);
    EXPECT_FALSE(Shown(panel->btn_Hint.Get()));
    EXPECT_FALSE(Shown(panel->btn_Retry.Get()));
    // The two waits bracket the delay of the automatic start: 80 frames after loading the level
    // must still be waiting, and at 100 it must have started.
    Frames(80);
    EXPECT_TRUE(Game()->isFirstStart) << "started before 1.5 s";
    Frames(20);
    EXPECT_FALSE(Game()->isFirstStart);
    EXPECT_FALSE(Shown(panel->btn_Start.Get()));
    EXPECT_TRUE(Shown(panel->btn_Hint.Get()));
    EXPECT_TRUE(Shown(panel->btn_Skip.Get()));
    EXPECT_TRUE(Shown(panel->btn_Retry.Get()));
    // Blocks in the tray show that a level really began, not just that the buttons changed.
    EXPECT_GT(Board()->CurrentBlockItems.size(), 0u);
}

TEST_F(BoardPanelTest, OtherLevelsWaitForTheStartButtonOnTheFirstStart) {
    PlayerData player;
    player.levelId = 4;
    Boot(player);
    NoAds();
    Frames(121);
    BoardPanel* panel = Panel();
    EXPECT_FALSE(Shown(panel->btn_Start.Get()));
    Frames(65);
    EXPECT_TRUE(Shown(panel->btn_Start.Get()));
    // Together with the 65 frames above this makes 185 after loading, well beyond the 100 by which
    // level 1 has started by itself, so a wrong automatic start would show here.
    Frames(120);
    EXPECT_TRUE(Game()->isFirstStart) << "the level must wait for the start button";
    TapUI(panel->btn_Start->GetNode());
    EXPECT_FALSE(Game()->isFirstStart);
    EXPECT_FALSE(Shown(panel->btn_Start.Get()));
    EXPECT_TRUE(Shown(panel->btn_Hint.Get()));
}

TEST_F(BoardPanelTest, HintTwiceWithinASecondGivesOneHint) {
    PlayLevel(2, 2);
    BoardPanel* panel = Panel();
    PlayerData& player = Root()->GetPlayerData();
    panel->OnClickTipsBtn();
    // No frame passes between the two calls, so the second falls inside the lock: two hints become
    // one, not zero, and the statistic counts one use.
    panel->OnClickTipsBtn();
    EXPECT_EQ(player.TipCount, 1);
    EXPECT_EQ(Stat("Level_Tips", 2), 1);
    EXPECT_EQ(panel->btn_Hint->GetNode()->Find("2")->GetComponentInChildren<engine::Text>(true)->text, "1");
    // Just over a second of frames, enough for the lock to open again.
    Frames(65);
    panel->OnClickTipsBtn();
    EXPECT_EQ(player.TipCount, 0);
    EXPECT_EQ(Stat("Level_Tips", 2), 2);
    // Out of free hints: the ad icon instead of the count.
    EXPECT_TRUE(Shown(panel->btn_Hint->GetNode()->Find("1")));
    EXPECT_FALSE(Shown(panel->btn_Hint->GetNode()->Find("2")));
}

TEST_F(BoardPanelTest, HintDuringADragGivesNothing) {
    PlayLevel(2, 2);
    TouchManager::Instance()->mIsDrag = true;
    Panel()->OnClickTipsBtn();
    // The flag lives on the shared TouchManager, so it is put back as soon as the call is over.
    TouchManager::Instance()->mIsDrag = false;
    EXPECT_EQ(Root()->GetPlayerData().TipCount, 2);
    EXPECT_EQ(Stat("Level_Tips", 2), 0);
    // True means a hint may be asked for. A hint refused because of a drag must not start the
    // lock, so the player can ask again right after letting go.
    EXPECT_TRUE(Panel()->isClickTip);
}

TEST_F(BoardPanelTest, HintWithoutFreeHintsOrAdsOnlyClosesTheGuideAndLocks) {
    PlayLevel(2, 0);
    BoardPanel* panel = Panel();
    // Guards the setup: if a rewarded ad could play, the tap would take another path and the
    // checks below would mean nothing.
    ASSERT_FALSE(SDKFacade::Instance()->IsCanPlayRewardAD(2, "LevelTips"));
    panel->GuideHand();
    ASSERT_TRUE(Shown(panel->img_Hand.Get()));
    // The request count is a running total, so the tap is measured against the value just before
    // it.
    const int haptics = engine::Haptics::RequestCount();
    TapUI(panel->btn_Hint->GetNode());
    EXPECT_FALSE(Shown(panel->img_Hand.Get()));
    // Unlike a tap during a drag, this one starts the lock even though no hint was given.
    EXPECT_FALSE(panel->isClickTip);
    EXPECT_EQ(engine::Haptics::RequestCount(), haptics + 1);
    EXPECT_EQ(Root()->GetPlayerData().TipCount, 0);
    // Adding the three counters checks in one go that neither a hint nor an attempt at an ad was
    // recorded.
    EXPECT_EQ(Stat("Level_Tips", 2) + Stat("Reward_LevelTips_Try", 2) + Stat("Reward_Total_Try", 2), 0);
    Frames(65);
    EXPECT_TRUE(panel->isClickTip);
}

TEST_F(BoardPanelTest, RetryTwiceWithinASecondRetriesOnce) {
    PlayLevel(2);
    BoardPanel* panel = Panel();
    panel->OnClickRetryBtn();
    panel->OnClickRetryBtn();
    EXPECT_EQ(Stat("Level_Retry", 2), 1);
    // The lock is still closed after the ignored second call; it opens with time, and the third
    // retry then counts as usual.
    EXPECT_FALSE(panel->IsCanRetry);
    Frames(65);
    EXPECT_TRUE(panel->IsCanRetry);
    panel->OnClickRetryBtn();
    EXPECT_EQ(Stat("Level_Retry", 2), 2);
}

TEST_F(BoardPanelTest, SettingsFoldOutOpensAndFoldsAwayOnATouchElsewhere) {
    PlayLevel(2);
    BoardPanel* panel = Panel();
    engine::Node* menu = panel->btn_Setting->GetNode()->Find("SettingMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(Shown(menu));
    TapUI(panel->btn_Setting->GetNode());
    EXPECT_TRUE(panel->settingState);
    Frames(20);
    EXPECT_TRUE(Shown(panel->btn_Sound.Get()));
    EXPECT_TRUE(Shown(panel->btn_Levels.Get()));
    EXPECT_LT(panel->btn_Sound->GetNode()->Position().y, panel->btn_Setting->GetNode()->Position().y);

    // A tap on a fold-out button keeps it open; the sound switch flips and is saved.
    TapUI(panel->btn_Sound->GetNode());
    EXPECT_TRUE(panel->settingState);
    // Sound is on to begin with, so one tap turns it off. The live data is checked here and the
    // saved copy through LoadPlayerData below, since either could change without the other.
    EXPECT_FALSE(Root()->GetPlayerData().IsSound);
    EXPECT_EQ(SpriteOf(panel->img_Sound.Get()), "an_yin2.png");
    EXPECT_FALSE(LoadPlayerData().IsSound);

    Tap({540.0f, 900.0f});  // the board
    // The state flips with the touch itself, while the menu node is given 20 frames to fold away
    // before it is expected to be hidden.
    EXPECT_FALSE(panel->settingState);
    Frames(20);
    EXPECT_FALSE(Shown(menu));
}

TEST_F(BoardPanelTest, VibrationSwitchChangesItsIconAndIsSaved) {
    PlayLevel(2);
    BoardPanel* panel = Panel();
    EXPECT_EQ(SpriteOf(panel->img_Vibration.Get()), "an_zhen1.png");
    // The handler is called directly, so the fold-out need not be open for this test.
    panel->OnClickVibrationBtn();
    EXPECT_EQ(SpriteOf(panel->img_Vibration.Get()), "an_zhen2.png");
    EXPECT_FALSE(LoadPlayerData().IsVibration);
    // Drawn at its native size, which is the button's size.
    EXPECT_FLOAT_EQ(Width(panel->img_Vibration.Get()), 128.0f);
}

TEST_F(BoardPanelTest, LevelsButtonOpensTheLevelList) {
    PlayLevel(2);
    BoardPanel* panel = Panel();
    panel->OnClickSettingBtn();
    Frames(20);
    TapUI(panel->btn_Levels->GetNode());
    EXPECT_TRUE(UIManager::Instance()->IsShown(SelectLevelPanel::PanelName));
    // Opening the level list must also fold the settings away, or they would still be open on
    // return.
    EXPECT_FALSE(panel->settingState);
}

TEST_F(BoardPanelTest, BrokenLevelShowsANoticeThatLeadsToTheNextLevel) {
    PlayLevel(2);
    BoardPanel* panel = Panel();
    // Broadcasting the event stands in for a map that fails to load. The notice must contain the
    // reason, but its other wording is left free.
    events::LevelLoadFailed.Broadcast(std::string("map file missing"));
    ASSERT_TRUE(Shown(panel->obj_LoadFailed.Get()));
    EXPECT_NE(panel->txt_LoadFailed->text.find("map file missing"), std::string::npos);
    TapUI(panel->btn_LoadFailedNext->GetNode());
    // Going on moves from level 2 to 3 in the live data and in the save, so a restart does not
    // lead back to the broken level.
    EXPECT_EQ(Root()->GetPlayerData().levelId, 3);
    EXPECT_EQ(LoadPlayerData().levelId, 3);
    EXPECT_FALSE(Shown(panel->obj_LoadFailed.Get()));
}

TEST_F(BoardPanelTest, FailedSaveShowsAOneLineNoticeForAWhile) {
    PlayLevel(2);
    BoardPanel* panel = Panel();
    EXPECT_FALSE(Shown(panel->obj_SaveFailed.Get()));
    events::SaveFailed.Broadcast();
    EXPECT_TRUE(Shown(panel->obj_SaveFailed.Get()));
    EXPECT_EQ(panel->txt_SaveFailed->text, "Progress could not be saved");
    Frames(200);
    EXPECT_FALSE(Shown(panel->obj_SaveFailed.Get()));
}

TEST_F(BoardPanelTest, TheSkipButtonCarriesAnAdMarkWhileASkipPlaysAnAd) {
    PlayLevel(2);
    BoardPanel* panel = Panel();
    engine::Node* mark = panel->btn_Skip->GetNode()->Find("AdMark");
    ASSERT_NE(mark, nullptr);
    // ActiveInHierarchy also needs every parent active, so it proves the mark can be seen. The
    // last check uses ActiveSelf instead, so that a hidden parent cannot make it pass by accident.
    EXPECT_TRUE(mark->ActiveInHierarchy()) << "a skip plays a rewarded ad";
    // Ads shown as nothing: the skip's reward comes at once, no ad to mark.
    if (AdOverlay* overlay = world.FindFirstActive<AdOverlay>())
        overlay->Attach(SDKFacade::Instance(), AdPresentation::None);
    else
        ASSERT_NE(InstallAdPresenter(AdPresentation::None), nullptr);
    // Entering the panel again makes it look at the ad setup anew, now that ads are presented as
    // nothing.
    panel->OnEnter();
    EXPECT_FALSE(mark->ActiveSelf());
}

TEST_F(BoardPanelTest, PraiseShowsOneOfTheTextsAndHidesWhenDone) {
    PlayLevel(2);
    BoardPanel* panel = Panel();
    panel->ShowPraise();
    ASSERT_TRUE(Shown(panel->txt_Praise.Get()));
    const std::string shown = panel->txt_Praise->text;
    // Which text comes up is not fixed, so any entry of the panel's list is accepted.
    EXPECT_NE(std::find(panel->praiseTexts.begin(), panel->praiseTexts.end(), shown),
              panel->praiseTexts.end());
    Frames(15);
    // Fifteen frames in, the text is caught while enlarged beyond its normal size; by frame 70 it
    // must be gone.
    EXPECT_GT(panel->txt_Praise->GetNode()->LocalScale().x, 1.05f);
    Frames(55);
    EXPECT_FALSE(Shown(panel->txt_Praise.Get()));

    // Outlined in a dark colour: the text meets the outline, not the background behind it, at a
    // contrast of at least 4.5:1 whatever the background.
    const engine::Text& label = *panel->txt_Praise.Get();
    EXPECT_GE(label.outlineWidth, 4.0f);
    // Relative luminance: each sRGB channel is made linear first, then weighted by how bright the
    // eye sees it. Alpha plays no part.
    const auto luminance = [](glm::vec4 c) {
        const auto lin = [](float v) {
            return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
        };
        return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
    };
    const float text = luminance(label.color), outline = luminance(label.outlineColor);
    // Taking the larger value over the smaller makes the ratio the same whichever colour is
    // lighter; white against black would give 1.05 / 0.05 = 21.
    EXPECT_GE((std::max(text, outline) + 0.05f) / (std::min(text, outline) + 0.05f), 4.5f);
    // The outline must be opaque: a translucent one would mix with the background, and the
    // contrast computed above would no longer hold.
    EXPECT_EQ(label.outlineColor.a, 1.0f);
}

TEST_F(BoardPanelTest, GuideHandLoopsFromTheTrayBlockToTheBoard) {
    PlayLevel(2);
    BoardPanel* panel = Panel();
    const glm::vec3 from(0.0f, 0.0f, -6.0f), to(2.0f, 0.0f, 2.5f);
    panel->GuideHand(from, to);
    engine::Node* hand = panel->img_Hand->GetNode();
    // The hand moves in UI coordinates, so the world points are converted the same way before
    // comparing.
    const glm::vec2 start = UIManager::Instance()->World2UI(from);
    const glm::vec2 end = UIManager::Instance()->World2UI(to);
    EXPECT_TRUE(Shown(hand));
    EXPECT_NEAR(hand->LocalPosition().x, start.x, 1e-3f);
    // A little over a second takes the hand to its target. The tolerance is wider than at the
    // start, because the position is sampled from a moving animation.
    Frames(62);
    EXPECT_NEAR(hand->LocalPosition().x, end.x, 1.0f);
    EXPECT_NEAR(hand->LocalPosition().y, end.y, 1.0f);
    events::CloseGuide.Broadcast();
    EXPECT_FALSE(Shown(hand));
    EXPECT_FALSE(panel->tw.IsActive());
}

}  // namespace

namespace {

TEST_F(BoardPanelTest, ADestroyedPanelHearsNoMoreEvents) {
    PlayLevel(2);
    BoardPanel* panel = Panel();
    // Read before the panel is destroyed, since the pointer must not be used afterwards. The count
    // is checked at the end to show that the panel had really hooked up its button.
    const size_t retryListeners = panel->btn_Retry->onClick.ListenerCount();
    panel->GetNode()->Destroy();
    Frames(1);
    // Every event the panel listened to is sent again; nothing may reach the destroyed panel.
    events::SetDefultLevelPrg.Broadcast(3, 2);
    events::UpdateLevelPrg.Broadcast(1);
    events::PreStartGame.Broadcast();
    events::ShowPraise.Broadcast();
    events::CloseGuide.Broadcast();
    events::ShowGuide_1.Broadcast(glm::vec3(0.0f), glm::vec3(1.0f));
    events::ShowGuide_2.Broadcast();
    events::OnFoldSettingEvent.Broadcast();
    events::LevelLoadFailed.Broadcast(std::string("gone"));
    events::SaveFailed.Broadcast();
    // Gives delayed calls and animations that might have outlived the panel time to run. Getting
    // through the broadcasts and these frames without a crash is the main point of the test.
    Frames(120);
    EXPECT_GT(retryListeners, 0u);
    EXPECT_EQ(PanelOf<BoardPanel>(BoardPanel::PanelName), nullptr);
}

}  // namespace
