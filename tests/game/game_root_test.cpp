// Start-up and the player data: the framework order, the music gate, haptics gated on the player's
// setting, saves on focus loss and quit, the review prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

#include "ads/review_dialog_view.h"
#include "ads/sdk_facade.h"
#include "audio/audio_manager.h"
#include "core/timer_sys.h"
#include "engine/audio/audio_source.h"
#include "engine/platform/haptics.h"
#include "engine/store/settings_store.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "game/start_scene.h"
#include "game/startup_timeline.h"
#include "input/touch_manager.h"
#include "leveldata/level_manager.h"
#include "screens/board_panel.h"
#include "screens/loading_controller.h"
#include "showcase/display_stand.h"
#include "support/game_fixture.h"
#include "ui/ui_manager.h"

using namespace cubefill;

namespace {

// Boots the whole game in a test world and checks what start-up leaves behind, frame by frame.
// Most tests call Boot, advance with Frames or RunUntil, then read the nodes, the managers, the
// log or the stored player data. Frame counts carry meaning: right after Boot only the framework's
// managers stand on the root node, some frames later the level flow joins them, and by frame 121
// the first level is in play. The last test skips Boot and builds the start scene itself, because
// its store has to be broken beforehand.
class GameRootTest : public GameFixture {};

constexpr const char* kBoardPanel = "Assets_puzzle/UGUI/Prefabs/BoardPanel";

TEST_F(GameRootTest, StartUpAttachesTheManagersInOrderAndTheFramesAfterTheFirstTheLevelFlow) {
    Boot();
    engine::Node* node = Root()->GetNode();
    std::vector<std::string> types;
    for (size_t i = 0; i < node->ComponentCount(); ++i) types.push_back(node->GetComponentAt(i)->TypeName());
    // The whole list is compared, so an extra component fails as surely as a wrong order. It has
    // to be read before a frame runs, as GameManager and TouchManager join this same node later.
    EXPECT_EQ(types, (std::vector<std::string>{"GameRoot", "LevelManager", "SDKFacade", "UIManager",
                                               "AudioManager", "LoadingController"}));
    EXPECT_TRUE(world.GetScreen().keepAwake);
    EXPECT_TRUE(UIManager::Instance()->IsShown("Assets_puzzle/UGUI/Prefabs/LoadingPanel"));
    ASSERT_NE(world.Find("ObjectPool/SceneTrs"), nullptr);
    ASSERT_NE(world.Find("ObjectPool/RecyclePoolTrs"), nullptr);
    EXPECT_FALSE(world.Find("ObjectPool/RecyclePoolTrs")->ActiveSelf());

    // The first frame shows the loading screen alone; the level flow comes in a frame after it.
    Frames(1);
    EXPECT_EQ(node->GetComponent<GameManager>(), nullptr);
    EXPECT_EQ(world.Find("MapContainer"), nullptr);
    EXPECT_FALSE(Root()->StartLoaded());
    ASSERT_TRUE(RunUntil([&] { return Root()->StartLoaded(); }, 30));
    ASSERT_NE(node->GetComponent<GameManager>(), nullptr);
    ASSERT_NE(node->GetComponent<TouchManager>(), nullptr);
    EXPECT_NE(world.Find("MapContainer/GroupParent"), nullptr);
}

template <typename T>
size_t CountOf(const engine::World& world) {
    // The result is a size_t, which is why the expectations compare with 1u.
    return world.FindAll<T>(true).size();
}

// Reaching a manager never makes one: the start-up makes each of them once, the timer service on a node
// of its own from the creation step on, and nothing in a level's play asks for one that is missing.
TEST_F(GameRootTest, TheStartUpMakesEachManagerOnceAndTheTimerServiceOnItsOwnNode) {
    Boot();
    TimerSys* timers = TimerSys::Find();
    ASSERT_NE(timers, nullptr);
    EXPECT_EQ(timers->GetNode()->Name(), "TimerSys");
    EXPECT_EQ(timers->GetNode()->Parent(), nullptr);
    EXPECT_TRUE(timers->GetNode()->KeptAcrossLoads());

    Frames(121);  // into the first level
    ASSERT_NE(Game(), nullptr);
    ASSERT_TRUE(Game()->LevelLoaded());
    EXPECT_EQ(CountOf<GameRoot>(world), 1u);
    EXPECT_EQ(CountOf<LevelManager>(world), 1u);
    EXPECT_EQ(CountOf<SDKFacade>(world), 1u);
    EXPECT_EQ(CountOf<UIManager>(world), 1u);
    EXPECT_EQ(CountOf<AudioManager>(world), 1u);
    EXPECT_EQ(CountOf<TimerSys>(world), 1u);
    EXPECT_EQ(CountOf<GameManager>(world), 1u);
    EXPECT_EQ(CountOf<TouchManager>(world), 1u);
    EXPECT_EQ(CountOf<DisplayStand>(world), 1u);
    // A count of one would also hold if the service had been replaced on the way into the level;
    // comparing with the pointer taken right after Boot rules that out.
    EXPECT_EQ(TimerSys::Find(), timers);
    EXPECT_FALSE(log->Contains(engine::LogSeverity::Error, "to reach"));
}

TEST_F(GameRootTest, TheLoadingBarEntersTheFirstLevelAndRemovesItself) {
    Boot();
    // The end of loading is bracketed: the board must still be hidden after 119 frames and shown
    // after 119 + 2 = 121. A change to the loading time moves this bracket and the other
    // Frames(121) waits with it.
    Frames(119);
    EXPECT_FALSE(UIManager::Instance()->IsShown("Assets_puzzle/UGUI/Prefabs/BoardPanel"));
    Frames(2);
    EXPECT_TRUE(UIManager::Instance()->IsShown("Assets_puzzle/UGUI/Prefabs/BoardPanel"));
    EXPECT_FALSE(UIManager::Instance()->IsShown("Assets_puzzle/UGUI/Prefabs/LoadingPanel"));
    // The controller was on this node right after Boot, so null here means it was removed, not
    // that it was never attached.
    EXPECT_EQ(Root()->GetNode()->GetComponent<LoadingController>(), nullptr);
    ASSERT_NE(Game()->levelModel, nullptr);
    EXPECT_EQ(Game()->levelModel->LevelId(), 1);
}

// The parameter is the player's sound setting, put into the player data before Boot so that
// start-up already sees it.
class MusicGateTest : public GameFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(MusicGateTest, MusicStartsAtTheFirstLevelOnlyWithSoundOn) {
    PlayerData player;
    player.IsSound = GetParam();
    Boot(player);
    Frames(121);
    engine::AudioSource* music = AudioManager::Instance()->BackgroundSource();
    // A missing source counts as silence, so the sound-off case passes with no source or an idle
    // one, while the sound-on case needs one that plays.
    EXPECT_EQ(music != nullptr && music->IsPlaying(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sound, MusicGateTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Without this function the cases would be listed by index, as 0 and
                             // 1.
                             return info.param ? "SoundOn" : "SoundOff";
                         });

TEST_F(GameRootTest, HapticsFollowThePlayersSetting) {
    Boot();
    // The counter is static, so requests from start-up or an earlier test could still be in it.
    engine::Haptics::ResetCount();
    GameRoot::Haptic();
    EXPECT_EQ(engine::Haptics::RequestCount(), 1);
    // The setting changes in the live data after one request has gone through, so the count
    // staying at 1 shows that it is read at each call.
    Root()->GetPlayerData().IsVibration = false;
    GameRoot::Haptic();
    EXPECT_EQ(engine::Haptics::RequestCount(), 1);
}

TEST_F(GameRootTest, ProgressIsSavedWhenTheGameLosesFocusOrQuits) {
    Boot();
    // Loads afresh at each use, so the expectations see what was written and not the live data.
    auto stored = [] { return LoadPlayerData(); };
    // Each of the three signals gets a change of its own (7, then 5, then a name), so an earlier
    // save cannot satisfy a later check.
    Root()->GetPlayerData().TipCount = 7;
    world.SendApplicationFocus(false);
    EXPECT_EQ(stored().TipCount, 7);
    Root()->GetPlayerData().TipCount = 5;
    world.SendApplicationPause(true);
    EXPECT_EQ(stored().TipCount, 5);
    Root()->GetPlayerData().UnlockLevelNames.push_back("Heart");
    world.SendApplicationQuit();
    EXPECT_EQ(stored().UnlockLevelNames, std::vector<std::string>{"Heart"});
}

// The start-up's clock marks, for reading where the first frame's time goes: every step of the
// framework's start in order, written to the log only when the timeline is switched on.
class StartupMarksTest : public GameRootTest, public testing::WithParamInterface<bool> {};

TEST_P(StartupMarksTest, StartUpMarksEveryStepInOrderAndLogsThemOnlyWhenAsked) {
    const bool logging = GetParam();
    const std::vector<std::string> steps = {
        "GameRoot awake", "resource framework", "player data",        "SDK facade", "UI root", "UI manager",
        "audio",          "loading panel",      "start scene created"};
    // Marks are static and may remain from an earlier boot, which would put steps in the list
    // twice.
    StartupTimeline::Clear();
    StartupTimeline::SetLogging(logging);
    Boot();
    // Switched off again at once, as the flag is static and would carry over into later tests.
    StartupTimeline::SetLogging(false);
    std::vector<std::string> marked;
    // Starts below zero so that a first mark at 0 ms passes.
    double last = -1.0;
    for (const auto& mark : StartupTimeline::Marks()) {
        // Marks outside the list are skipped, so new ones may be added freely; a listed step
        // marked twice still fails the comparison below.
        if (std::find(steps.begin(), steps.end(), mark.what) == steps.end()) continue;
        marked.push_back(mark.what);
        // Equal times are allowed, since two quick steps can read the same clock value.
        EXPECT_GE(mark.ms, last) << mark.what;
        last = mark.ms;
    }
    EXPECT_EQ(marked, steps);
    EXPECT_EQ(log->Contains(engine::LogSeverity::Info, "ms  GameRoot awake"), logging);
}

INSTANTIATE_TEST_SUITE_P(Logging, StartupMarksTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "On" : "Off");
                         });

