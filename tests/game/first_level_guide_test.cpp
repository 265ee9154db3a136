// The guide hand of level 1, as a player meets it on a first run: it runs from the guided block in the
// tray to that block's own home cells, comes back after a drop that did not place the block, and is
// gone once the first block is placed.
#include <gtest/gtest.h>

#include "board/block_item.h"
#include "board/map_manager.h"
#include "core/game_events.h"
#include "engine/ui/image.h"
#include "game/game_manager.h"
#include "screens/board_panel.h"
#include "support/game_fixture.h"
#include "ui/ui_manager.h"

using namespace cubefill;

namespace {

class FirstLevelGuideTest : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        guide_ = events::ShowGuide_1.Listen([this](const Vector3& a, const Vector3& b) {
            ++shows;
            from = a;
            to = b;
        });
        Boot();
        // Entered after 2 s, started by the board panel 1.5 s later.
        ASSERT_TRUE(
            RunUntil([&] { return Game() && Game()->LevelLoaded() && !Game()->isFirstStart; }, 10 * 60));
        ASSERT_EQ(Board()->CurrentBlockItems.size(), 3u);
        guided = Board()->CurrentBlockItems[1];
    }
    void TearDown() override {
        guide_.Reset();
        GameFixture::TearDown();
    }
    engine::Node* Hand() const {
        auto* panel = dynamic_cast<BoardPanel*>(UIManager::Instance()->CachedPanel(BoardPanel::PanelName));
        return panel && panel->img_Hand.Get() ? panel->img_Hand->GetNode() : nullptr;
    }
    bool HandShown() const { return Hand() && Hand()->ActiveInHierarchy(); }
    Vector3 HomeCentre(const BlockItem* item) const {
        Vector3 c{0.0f};
        for (const Point& p : item->ThisBlock.value) c += Board()->CellPosition(p, 0.0f);
        return c / static_cast<float>(item->ThisBlock.value.size());
    }
    Vector3 CubesCentre(const BlockItem* item) const {
        Vector3 c{0.0f};
        engine::Node* node = item->GetNode();
        for (size_t i = 0; i < node->ChildCount(); ++i) c += node->GetChild(i)->Position();
        return c / static_cast<float>(node->ChildCount());
    }

    Subscription guide_;
    int shows = 0;
    Vector3 from{0.0f}, to{0.0f};
    BlockItem* guided = nullptr;
};

TEST_F(FirstLevelGuideTest, TheHandRunsFromTheGuidedBlockToItsOwnHomeCells) {
    // Once the wave has grown into the tray (0.5 s): not a frame before.
    EXPECT_EQ(shows, 0);
    ASSERT_TRUE(RunUntil([&] { return shows > 0; }, 60));
    EXPECT_NEAR(guided->GetNode()->LocalScale().x, 1.0f, 1e-3f);
    EXPECT_TRUE(HandShown());
    EXPECT_LT(glm::distance(from, CubesCentre(guided)), 1e-3f);
    EXPECT_LT(glm::distance(to, HomeCentre(guided)), 1e-3f);
    // A loop later the hand rests on the home cells' centre on screen.
    Frames(62);
    const glm::vec2 end = UIManager::Instance()->World2UI(HomeCentre(guided));
    EXPECT_NEAR(Hand()->LocalPosition().x, end.x, 1.0f);
    EXPECT_NEAR(Hand()->LocalPosition().y, end.y, 1.0f);
}

TEST_F(FirstLevelGuideTest, TheHandComesBackAfterAFailedDropUntilTheFirstBlockIsPlaced) {
    ASSERT_TRUE(RunUntil([&] { return shows == 1; }, 60));
    // Dropped beside the picture: it goes back, and the hand with it.
    ASSERT_FALSE(DragBlockTo(guided, Board()->CellPosition(Point(-3, -3), 0.0f)) && guided->IsFixed());
    EXPECT_FALSE(guided->IsFixed());
    ASSERT_TRUE(RunUntil([&] { return shows == 2; }, 60)) << "shown again once the block is back";
    EXPECT_TRUE(HandShown());
    EXPECT_LT(glm::distance(to, HomeCentre(guided)), 1e-3f);

    // Another block placed first: the guide is over, even when the guided block then misses.
    BlockItem* other = Board()->CurrentBlockItems[0];
    ASSERT_TRUE(DragBlockHome(other));
    ASSERT_TRUE(other->IsFixed());
    Frames(40);
    ASSERT_FALSE(DragBlockTo(guided, Board()->CellPosition(Point(-3, -3), 0.0f)) && guided->IsFixed());
    Frames(60);
    EXPECT_EQ(shows, 2);
    EXPECT_FALSE(HandShown());
}

}  // namespace
