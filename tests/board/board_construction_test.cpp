// Building and clearing the board: offsets on the 21 x 21 grid, blank cubes, floor markers, fixed and
// draggable blocks, the background choice, materials that cannot be found, fillers and the pools.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "board_test_support.h"
#include "engine/assets/asset.h"
#include "engine/core/random.h"
#include "resources/resource_manager.h"

using namespace cubefill;

using namespace board_test;

namespace {

// Lists cells column by column, so cell (x, y) has index x * h + y. MakeMap's colour table uses
// the same order and ColumnBlocks computes its indices from it; changing the loop order here would
// break both pairings.
std::vector<Point> AllCells(int w, int h) {
    std::vector<Point> cells;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) cells.emplace_back(x, y);
    return cells;
}

// One block per column of a fully coloured map.
std::vector<std::vector<int>> ColumnBlocks(int w, int h) {
    // Entries are indices into the AllCells list, not coordinates: a 2 x 3 map gives {0, 1, 2} and
    // {3, 4, 5}.
    std::vector<std::vector<int>> blocks;
    for (int x = 0; x < w; ++x) {
        blocks.emplace_back();
        for (int y = 0; y < h; ++y) blocks.back().push_back(x * h + y);
    }
    return blocks;
}

engine::Material* Background(const std::string& name) {
    // Goes through the same resource manager as the game, so tests can compare the result with
    // BackMat by pointer instead of by colour.
    return ResourceManager::Instance()->LoadResource<engine::Material>("Assets_puzzle/Models/Materials/Bg/" +
                                                                       name);
}

}  // namespace

class BoardConstructionTest : public BoardFixture {
  protected:
    // Boots on level 2 because level 1 starts by itself, while another first level waits for its
    // start button. The level is loaded but not started, so isFirstStart is still true when a test
    // builds its own map.
    void SetUp() override {
        BoardFixture::SetUp();
        PlayerData player;
        player.levelId = 2;
        Boot(player);
        Frames(121);
        if (!Game()->LevelLoaded()) Game()->LoadGame();
        ASSERT_TRUE(Game()->LevelLoaded());
    }
};

// A picture size and the board cell where its cell (0, 0) must land. The start is (21 - size) / 2
// rounded down: width 19 gives 1, height 6 gives 7.
struct OffsetCase {
    int width, height;
    int startX, startY;
};

std::string OffsetName(const OffsetCase& c) {
    return std::to_string(c.width) + "x" + std::to_string(c.height);
}
// Found by GoogleTest through argument-dependent lookup, so a failure prints "19x5" instead of the
// raw bytes of the struct.
void PrintTo(const OffsetCase& c, std::ostream* os) {
    *os << OffsetName(c);
}

class BoardOffsetTest : public BoardConstructionTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(BoardOffsetTest, MapSitsCentredOnTheGrid) {
    const OffsetCase c = GetParam();
    // MakeMap leaves the blocks at their default of fixed, and a map with nothing but fixed blocks
    // is built as all draggable. That is why the floor marker count below equals the full picture
    // area.
    const MapData map =
        MakeMap(c.width, c.height, AllCells(c.width, c.height), ColumnBlocks(c.width, c.height));
    MapManager* board = Board();
    board->CreateMap(map);

    EXPECT_EQ(board->StartOffset, std::make_pair(c.startX, c.startY));
    const Vector3 origin = CommonTools::StringToVector3(map.OrginPoint);
    // OrginPoint is the centre of map cell (0, 0), while StartPos is the outer corner of board
    // cell (0, 0). Getting from one to the other takes the start offset plus half a cell: with
    // startX 1, StartPos.x is origin.x - 1.5.
    EXPECT_EQ(board->StartPos, Vector3(origin.x - c.startX - 0.5f, 0.0f, origin.z - c.startY - 0.5f));