// Pairs the button's node name with the text the dialog must record when it is tapped.
struct ReviewButtonCase {
    const char* button;
    const char* choice;
};
// GoogleTest finds this by argument type and prints the button's name instead of the struct's raw
// bytes.
void PrintTo(const ReviewButtonCase& c, std::ostream* os) {
    *os << c.button;
}

class ReviewPromptTest : public GameRootTest, public testing::WithParamInterface<ReviewButtonCase> {};

// Either answer closes the one dialog and is what the prompt records.
TEST_P(ReviewPromptTest, TheReviewPromptShowsOneDialogThatClosesOnATap) {
    BootToLevel(1);
    Root()->ShowAppReview();
    // The second request comes while the first prompt is still up and must not add another.
    Root()->ShowAppReview();
    Frames(2);
    int prompts = 0;
    // A destroyed node can still be listed among the children, so only live ones count.
    for (size_t i = 0; i < Root()->GetNode()->ChildCount(); ++i)
        if (Root()->GetNode()->GetChild(i)->Name() == "APPReview" &&
            !Root()->GetNode()->GetChild(i)->IsDestroyed())
            ++prompts;
    EXPECT_EQ(prompts, 1);
    ASSERT_NE(Root()->AppReviewNode(), nullptr);
    auto* dialog = Root()->AppReviewNode()->GetComponentInChildren<ReviewDialogView>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShowing());
    // For the first case the path ends in Card/btn_Later.
    TapUI(Root()->AppReviewNode()->Find(std::string("ReviewCanvas/Dialog/Card/") + GetParam().button));
    EXPECT_FALSE(dialog->IsShowing());
    // Compares the characters; EXPECT_EQ would compare two pointers.
    EXPECT_STREQ(dialog->LastChoice(), GetParam().choice);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ReviewPromptTest,
                         testing::Values(ReviewButtonCase{"btn_Later", "later"},
                                         ReviewButtonCase{"btn_Rate", "rate"}),
                         [](const testing::TestParamInfo<ReviewButtonCase>& info) {
                             // Skips the four characters of "btn_", so "btn_Later" gives the case
                             // name "Later"; a new case needs a button name with that prefix.
                             return std::string(info.param.button + 4);
                         });

}  // namespace

