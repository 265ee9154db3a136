// The tray holds every dealt wave inside the screen: the check the content tools run agrees with the
// blocks the game really deals, every shipped wave passes it on both portrait screens it covers, and a
// wave that is too wide is caught.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/ad_overlay.h"
#include "board/board_test_support.h"
#include "engine/ui/rect_transform.h"
#include "game/tray_fit.h"
#include "leveldata/level_manager.h"

using namespace cubefill;

namespace {

std::vector<Block> BlocksOf(const std::vector<BlockItem*>& items) {
    std::vector<Block> blocks;
    for (const BlockItem* item : items) blocks.push_back(item->ThisBlock);
    return blocks;
}

struct AgreementCase {
    int levelId, width, height;
};

}  // namespace

class TrayFitAgreementTest : public BoardFixture, public ::testing::WithParamInterface<AgreementCase> {
  protected:
    float BannerTop() const {
        AdOverlay* overlay = world.FindFirstActive<AdOverlay>();
        engine::Node* banner = overlay ? overlay->BannerNode() : nullptr;
        EXPECT_NE(banner, nullptr);
        if (!banner) return 0.0f;
        auto* rect = banner->GetComponent<engine::RectTransform>();
        return rect ? rect->GetWorldCorners()[1].y : 0.0f;
    }

    // The smallest distance of a real cube corner of the current wave to a screen edge, in pixels.
    float RealMargin(const MapManager& board, int width, int height) const {
        float margin = 1e9f;
        // The banner's top edge as the game lays it out on this screen.
        const float banner = BannerTop();
        for (const BlockItem* item : board.CurrentBlockItems) {
            engine::Node* node = item->GetNode();
            for (size_t i = 0; i < node->ChildCount(); ++i) {
                engine::Node* cube = node->GetChild(i);
                const glm::vec3 c = cube->Position();
                const float half = 0.5f * cube->LossyScale().x;
                for (int corner = 0; corner < 8; ++corner) {
                    const glm::vec3 p{c.x + ((corner & 1) ? half : -half),
                                      c.y + ((corner & 2) ? half : -half),
                                      c.z + ((corner & 4) ? half : -half)};
                    const glm::vec2 s = ScreenOf(p);
                    margin = std::min({margin, s.x, static_cast<float>(width) - s.x, s.y - banner,
                                       static_cast<float>(height) - s.y});
                }
            }
        }
        return margin;
    }
};

// The largest pictures (21 wide and 21 high) and a wide 12 x 8 one, wave by wave: the check's reckoning
// of the tray matches where the game put the cubes, to the pixel, and nothing lies outside.
TEST_P(TrayFitAgreementTest, TheCheckSeesTheTrayTheGameDeals) {
    const AgreementCase c = GetParam();
    StartLevel(c.levelId, c.width, c.height);
    // The game's window puts the ad overlay (and its banner) up; the headless fixture does not.
    ASSERT_NE(InstallAdPresenter(AdPresentation::Instant), nullptr);
    Frames(1);
    MapManager* board = Board();
    const MapData map = Game()->levelModel->MapData();
    int waves = 0;
    for (int guard = 0; guard < 40 && !board->CurrentBlockItems.empty(); ++guard) {
        const float predicted = TrayMargin(map, BlocksOf(board->CurrentBlockItems), c.width, c.height);
        const float real = RealMargin(*board, c.width, c.height);
        EXPECT_NEAR(predicted, real, 1.0f) << "wave " << waves;
        EXPECT_GE(real, 0.0f) << "wave " << waves << " passes the screen edge";
        ++waves;
        for (BlockItem* item : std::vector<BlockItem*>(board->CurrentBlockItems))
            ASSERT_TRUE(SteerHome(item));
        Frames(31);  // the last placement settles and the wave ends
        RunUntil(
            [&] {
                return !board->CurrentBlockItems.empty() ||
                       GameRoot::Instance()->GetPlayerData().levelOnceCompleteId >= c.levelId;
            },
            400);
        Frames(40);
    }
    EXPECT_GE(waves, 2);
}

INSTANTIATE_TEST_SUITE_P(Levels, TrayFitAgreementTest,
                         ::testing::Values(AgreementCase{18, 540, 960}, AgreementCase{59, 540, 960},
                                           AgreementCase{59, 1080, 1920}, AgreementCase{63, 1080, 1920}),
                         [](const auto& info) {
                             return "level" + std::to_string(info.param.levelId) + "_" +
                                    std::to_string(info.param.width);
                         });

// Every wave of every shipped level, on both screens (the same check --check-content runs).
TEST_F(BoardFixture, EveryShippedWaveFitsTheScreen) {
    Boot();
    LevelManager* levels = LevelManager::Instance();
    const int n = levels->LevelCount();
    ASSERT_GT(n, 0);
    for (int id = 1; id <= n; ++id) {
        const MapData map = levels->GetMapData(id);
        EXPECT_EQ(CheckTrayFit(map), "") << "level " << id << " '" << levels->GetLevelName(id) << "'";
    }
}

TEST(TrayFitTest, AWaveTooWideForTheScreenIsCaught) {
    // A 21 x 3 band cut into three 7 x 3 blocks: side by side they need 23.5 cells of tray.
    std::vector<Point> cells;
    std::vector<std::vector<int>> blocks(3);
    for (int x = 0; x < 21; ++x)
        for (int y = 0; y < 3; ++y) {
            blocks[static_cast<size_t>(x / 7)].push_back(static_cast<int>(cells.size()));
            cells.emplace_back(x, y);
        }
    MapData map = board_test::MakeMap(21, 3, cells, blocks);
    map.DefaultWaveCount = 3;
    const auto& cut = map.AllblockData[0];
    for (const auto& [w, h] : TrayCheckScreens()) {
        EXPECT_GT(TrayOverflow(map, cut, w, h), 0.0f) << w << "x" << h;
        EXPECT_EQ(TrayOverflow(map, {cut[0]}, w, h), 0.0f) << w << "x" << h;
    }
    EXPECT_NE(CheckTrayFit(map).find("passes the screen edge"), std::string::npos) << CheckTrayFit(map);
    // Listed one at a time, the same blocks fit.
    map.WaveDatas = {{{cut[0]}, {cut[1]}, {cut[2]}}};
    EXPECT_EQ(CheckTrayFit(map), "");
    // A listed wave of all three is as wide, and is named.
    map.WaveDatas = {{{cut[2]}, {cut[0], cut[1], cut[2]}}};
    EXPECT_NE(CheckTrayFit(map).find("listed wave 2 of 2"), std::string::npos) << CheckTrayFit(map);
}

// The banner strip the check keeps the tray above is the one the game lays out, on the check's own
// screens and on taller, wider and smaller ones.
class BannerStripTest : public BoardFixture, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(BannerStripTest, TheCheckReckonsTheBannerTheGameLaysOut) {
    const auto [width, height] = GetParam();
    Boot(PlayerData{}, width, height);
    ASSERT_NE(InstallAdPresenter(AdPresentation::Instant), nullptr);
    Frames(2);
    AdOverlay* overlay = world.FindFirstActive<AdOverlay>();
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(overlay->BannerNode(), nullptr);
    const auto corners = overlay->BannerNode()->GetComponent<engine::RectTransform>()->GetWorldCorners();
    EXPECT_NEAR(BannerPixels(width, height), corners[1].y - corners[0].y, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Screens, BannerStripTest,
                         ::testing::Values(std::pair{540, 960}, std::pair{1080, 1920}, std::pair{1080, 2340},
                                           std::pair{1440, 1920}, std::pair{720, 1600}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });
