// The level list: one button per catalogue level, labelled 1..n, rebuilt without duplicates each time
// it opens; a choice loads that level.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "leveldata/level_manager.h"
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
    SelectLevelPanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    Frames(1);
    // Index 6 is the seventh button, so level 7 is expected in both the player data and the loaded
    // level model.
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

}  // namespace
