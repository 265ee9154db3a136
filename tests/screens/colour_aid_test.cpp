// The colour-blind aid as a player meets it: a switch in the settings fold-out puts a symbol of its
// own on every colour's floor markers and cubes (in the tray, in the hand, placed), is saved at once,
// and is there from the start on the next board; switched off, the round studs come back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "board/block_item.h"
#include "board/colour_symbol_dress.h"
#include "board/map_manager.h"
#include "engine/assets/asset.h"
#include "engine/render/mesh_renderer.h"
#include "game/game_manager.h"
#include "game/game_root.h"
#include "screens_fixture.h"
#include "support/offscreen.h"

using namespace cubefill;

namespace {

engine::Node* SymbolOf(const engine::Node* node) {
    return node ? node->Find(ColourSymbolDress::kChild) : nullptr;
}

const engine::Sprite* PictureOn(const engine::Node* node) {
    const engine::Node* symbol = SymbolOf(node);
    const auto* r = symbol ? symbol->GetComponent<engine::MeshRenderer>() : nullptr;
    const engine::Material* m = r ? r->GetSharedMaterial(0) : nullptr;
    return m ? m->MainTexture() : nullptr;
}

class ColourAidTest : public ScreensTest {
  protected:
    void TearDown() override {
        view_.Close();
        ScreensTest::TearDown();
    }

    MapManager* TheBoard() const { return Board(); }

    // Each floor marker shows its colour's symbol (`on`) or its round stud, and nothing else: a
    // low-contrast stud's ring goes with the stud. Returns how many markers were ringed.
    size_t ExpectMarkers(bool on) {
        MapManager* board = Board();
        EXPECT_FALSE(board->floorDict.empty());
        size_t ringed = 0;
        for (const auto& [cell, plate] : board->floorDict) {
            const std::string& colour = board->CellMaterialName(cell);
            SCOPED_TRACE("marker " + std::to_string(cell.X()) + "," + std::to_string(cell.Y()) + " " +
                         colour);
            engine::Node* stud = plate->GetChild(0);
            const auto* studMesh = stud->GetComponent<engine::MeshRenderer>();
            EXPECT_EQ(Shown(SymbolOf(stud)), on);
            EXPECT_EQ(studMesh->Enabled(), !on) << "the round stud gives way to the symbol";
            const bool ring = Shown(stud->Find("ring"));
            ringed += ring;
            if (on) {
                EXPECT_FALSE(ring) << "a ring round the symbol";
                EXPECT_EQ(PictureOn(stud), board->Symbols().Picture(colour));
                const auto* symbolMesh = SymbolOf(stud)->GetComponent<engine::MeshRenderer>();
                EXPECT_EQ(glm::vec3(symbolMesh->GetSharedMaterial(0)->Color()),
                          glm::vec3(board->GetMaterial(colour)->Color()))
                    << "the symbol takes the marker's colour";
            }
        }
        return ringed;
    }

    // Every cube of the blocks in the tray shows its colour's symbol (`on`) or none.
    void ExpectTrayCubes(bool on) {
        MapManager* board = Board();
        ASSERT_FALSE(board->CurrentBlockItems.empty());
        for (BlockItem* item : board->CurrentBlockItems) {
            engine::Node* node = item->GetNode();
            ASSERT_EQ(node->ChildCount(), item->MapBlock.value.size());
            for (size_t k = 0; k < node->ChildCount(); ++k) {
                const std::string& colour = board->CellMaterialName(item->MapBlock.value[k]);
                EXPECT_EQ(Shown(SymbolOf(node->GetChild(k))), on) << colour;
                if (on) {
                    EXPECT_EQ(PictureOn(node->GetChild(k)), board->Symbols().Picture(colour)) << colour;
                }
            }
        }
    }

    void SaveShot(const char* name) {
        const engine::Image8 image = view_.Capture();
        const std::string png = (std::filesystem::temp_directory_path() / name).string();
        EXPECT_TRUE(test_support::SavePng(image, png));
        std::printf("screenshot: %s\n", png.c_str());
    }

    test_support::OffscreenView view_;
};

}  // namespace