    int filled = 0;
    for (int gx = 0; gx < MapManager::BOARD; ++gx)
        for (int gy = 0; gy < MapManager::BOARD; ++gy) {
            // Half-open ranges: a width of 19 starting at 1 covers columns 1 to 19 and leaves
            // columns 0 and 20 blank.
            const bool inside =
                gx >= c.startX && gx < c.startX + c.width && gy >= c.startY && gy < c.startY + c.height;
            EXPECT_EQ(board->AllData[gx][gy] != 0, inside) << gx << "," << gy;
            filled += board->AllData[gx][gy] != 0;
        }
    EXPECT_EQ(filled, c.width * c.height);
    // 441 is 21 x 21. A 19 x 5 picture covers 95 cells and leaves 346 blank cubes; the 21 x 21
    // case leaves none, so the loop below has nothing to visit there.
    EXPECT_EQ(static_cast<int>(board->blankParent->ChildCount()), 441 - c.width * c.height);
    EXPECT_EQ(static_cast<int>(board->floorDict.size()), c.width * c.height);

    // Every blank cube sits on a board cell outside the picture, at the board's height.
    std::set<std::pair<int, int>> blankCells;
    for (size_t i = 0; i < board->blankParent->ChildCount(); ++i) {
        const Vector3 p = board->blankParent->GetChild(i)->LocalPosition();
        // Inverts the placement: the distance from map cell (0, 0) in whole cells, plus the start
        // offset, is the board column. Rounding absorbs float error, as blank cubes stand on cell
        // centres.
        const int gx = static_cast<int>(std::lround(p.x - origin.x)) + c.startX;
        const int gy = static_cast<int>(std::lround(p.z - origin.z)) + c.startY;
        EXPECT_EQ(p.y, 0.0f);
        // Must be fatal, because gx and gy index AllData on the next line.
        ASSERT_TRUE(gx >= 0 && gx < 21 && gy >= 0 && gy < 21) << p.x << "," << p.z;
        EXPECT_EQ(board->AllData[gx][gy], 0);
        blankCells.insert({gx, gy});
    }
    // The set drops duplicates, so an equal count proves that no two blank cubes share a cell; the
    // child count alone would miss that.
    EXPECT_EQ(static_cast<int>(blankCells.size()), 441 - c.width * c.height);

    // Map cell (0, 0): its floor marker at the cell centre, which lies inside board cell (startX, startY).
    engine::Node* floor = board->floorDict.at(Point(0, 0));
    EXPECT_EQ(floor->Position(), Vector3(origin.x, 0.0f, origin.z));
    // A cell centre is half a cell past the cell's near edge, so the distance is startX + 0.5 and
    // truncation gives startX: 10.5 becomes 10 for the 1 x 1 map.
    EXPECT_EQ(static_cast<int>(std::trunc(floor->Position().x - board->StartPos.x)), c.startX);
    EXPECT_EQ(static_cast<int>(std::trunc(floor->Position().z - board->StartPos.z)), c.startY);
}

// Covers the smallest and the full picture, plus odd and even sizes. With width 20 one column is
// left over, and rounding down puts it on the far side, hence a start of 0.
INSTANTIATE_TEST_SUITE_P(Widths, BoardOffsetTest,
                         ::testing::Values(OffsetCase{1, 1, 10, 10}, OffsetCase{19, 5, 1, 8},
                                           OffsetCase{20, 6, 0, 7}, OffsetCase{21, 21, 0, 0}),
                         [](const auto& info) { return OffsetName(info.param); });

TEST_F(BoardConstructionTest, FloorMarkersCarryTheCellColourWithoutShadows) {
    // Colours cycle over the cells in list order, so odd indices get "ZS_lan".
    const MapData map = MakeMap(3, 2, AllCells(3, 2), ColumnBlocks(3, 2), {"ZS_hong", "ZS_lan"});
    Board()->CreateMap(map);
    engine::Node* floor = Board()->floorDict.at(Point(1, 1));  // cell index 3: the second colour
    ASSERT_EQ(floor->ChildCount(), 1u);
    engine::Node* stud = floor->GetChild(0);
    EXPECT_EQ(stud->LocalPosition(), Vector3(0.0f));
    // Compares colours, not pointers, since the stud carries its own copy of the material.
    EXPECT_EQ(MaterialOf(stud)->Color(), Board()->GetMaterial("ZS_lan")->Color());
    EXPECT_FALSE(floor->GetComponent<engine::MeshRenderer>()->castShadows);
    EXPECT_FALSE(stud->GetComponent<engine::MeshRenderer>()->castShadows);
    // The renderer's own material, not the shared asset.
    EXPECT_TRUE(stud->GetComponent<engine::MeshRenderer>()->HasOwnMaterial(0));
}

TEST_F(BoardConstructionTest, DraggableBlocksAreRoundedCubesJustAboveTheBoardAroundTheirMeanCell) {
    // An L of three cells and a single cell.
    const std::vector<Point> cells = {{0, 0}, {1, 0}, {1, 1}, {3, 2}};
    const MapData map = MakeMap(4, 3, cells, {{0, 1, 2}, {3}});
    MapManager* board = Board();
    board->CreateMap(map);
    ASSERT_EQ(board->fallBlocks.size(), 2u);
    const Vector3 origin = CommonTools::StringToVector3(map.OrginPoint);

    BlockItem* l = board->fallBlocks[0];
    engine::Node* node = l->GetNode();
    EXPECT_EQ(node->Name(), "Block");
    EXPECT_EQ(node->Tag(), "Group");
    EXPECT_EQ(node->Parent(), board->blockParent);
    ASSERT_EQ(node->ChildCount(), 3u);
    // The mean of (0, 0), (1, 0) and (1, 1) is (2/3, 1/3), and the node takes the floor of origin
    // plus mean. With a whole-number origin that drops the fraction, leaving the node over cell
    // (0, 0).
    EXPECT_EQ(node->Position(),
              Vector3(std::floor(origin.x + 2.0f / 3.0f), 0.01f, std::floor(origin.z + 1.0f / 3.0f)));
    EXPECT_EQ(l->targetPos, node->Position());
    // Children follow the order of the block's cells. Flooring the node must not shift the cubes,
    // so their world positions are checked against the cells themselves.
    for (size_t i = 0; i < 3; ++i) {
        engine::Node* cube = node->GetChild(i);
        EXPECT_EQ(cube->GetComponent<engine::MeshRenderer>()->Mesh(), "rounded_cube");
        const Vector3 p = cube->Position();
        EXPECT_NEAR(p.x, origin.x + cells[i].X(), 1e-5);
        EXPECT_NEAR(p.y, 0.01f, 1e-6);
        EXPECT_NEAR(p.z, origin.z + cells[i].Y(), 1e-5);
    }
    EXPECT_FALSE(l->IsFixed());
    EXPECT_TRUE(l->isClick);
    // A value outside the board's 0 to 20 range, so a block that has not been dragged matches no
    // board cell.
    EXPECT_EQ(l->CurrentPoint, std::make_pair(-100, -100));
    EXPECT_EQ(l->OriginOffset, node->GetChild(0)->LocalPosition());
}

TEST_F(BoardConstructionTest, OnlyFixedBlocksAllBecomeDraggable) {
    const MapData map = MakeMap(3, 1, AllCells(3, 1), {{0}, {1, 2}});  // IsFixed is true by default
    MapManager* board = Board();
    board->CreateMap(map);
    EXPECT_EQ(board->fallBlocks.size(), 2u);
    EXPECT_TRUE(board->fixedBlocks.empty());
    EXPECT_EQ(board->floorDict.size(), 3u);
    // Placed cubes are registered in placeDict and hang under cubeParent, so both stay empty when
    // no block counts as fixed.
    EXPECT_TRUE(board->placeDict.empty());
    EXPECT_EQ(board->cubeParent->ChildCount(), 0u);
}

TEST_F(BoardConstructionTest, FixedBlocksAmongLooseOnesAreFinishedSquareCubes) {
    MapData map = MakeMap(3, 1, AllCells(3, 1), {{0}, {1, 2}});
    // One loose block is enough for the other to keep its fixed flag; without this line the map
    // would be the all-fixed case of the previous test.
    map.AllblockData[0][0].IsFixed = false;
    MapManager* board = Board();
    board->CreateMap(map);
    ASSERT_EQ(board->fallBlocks.size(), 1u);
    ASSERT_EQ(board->fixedBlocks.size(), 1u);
    // Floor markers are laid for the loose block's cell alone; the two fixed cells already hold
    // their cubes.
    EXPECT_EQ(board->floorDict.size(), 1u);
    EXPECT_TRUE(board->floorDict.count(Point(0, 0)));
    BlockItem* fixed = board->fixedBlocks[0];
    EXPECT_TRUE(fixed->IsFixed());
    EXPECT_EQ(fixed->GetNode()->Parent(), board->cubeParent);
    ASSERT_EQ(board->placeDict.size(), 2u);
    for (const Point& p : {Point(1, 0), Point(2, 0)}) {
        engine::Node* cube = board->placeDict.at(p);
        EXPECT_EQ(cube->Parent(), fixed->GetNode());
        EXPECT_EQ(cube->GetComponent<engine::MeshRenderer>()->Mesh(), "cube");
        // Finished cubes lie at height 0, whereas draggable blocks are built at 0.01.
        EXPECT_EQ(cube->Position().y, 0.0f);
    }
}

TEST_F(BoardConstructionTest, LevelOneAlwaysGetsTheMintBackground) {
    // The build reads the level number from the player data, so setting it here is enough although
    // level 2 is the one loaded.
    GameRoot::Instance()->GetPlayerData().levelId = 1;
    const MapData map = MakeMap(2, 2, AllCells(2, 2), {{0, 1, 2, 3}}, {"ZS_qing"});
    // The background is otherwise drawn at random, so a single build could match by luck.
    for (int i = 0; i < 5; ++i) {
        Board()->CreateMap(map);
        EXPECT_EQ(Board()->BackMat, Background("beijing_B"));
    }
}

TEST_F(BoardConstructionTest, BackgroundAvoidsTheColoursOfThePicture) {
    MapManager* board = Board();
    ASSERT_NE(board->GetMaterial("ZS_hong"), nullptr);  // the table is loaded
    const char* names[] = {"beijing_A", "beijing_B", "beijing_C", "beijing_D", "beijing_E",
                           "beijing_F", "beijing_G", "beijing_H", "beijing_I"};
    // Colours named after the backgrounds themselves: every background clashes, so "beijing_A".
    std::vector<std::string> all;
    for (const char* n : names) {
        // Registers a colour name that points at the background's own material file, which makes
        // the picture colour identical to that background.
        board->mMaterialData.MatPath[std::string("test_") + n] =
            std::string("Assets_puzzle/Models/Materials/Bg/") + n;
        all.push_back(std::string("test_") + n);
    }
    // Nine cells and nine colours, so each background's colour occurs exactly once in the picture.
    const MapData clashing = MakeMap(3, 3, AllCells(3, 3), {{0, 1, 2, 3, 4, 5, 6, 7, 8}}, all);
    board->CreateMap(clashing);
    EXPECT_EQ(board->BackMat, Background("beijing_A"));

    // A picture in exactly the colour of "beijing_C": that one (and any close to it) never comes up,
    // the others all do, at random.
    const MapData oneColour = MakeMap(2, 2, AllCells(2, 2), {{0, 1, 2, 3}}, {"test_beijing_C"});
    std::set<engine::Material*> seen;
    // At most eight backgrounds remain, since "beijing_C" is similar to itself. If the draw is
    // even, the chance that 80 builds miss one of eight is about 8 * (7/8)^80, or 0.0002.
    for (int i = 0; i < 80; ++i) {
        board->CreateMap(oneColour);
        seen.insert(board->BackMat);
    }
    engine::Material* c = Background("beijing_C");
    EXPECT_FALSE(seen.count(c));
    // Derived from the materials with a similarity limit of 100, so the expected count follows the
    // assets when their colours change. The limit has to agree with the one used by the board.
    size_t allowed = 0;
    for (const char* n : names)
        allowed += !CommonTools::AreColorsSimilar(Background(n)->Color(), c->Color(), 100);
    EXPECT_EQ(seen.size(), allowed);
    // With a single candidate left, the loop could not show that the choice varies.
    EXPECT_GE(allowed, 2u);
}

TEST_F(BoardConstructionTest, BlankCubesAndFillersShowTheBackgroundAndTheSceneryTakesIt) {
    const MapData map = MakeMap(3, 3, AllCells(3, 3), ColumnBlocks(3, 3));
    MapManager* board = Board();
    board->CreateMap(map);
    const glm::vec4 bg = board->BackMat->Color();
    EXPECT_EQ(MaterialOf(board->blankParent->GetChild(0))->Color(), bg);
    ASSERT_EQ(board->FillerDict.size(), 9u);
    EXPECT_EQ(MaterialOf(board->FillerDict.at(Point(2, 1)))->Color(), bg);
    // The level flow's background scenery was given the same material.
    ASSERT_FALSE(Game()->bgMeshRenderers.empty());
    for (engine::MeshRenderer* r : Game()->bgMeshRenderers)
        EXPECT_EQ(r->GetSharedMaterial(0), board->BackMat);
}

TEST_F(BoardConstructionTest, AMaterialThatCannotBeFoundIsLoggedAndTheBuildGoesOn) {
    const MapData map = MakeMap(2, 1, AllCells(2, 1), {{0, 1}}, {"ZS_nosuch"});
    // Drops the messages of the boot, so the match below can come from this build alone.
    log->Clear();
    Board()->CreateMap(map);
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Info, "材质获取失败， 名称：ZS_nosuch 路径："));
    EXPECT_EQ(Board()->floorDict.size(), 2u);
    ASSERT_EQ(Board()->fallBlocks.size(), 1u);
    EXPECT_EQ(Board()->fallBlocks[0]->GetNode()->ChildCount(), 2u);
}

TEST_F(BoardConstructionTest, FillersCoverTheMarkersAndSinkOnTheNextFrameOnLaterLevels) {
    // Must be set before CreateMap, as it decides whether the fillers wait 0 s or 0.5 s.
    Game()->isFirstStart = false;
    const MapData map = MakeMap(2, 2, AllCells(2, 2), {{0, 1}, {2, 3}});
    MapManager* board = Board();
    board->CreateMap(map);
    for (const auto& [cell, floor] : board->floorDict) {
        // Markers stay hidden while the fillers cover them and are switched on in the frame the
        // sink starts.
        EXPECT_FALSE(floor->ActiveSelf());
        EXPECT_EQ(board->FillerDict.at(cell)->Position(), CellCentre(cell));
    }
    Frames(1);  // the task of 0 s runs and the 0.6 s sink starts in this frame
    for (const auto& [cell, floor] : board->floorDict) EXPECT_TRUE(floor->ActiveSelf());
    // 35 frames are 0.583 s, just short of the 0.6 s sink; together with the next frame this pins
    // down the duration, not just the end position.
    Frames(35);
    EXPECT_GT(board->fillParent->Position().y, -1.0f);
    Frames(1);  // 36 frames of 1/60 s after its start
    EXPECT_EQ(board->fillParent->Position().y, -1.0f);
}

TEST_F(BoardConstructionTest, OnTheFirstLevelSinceLaunchFillersWaitHalfASecond) {
    ASSERT_TRUE(Game()->isFirstStart);
    const MapData map = MakeMap(2, 2, AllCells(2, 2), {{0, 1}, {2, 3}});
    MapManager* board = Board();
    board->CreateMap(map);
    // 29 frames are 0.483 s, one frame before the wait of 0.5 s ends.
    Frames(29);
    EXPECT_FALSE(board->floorDict.begin()->second->ActiveSelf());
    EXPECT_EQ(board->fillParent->Position().y, 0.0f);
    Frames(1);  // 0.5 s: the task runs and the sink starts
    EXPECT_TRUE(board->floorDict.begin()->second->ActiveSelf());
    Frames(35);
    EXPECT_GT(board->fillParent->Position().y, -1.0f);
    Frames(1);
    EXPECT_EQ(board->fillParent->Position().y, -1.0f);
}

TEST_F(BoardConstructionTest, ClearingABoardThatWasNeverBuiltDoesNothing) {
    MapManager fresh;
    engine::Node* container = world.CreateNode("FreshContainer");
    engine::Node* parents[6];
    // Iterates by reference to the pointer, so the created nodes are stored in the array.
    for (engine::Node*& p : parents) p = world.CreateNode("Parent", container);
    fresh.Init(parents[0], parents[1], parents[2], parents[3], parents[4], parents[5]);
    log->Clear();
    fresh.ClearMapNode();
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
    EXPECT_EQ(parents[5]->Position(), Vector3(0.0f));
    for (engine::Node* p : parents) EXPECT_EQ(p->ChildCount(), 0u);
    // And a manager without parents (before Init) clears as well.
    MapManager bare;
    bare.ClearMapNode();
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
}

TEST_F(BoardConstructionTest, ClearingGivesEveryNodeBackAndAClearBoardStaysClear) {
    MapManager* board = Board();
    board->ClearMapNode();
    Frames(60);  // any sink of the cleared board is over
    std::map<std::string, size_t> before;
    for (const char* t : kTemplates) before[t] = Pooled(t);
    // Taken with the board empty, so later growth in created nodes belongs to the build below.
    const size_t created = ObjectManager::Instance()->CreatedCount();

    const MapData map = MakeMap(21, 21, AllCells(21, 21), ColumnBlocks(21, 21));
    board->CreateMap(map);
    // On the first level since launch the sink runs from frame 30 to frame 66, so clearing at
    // frame 60 catches the filler parent on its way down.
    Frames(60);
    board->ClearMapNode();
    size_t grown = 0;
    for (const char* t : kTemplates) {
        // The counts are unsigned, so a pool that shrank would wrap the sum below; this check
        // names the template at fault.
        EXPECT_GE(Pooled(t), before[t]) << t;
        grown += Pooled(t) - before[t];
    }
    // Reused nodes cancel out: with 5 nodes pooled and 441 needed, 436 are created, and the pool
    // ends 436 larger.
    EXPECT_EQ(grown, ObjectManager::Instance()->CreatedCount() - created) << "every new node is pooled";
    EXPECT_EQ(board->blankParent->ChildCount() + board->floorParent->ChildCount() +
                  board->fillParent->ChildCount() + board->cubeParent->ChildCount() +
                  board->blockParent->ChildCount(),
              0u);
    EXPECT_TRUE(board->floorDict.empty());
    EXPECT_TRUE(board->FillerDict.empty());
    // The parent must return to zero, or the next board's fillers would be built below their
    // cells.
    EXPECT_EQ(board->fillParent->Position(), Vector3(0.0f));

    // Clearing again changes nothing and logs nothing.
    std::map<std::string, size_t> cleared;
    for (const char* t : kTemplates) cleared[t] = Pooled(t);
    log->Clear();
    board->ClearMapNode();
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
    // Equal counts show that the second clear does not hand a node to its pool twice.
    for (const char* t : kTemplates) EXPECT_EQ(Pooled(t), cleared[t]) << t;
    EXPECT_EQ(board->fillParent->Position(), Vector3(0.0f));
}