namespace {

// A save folder the game cannot write (a file stands where the store's folder should be): the game
// runs on, and the first screen of play tells the player their progress is not being kept.
TEST_F(GameRootTest, AnUnwritableSaveFolderIsToldOnTheFirstScreenOfPlay) {
    // An empty file takes the name, so "blocked/settings.db" has a parent that is no folder and
    // cannot be created.
    const std::string blocker = SaveDir() + "/blocked";
    std::FILE* file = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    engine::SettingsStore::Default().Open(blocker + "/settings.db");
    world.GetScreen().width = 1080;
    world.GetScreen().height = 1920;
    // Built directly, after the store was pointed at the blocked path, so start-up itself already
    // runs without a usable store.
    ASSERT_NE(BuildStartScene(world), nullptr);
    Frames(121);
    ASSERT_NE(Game()->levelModel, nullptr) << "the level is played without a store";
    // Gives null when the panel is not cached or is of another type, and the next check stops the
    // test before it is used.
    auto* panel = dynamic_cast<BoardPanel*>(UIManager::Instance()->CachedPanel(kBoardPanel));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->obj_SaveFailed.Get(), nullptr);
    EXPECT_TRUE(panel->obj_SaveFailed->ActiveInHierarchy());
    EXPECT_EQ(panel->txt_SaveFailed->text, "Progress could not be saved");
}

}  // namespace