TEST_F(ColourAidTest, TheFoldOutSwitchShowsASymbolPerColourOnMarkersAndCubesAndIsSaved) {
    ASSERT_NO_FATAL_FAILURE(view_.Open(world, 540, 960));
    const bool drawn = !IsSkipped();  // without a GL context the rest still runs, without pictures
    BoardPanel* panel = PlayLevelWithoutAds(5, 540, 960);  // "apple": red and green side by side
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->btn_Symbols.Get(), nullptr);
    const size_t ringed = ExpectMarkers(false);
    ASSERT_GT(ringed, 0u) << "no ringed marker: nothing shows that a ring gives way to the symbol";
    ExpectTrayCubes(false);
    if (drawn) SaveShot("cubefill-colour-aid-off.png");

    // Through the fold-out, as a player: the gear, then the switch.
    TapUI(panel->btn_Setting->GetNode());
    Frames(20);
    ASSERT_TRUE(Shown(panel->btn_Symbols.Get()));
    EXPECT_EQ(SpriteOf(panel->img_Symbols.Get()), "btn_symbols_off.png");
    TapUI(panel->btn_Symbols->GetNode());
    EXPECT_TRUE(Root()->GetPlayerData().IsColourBlindAid);
    EXPECT_TRUE(LoadPlayerData().IsColourBlindAid) << "saved at once";
    EXPECT_EQ(SpriteOf(panel->img_Symbols.Get()), "btn_symbols_on.png");
    ExpectMarkers(true);
    ExpectTrayCubes(true);

    // Red and green markers carry different symbols.
    std::set<const engine::Sprite*> pictures;
    std::set<std::string> colours;
    for (const auto& [cell, plate] : Board()->floorDict) {
        pictures.insert(PictureOn(plate->GetChild(0)));
        colours.insert(Board()->CellMaterialName(cell));
    }
    ASSERT_TRUE(colours.count("ZS_hong") && colours.count("ZS_lv"));
    EXPECT_EQ(pictures.size(), colours.size()) << "one symbol per colour";
    EXPECT_NE(Board()->Symbols().Picture("ZS_hong"), Board()->Symbols().Picture("ZS_lv"));

    // Close the fold-out (a touch elsewhere), then a block dragged home keeps its symbols once placed.
    Tap({20.0f, 480.0f});
    Frames(20);
    if (drawn) SaveShot("cubefill-colour-aid-on.png");
    BlockItem* item = Board()->CurrentBlockItems.front();
    ASSERT_TRUE(DragBlockHome(item));
    ASSERT_TRUE(RunUntil([&] { return item->IsFixed(); }, 120));
    Frames(2);
    for (size_t k = 0; k < item->GetNode()->ChildCount(); ++k) {
        const std::string& colour = Board()->CellMaterialName(item->MapBlock.value[k]);
        EXPECT_TRUE(Shown(SymbolOf(item->GetNode()->GetChild(k)))) << colour;
        EXPECT_EQ(PictureOn(item->GetNode()->GetChild(k)), Board()->Symbols().Picture(colour)) << colour;
    }

    // A board built with the aid on has the symbols from the start.
    Game()->LoadGame();
    Frames(60);
    ExpectMarkers(true);

    // Off again: round studs, no symbols, saved.
    TapUI(panel->btn_Setting->GetNode());
    Frames(20);
    TapUI(panel->btn_Symbols->GetNode());
    EXPECT_FALSE(LoadPlayerData().IsColourBlindAid);
    ExpectMarkers(false);
    ExpectTrayCubes(false);
}

// Nodes of the pools come back without the symbol they last had: the wall of blank cubes of the next
// board, built from the square cubes of a placed wave, shows none.
TEST_F(ColourAidTest, BlankCubesNeverShowASymbol) {
    PlayerData player;
    player.levelId = 5;
    player.IsColourBlindAid = true;
    Boot(player, 540, 960);
    NoAds();
    Frames(121 + 65);
    BoardPanel* panel = PanelOf<BoardPanel>(BoardPanel::PanelName);
    ASSERT_NE(panel, nullptr);
    if (Shown(panel->btn_Start.Get())) TapUI(panel->btn_Start->GetNode());
    Frames(40);
    ASSERT_FALSE(Board()->CurrentBlockItems.empty());
    Board()->PlaceAllBlock();
    Frames(90);  // placed: square cubes with symbols
    size_t shownBefore = 0;
    for (size_t i = 0; i < Board()->cubeParent->ChildCount(); ++i) {
        engine::Node* block = Board()->cubeParent->GetChild(i);
        for (size_t k = 0; k < block->ChildCount(); ++k) shownBefore += Shown(SymbolOf(block->GetChild(k)));
    }
    ASSERT_GT(shownBefore, 0u);
    Root()->GetPlayerData().levelId = 6;  // "cup": a small picture in a wide wall
    Game()->LoadGame();
    Frames(30);
    MapManager* board = Board();
    ASSERT_GT(board->blankParent->ChildCount(), 300u);
    size_t shown = 0;
    for (size_t i = 0; i < board->blankParent->ChildCount(); ++i)
        shown += Shown(SymbolOf(board->blankParent->GetChild(i)));
    EXPECT_EQ(shown, 0u);
}
