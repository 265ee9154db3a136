// The level list: one button per catalogue level, labelled 1..n, rebuilt without duplicates each time
// it opens; a choice loads that level. Finished levels, the level in play and the levels not reached
// yet are marked, and a replay moves no progress back.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "board/map_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "leveldata/level_manager.h"
#include "save/player_data.h"
#include "screens/board_panel.h"
#include "screens/select_level_panel.h"
#include "screens_fixture.h"

using namespace cubefill;

namespace {

// Checks the level list against a catalogue cut to 30 entries. SetUp boots, enters the level and
// shortens the manager's own list before any test opens the panel, so the buttons are built from
// the short list. The tests then open the panel through the UI manager, read the grid's children
// and their labels, and tap buttons to see the effect on the panel and the player's level.
class SelectLevelPanelTest : public ScreensTest {
  protected:
    void SetUp() override {
        ScreensTest::SetUp();
        Boot();
        NoAds();
        Frames(121);
        // A catalogue of 30 levels.
        LevelIdData* catalogue = LevelManager::Instance()->levelIdData;
        ASSERT_NE(catalogue, nullptr);
        // The resize below would fill a shorter list up with default entries, so there must be at
        // least 30 real ones. A fatal failure in SetUp keeps the test body from running.
        ASSERT_GE(catalogue->AllLevelIdList.size(), 30u);
        catalogue->AllLevelIdList.resize(30);
        ASSERT_EQ(LevelManager::Instance()->LevelCount(), 30);
    }

    SelectLevelPanel* Open() {
        // ShowPanel comes first, then the panel is taken from the manager's cache; the result is
        // null if the cached panel is of another type.
        UIManager::Instance()->ShowPanel(SelectLevelPanel::PanelName);
        return PanelOf<SelectLevelPanel>(SelectLevelPanel::PanelName);
    }

    // The live buttons in the grid, in order.
    std::vector<engine::Node*> Buttons(SelectLevelPanel* panel) const {
        std::vector<engine::Node*> out;
        // Destroyed nodes may still hang under the grid, so they are left out here.
        engine::Node* content = panel->mContent.Get();
        for (size_t i = 0; i < content->ChildCount(); ++i)
            if (engine::Node* child = content->GetChild(i); child && !child->IsDestroyed())
                out.push_back(child);
        return out;
    }

    static std::string LabelOf(engine::Node* button) {
        return button->GetComponentInChildren<engine::Text>(true)->text;
    }
};

TEST_F(SelectLevelPanelTest, ThirtyLevelsGiveThirtyNumberedButtons) {
    SelectLevelPanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    std::vector<engine::Node*> buttons = Buttons(panel);
    ASSERT_EQ(buttons.size(), 30u);
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Labels count from 1 while the grid counts from 0: index 0 reads "1" and index 29 reads
        // "30".
        EXPECT_EQ(LabelOf(buttons[i]), std::to_string(i + 1));
        EXPECT_TRUE(buttons[i]->ActiveInHierarchy());
    }
    // Every button inside the screen and none on top of another.
    const glm::vec2 screen(world.GetScreen().width, world.GetScreen().height);
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto corners = engine::RectTransform::Of(buttons[i])->GetWorldCorners();
        EXPECT_GE(corners[0].x, 0.0f);
        EXPECT_GE(corners[0].y, 0.0f);
        EXPECT_LE(corners[2].x, screen.x);
        EXPECT_LE(corners[2].y, screen.y);
        if (i > 0) {
            EXPECT_NE(buttons[i]->Position(), buttons[i - 1]->Position());
        }
    }
}

TEST_F(SelectLevelPanelTest, ReopeningRebuildsWithoutDuplicates) {
    SelectLevelPanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    UIManager::Instance()->ClosePanel(SelectLevelPanel::PanelName);
    Frames(1);
    Open();
    Frames(1);
    // No frame runs after this call, so a rebuild made here by mistake would have no later frame
    // to tidy up in before the counts are read.
    Open();  // already shown: nothing more
    std::vector<engine::Node*> buttons = Buttons(panel);
    ASSERT_EQ(buttons.size(), 30u);
    std::set<std::string> labels;
    for (engine::Node* b : buttons) labels.insert(LabelOf(b));
    // Thirty different labels on thirty buttons rule out a repeated level that the number of
    // buttons alone would not show.
    EXPECT_EQ(labels.size(), 30u);
    // This counts the raw children, without the filter in Buttons, so old buttons left in the grid
    // would push it above 30.
    EXPECT_EQ(panel->mContent->ChildCount(), 30u);
}

TEST_F(SelectLevelPanelTest, ChoosingALevelLoadsItAndCloses) {
    Root()->GetPlayerData().levelOnceCompleteId = 10;  // levels 1 to 10 finished: 7 is open
    SelectLevelPanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    Frames(1);
    TapUI(Buttons(panel)[6]);
    EXPECT_EQ(Root()->GetPlayerData().levelId, 7);
    EXPECT_FALSE(UIManager::Instance()->IsShown(SelectLevelPanel::PanelName));
    EXPECT_EQ(Game()->levelModel->LevelId(), 7);
}

TEST_F(SelectLevelPanelTest, CloseButtonCloses) {
    SelectLevelPanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    TapUI(panel->mCloseBtn->GetNode());
    EXPECT_FALSE(UIManager::Instance()->IsShown(SelectLevelPanel::PanelName));
    // Closing without a choice must leave the player on level 1, where the boot put them.
    EXPECT_EQ(Root()->GetPlayerData().levelId, 1);
}

// The whole shipped catalogue: more levels than one page holds.
class SelectLevelPagesTest : public SelectLevelPanelTest {
  protected:
    void SetUp() override {
        ScreensTest::SetUp();
        Boot();
        NoAds();
        Frames(121);
    }

    std::vector<std::string> Labels(SelectLevelPanel* panel) const {
        std::vector<std::string> out;
        for (engine::Node* b : Buttons(panel)) out.push_back(LabelOf(b));
        return out;
    }
};

TEST_F(SelectLevelPanelTest, OnePageNeedsNoPageButtons) {
    SelectLevelPanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->NextPageButton(), nullptr);
    EXPECT_EQ(panel->PageCount(), 1);
    EXPECT_FALSE(panel->NextPageButton()->ActiveInHierarchy());
    EXPECT_FALSE(panel->PrevPageButton()->ActiveInHierarchy());
}

TEST_F(SelectLevelPagesTest, EveryLevelIsOnAPageAndThePageButtonsGoRound) {
    const int n = LevelManager::Instance()->LevelCount();
    Root()->GetPlayerData().levelId = 100;
    Root()->GetPlayerData().levelOnceCompleteId = n;  // every level finished once: all of them open
    SelectLevelPanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    Frames(1);
    const int size = panel->PageSize();
    ASSERT_GT(size, 0);
    ASSERT_GT(n, size) << "the shipped catalogue fills more than one page";
    EXPECT_EQ(panel->PageCount(), (n + size - 1) / size);
    // It opens on the page of the player's level.
    EXPECT_EQ(panel->Page(), 99 / size);
    std::vector<std::string> shown = Labels(panel);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "100"), shown.end());

    // Page by page with the next button, through every level and back to the first page.
    std::multiset<int> seen;
    const int start = panel->Page();
    for (int step = 0; step < panel->PageCount(); ++step) {
        std::vector<engine::Node*> buttons = Buttons(panel);
        ASSERT_FALSE(buttons.empty());
        ASSERT_LE(static_cast<int>(buttons.size()), size);
        const glm::vec2 screen(world.GetScreen().width, world.GetScreen().height);
        for (engine::Node* b : buttons) {
            seen.insert(std::stoi(LabelOf(b)));
            auto corners = engine::RectTransform::Of(b)->GetWorldCorners();
            EXPECT_GE(corners[0].y, 0.0f);
            EXPECT_LE(corners[2].y, screen.y);
            EXPECT_GE(corners[2].x - corners[0].x, 40.0f) << "buttons keep their size";
        }
        TapUI(panel->NextPageButton());
        Frames(1);
    }
    EXPECT_EQ(panel->Page(), start) << "the next page after the last is the first";
    ASSERT_EQ(static_cast<int>(seen.size()), n);
    for (int id = 1; id <= n; ++id) EXPECT_EQ(seen.count(id), 1u) << id;

    // Back from the first page goes to the last, which ends with the last level.
    panel->ShowPage(0);
    TapUI(panel->PrevPageButton());
    Frames(1);
    EXPECT_EQ(panel->Page(), panel->PageCount() - 1);
    EXPECT_EQ(Labels(panel).back(), std::to_string(n));

    // A level on a later page is chosen like any other.
    TapUI(Buttons(panel).front());
    EXPECT_EQ(Root()->GetPlayerData().levelId, (panel->PageCount() - 1) * size + 1);
}

// The marks: finished levels, the level in play, the furthest level reached and the levels beyond it.
TEST(SelectLevelMarks, FollowTheFurthestLevelReachedNotTheLevelInPlay) {
    using Mark = SelectLevelPanel::Mark;
    struct Case {
        int levelId, completed, id;
        Mark mark;
    } cases[] = {
        {1, -1, 1, Mark::Current},
        {1, -1, 2, Mark::Locked},  // a new player
        {12, 11, 11, Mark::Finished},
        {12, 11, 12, Mark::Current},
        {12, 11, 13, Mark::Locked},
        // Level 3 replayed after finishing 1 to 11: 12 is still open, 13 still locked.
        {3, 11, 3, Mark::Current},
        {3, 11, 2, Mark::Finished},
        {3, 11, 4, Mark::Finished},
        {3, 11, 12, Mark::Reached},
        {3, 11, 13, Mark::Locked},
        // A level passed by (it could not be loaded) leaves the player on the next one.
        {8, 6, 8, Mark::Current},
        {8, 6, 9, Mark::Locked},
        // Past the last level the numbers go round the catalogue: every row is finished.
        {165, 164, 5, Mark::Current},
        {165, 164, 160, Mark::Finished},
        {1, 160, 160, Mark::Finished},
    };
    for (const Case& c : cases) {
        PlayerData player;
        player.levelId = c.levelId;
        player.levelOnceCompleteId = c.completed;
        EXPECT_EQ(SelectLevelPanel::MarkOf(c.id, 160, player), c.mark)
            << "row " << c.id << " with level " << c.levelId << " in play, " << c.completed << " finished";
    }
}

// Through the HUD: levels 1 to 11 finished, 12 in play. The list marks them, a locked level cannot be
// chosen, and a finished one is replayed to its end without moving the stored progress back.
TEST_F(SelectLevelPagesTest, ReplayingAFinishedLevelKeepsTheProgress) {
    BoardPanel* hud = PanelOf<BoardPanel>(BoardPanel::PanelName);
    ASSERT_NE(hud, nullptr);
    PlayerData& player = Root()->GetPlayerData();
    player.levelId = 12;
    player.levelOnceCompleteId = 11;
    Game()->LoadGame();
    Frames(60);
    const auto openList = [&] {
        TapUI(hud->btn_Setting->GetNode());
        Frames(20);
        TapUI(hud->btn_Levels->GetNode());
        Frames(1);
        return PanelOf<SelectLevelPanel>(SelectLevelPanel::PanelName);
    };
    const auto buttonOf = [&](SelectLevelPanel* panel, int id) -> engine::Node* {
        for (engine::Node* b : Buttons(panel))
            if (LabelOf(b) == std::to_string(id)) return b;
        return nullptr;
    };
    const auto spriteOf = [&](SelectLevelPanel* panel, int id) {
        engine::Node* b = buttonOf(panel, id);
        return b ? SpriteOf(b->GetComponent<engine::Image>()) : std::string("no button");
    };

    SelectLevelPanel* panel = openList();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(UIManager::Instance()->IsShown(SelectLevelPanel::PanelName));
    for (int id = 1; id <= 11; ++id) EXPECT_EQ(spriteOf(panel, id), "btn_level_done.png") << id;
    EXPECT_EQ(spriteOf(panel, 12), "btn_level_current.png");
    EXPECT_EQ(spriteOf(panel, 13), "btn_level_locked.png");
    EXPECT_FALSE(buttonOf(panel, 13)->GetComponent<engine::Button>()->interactable);

    // A locked level does nothing.
    TapUI(buttonOf(panel, 13));
    EXPECT_TRUE(UIManager::Instance()->IsShown(SelectLevelPanel::PanelName));
    EXPECT_EQ(player.levelId, 12);

    // Level 3, played to its end.
    TapUI(buttonOf(panel, 3));
    EXPECT_FALSE(UIManager::Instance()->IsShown(SelectLevelPanel::PanelName));
    ASSERT_EQ(Game()->levelModel->LevelId(), 3);
    Frames(60);
    for (int guard = 0; guard < 20 && Stat("Level_Complete", 3) == 0; ++guard) {
        if (Shown(hud->btn_Start.Get())) TapUI(hud->btn_Start->GetNode());  // the run's first start
        if (!Board()->CurrentBlockItems.empty()) Board()->PlaceAllBlock();
        Frames(60);
    }
    ASSERT_EQ(Stat("Level_Complete", 3), 1);
    EXPECT_EQ(FurthestLevel(LoadPlayerData()), 12) << "the stored progress did not move back";
    Game()->NextLevel();  // as the complete screen's button does
    Frames(60);
    EXPECT_EQ(LoadPlayerData().levelId, 4);
    EXPECT_EQ(FurthestLevel(LoadPlayerData()), 12);

    panel = openList();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(spriteOf(panel, 3), "btn_level_done.png");
    EXPECT_EQ(spriteOf(panel, 4), "btn_level_current.png");
    EXPECT_EQ(spriteOf(panel, 11), "btn_level_done.png");
    EXPECT_EQ(spriteOf(panel, 12), "btn_level.png") << "still open to go back to";
    EXPECT_EQ(spriteOf(panel, 13), "btn_level_locked.png");
    TapUI(buttonOf(panel, 12));
    EXPECT_EQ(Game()->levelModel->LevelId(), 12);
}

}  // namespace
