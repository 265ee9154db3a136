// The stand's pages: layout, sizes, hall materials, locked and unlocked models, page turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/dev_mode.h"
#include "core/game_events.h"
#include "engine/input/input.h"
#include "engine/render/mesh_library.h"
#include "engine/render/render_queue.h"
#include "engine/scene/euler.h"
#include "engine/scene/world.h"
#include "engine/timeline/timeline_player.h"
#include "game/game_manager.h"
#include "resources/crc32.h"
#include "resources/object_manager.h"
#include "save/player_data.h"
#include "showcase/booth_model.h"
#include "showcase_test_support.h"

using namespace cubefill;

namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(DisplayStandSize, FactorIsSeventeenOverTheLargerSide) {
    struct Case {
        int w, h;
        float factor;
    };
    const Case cases[] = {
        {34, 17, 0.5f}, {17, 34, 0.5f}, {17, 17, 1.0f}, {21, 5, 17.0f / 21.0f}, {0, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_FLOAT_EQ(DisplayStand::SizeFactor(c.w, c.h), c.factor);
    }
    EXPECT_FLOAT_EQ(3.5f * DisplayStand::SizeFactor(34, 17), 1.75f);
}

class DisplayStandPageTest : public ShowcaseFixture {};

TEST_F(DisplayStandPageTest, StandIsFoundWithItsMountsAndTheLevelsPage) {
    BootToLevel(1);
    DisplayStand* stand = Stand();
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(DisplayStand::Instance(), stand);
    EXPECT_EQ(stand->GetNode()->Parent()->Name(), "BoothParent");
    ASSERT_NE(stand->cameraParentTrans, nullptr);
    EXPECT_EQ(stand->cameraParentTrans->Name(), "Camera");
    EXPECT_EQ(stand->lightParentTrans->Name(), "Light");
    EXPECT_EQ(stand->zmszParentTrans->Name(), "A_dong");
    ASSERT_NE(stand->playableDirector, nullptr);
    EXPECT_FALSE(stand->playableDirector->IsPlaying());
    EXPECT_EQ(stand->playableDirector->GetBinding("Animation Track"), stand->zmszParentTrans);
    EXPECT_EQ(stand->playableDirector->GetBinding("Animation Track (1)"), stand->cameraParentTrans);
    EXPECT_EQ(stand->playableDirector->GetBinding("Animation Track (2)"), stand->lightParentTrans);
    ASSERT_NE(stand->DefaultMat, nullptr);
    EXPECT_EQ(stand->DefaultMat->Name(), kDefaultMaterial);

    // Loading level 1 showed its group: page 0 in a hall at its place.
    const auto groups = LevelManager::Instance()->GetAllBoothPrefabName();
    EXPECT_EQ(stand->currentIndex, 0);
    EXPECT_EQ(stand->mapNames, groups[0]);
    ASSERT_NE(stand->currentZshh, nullptr);
    ExpectNear(stand->currentZshh->Position(), DisplayStand::ZSHH_POSITION);
    EXPECT_EQ(stand->zsList.size(), groups[0].size());
    // The page's levels were prepared once; the other pages wait until they are shown.
    EXPECT_EQ(stand->scaleDict.size(), groups[0].size());
    EXPECT_EQ(stand->zsMatDict.size(), groups[0].size());
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
}

TEST_F(DisplayStandPageTest, RowsOfFiveUpToTwentyFiveThenSixAndAtMostFiveRows) {
    BootToLevel(1);
    DisplayStand* stand = Stand();
    ASSERT_NE(stand, nullptr);
    struct Case {
        size_t names, shown, perRow;
    };
    const Case cases[] = {{25, 25, 5}, {26, 26, 6}, {31, 30, 6}, {3, 3, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.names) + " names");
        const std::vector<std::string> names = FirstNames(c.names);
        ASSERT_EQ(names.size(), c.names);
        stand->UpdateBooth(names, 0, false);
        ASSERT_EQ(stand->zsList.size(), c.shown);
        const float column = 33.0f / static_cast<float>(c.perRow - 1);
        engine::Node* booth = stand->currentZshh->Find("Booth");
        for (size_t k = 0; k < c.shown; ++k) {
            engine::Node* model = stand->zsList[k];
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(model->Parent(), booth);
            const float r = static_cast<float>(k / c.perRow), i = static_cast<float>(k % c.perRow);
            ExpectNear(model->LocalPosition(), {column * i, -11.1f * r, 0.0f});
            EXPECT_GT(std::abs(glm::dot(model->LocalRotation(), engine::EulerToQuat({-90.0f, 0.0f, 0.0f}))),
                      0.99999f);
            ExpectNear(model->LocalScale(), glm::vec3(3.5f * stand->scaleDict.at(names[k])));
        }
        if (c.names == 26) {
            EXPECT_NEAR(stand->zsList[25]->LocalPosition().y, -44.4f, 1e-3f);  // the fifth row holds two
            EXPECT_NEAR(stand->zsList[25]->LocalPosition().x, 6.6f, 1e-3f);
        }
        if (c.names == 31) {
            EXPECT_EQ(stand->PageModel(names[30]), nullptr);
        }
    }
}

TEST_F(DisplayStandPageTest, RebuildingAPageTakesPooledModelsOnly) {
    BootToLevel(1);
    DisplayStand* stand = Stand();
    ASSERT_NE(stand, nullptr);
    ObjectManager* pools = ObjectManager::Instance();
    const std::vector<std::string> names = FirstNames(30);
    stand->UpdateBooth(names, 0, false);
    const size_t created = pools->CreatedCount();
    engine::Node* hall = stand->currentZshh;
    for (int round = 0; round < 3; ++round) stand->UpdateBooth(names, round, false);
    EXPECT_EQ(pools->CreatedCount(), created);  // no new node was made
    EXPECT_EQ(stand->currentZshh, hall);        // bCreate false reuses the hall
    EXPECT_EQ(stand->zsList.size(), 30u);
}

TEST_F(DisplayStandPageTest, AFullPageOfThirtyModelsIsThirtyDrawBatches) {
    BootToLevel(1);
    DisplayStand* stand = Stand();
    ASSERT_NE(stand, nullptr);
    const std::vector<std::string> names = FirstNames(30);
    // Half of them unlocked, half plain: the material does not split a model into more draws.
    for (size_t k = 0; k < names.size(); k += 2) stand->SetZsMaterial(names[k]);
    stand->UpdateBooth(names, 0, false);
    std::set<const engine::MeshData*> modelMeshes;
    for (engine::Node* model : stand->zsList)
        modelMeshes.insert(engine::MeshLibrary::Get(RendererOf(model)->Mesh()).get());
    engine::RenderQueue queue;
    queue.Build(world, nullptr);
    size_t modelBatches = 0;
    for (const engine::Batch& batch : queue.opaque)
        if (modelMeshes.count(batch.mesh.get())) ++modelBatches;
    EXPECT_EQ(modelMeshes.size(), 30u);
    EXPECT_EQ(modelBatches, 30u);
}

TEST_F(DisplayStandPageTest, HallMaterialsFollowThePageIndexModThree) {
    BootToLevel(1);
    DisplayStand* stand = Stand();
    ASSERT_NE(stand, nullptr);
    const std::vector<std::string> names = FirstNames(5);
    for (int index : {0, 1, 2, 4, 5}) {
        SCOPED_TRACE("page " + std::to_string(index));
        stand->UpdateBooth(names, index, false);
        const size_t m = static_cast<size_t>(index % 3);
        engine::Node* bg = stand->currentZshh->Find("ZS_beijing");
        ASSERT_NE(RendererOf(bg), nullptr);
        EXPECT_EQ(MaterialName(bg, 0), DisplayStand::bgmatPaths[m]);
        EXPECT_EQ(MaterialName(bg, 1), DisplayStand::dmmatPaths[m]);
        EXPECT_EQ(MaterialName(stand->currentZshh->Find("ZS_paizi"), 0), DisplayStand::dmmatPaths[m]);
    }
    stand->UpdateBooth(names, 4, false);
    EXPECT_EQ(MaterialName(stand->currentZshh->Find("ZS_beijing"), 0),
              "Assets_puzzle/Models/Materials/Add/ZS_beijing_2");
}

TEST_F(DisplayStandPageTest, UnlockedLevelKeepsItsMaterialsAtPreloadOthersWearTheDefault) {
    const std::vector<std::string> names = [] {
        // The catalogue is not loaded before the boot; level names are those of content/levels.csv.
        return std::vector<std::string>{"heart", "mushroom", "letter_a"};
    }();
    PlayerData player;
    player.UnlockLevelNames = {"mushroom"};
    Boot(player);
    Frames(121);
    DisplayStand* stand = Stand();
    ASSERT_NE(stand, nullptr);
    ASSERT_GE(stand->mapNames.size(), 3u);
    ASSERT_EQ(std::vector<std::string>(stand->mapNames.begin(), stand->mapNames.begin() + 3), names);
    EXPECT_EQ(MaterialName(stand->PageModel("heart")), kDefaultMaterial);
    EXPECT_EQ(MaterialName(stand->PageModel("mushroom")), kPaletteMaterial);
    EXPECT_EQ(MaterialName(stand->PageModel("letter_a")), kDefaultMaterial);
    // Every model's own materials were recorded, locked or not.
    for (const std::string& name : names) {
        ASSERT_EQ(stand->zsMatDict.at(name).size(), 1u) << name;
        EXPECT_EQ(stand->zsMatDict.at(name)[0]->Name(), kPaletteMaterial) << name;
    }
    // A locked model lit by SetZsMaterial keeps its materials through the pool.
    stand->SetZsMaterial("heart");
    EXPECT_EQ(MaterialName(stand->PageModel("heart")), kPaletteMaterial);
    stand->UpdateBooth(stand->mapNames, 0, false);
    EXPECT_EQ(MaterialName(stand->PageModel("heart")), kPaletteMaterial);
    EXPECT_EQ(MaterialName(stand->PageModel("letter_a")), kDefaultMaterial);
}

TEST_F(DisplayStandPageTest, ModelIsOneVoxelMeshSizedByItsMap) {
    BootToLevel(1);
    DisplayStand* stand = Stand();
    ASSERT_NE(stand, nullptr);
    GameManager* game = Game();
    const MapData& map = game->levelModel->MapData();
    const std::string& name = game->levelModel->Name();
    EXPECT_FLOAT_EQ(stand->scaleDict.at(name), DisplayStand::SizeFactor(map.Width, map.Height));
    engine::Node* model = stand->PageModel(name);
    ASSERT_NE(model, nullptr);
    auto* voxels = model->GetComponent<BoothModel>();
    ASSERT_NE(voxels, nullptr);
    auto mesh = engine::MeshLibrary::Get(voxels->MeshName());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->submeshes.size(), 1u);
    // 0.1 units a cell: the picture's larger side is 0.1 x max(w, h) before the model's scale.
    const glm::vec3 size = mesh->boundsMax - mesh->boundsMin;
    EXPECT_NEAR(size.x, 0.1f * static_cast<float>(map.Width), 1e-4f);
    EXPECT_NEAR(size.z, 0.1f * static_cast<float>(map.Height), 1e-4f);
    EXPECT_NEAR(mesh->boundsMin.z, 0.0f, 1e-5f);  // it stands on its origin
    // GetPos is the model's middle: its world position raised by half its height.
    const glm::vec3 pos = stand->GetPos(name);
    ExpectNear(pos, model->Position() +
                        glm::vec3(0.0f, 0.5f * 0.1f * map.Height * 3.5f * stand->scaleDict.at(name), 0.0f));
}

TEST_F(DisplayStandPageTest, TurningWrapsBothWaysAndASecondTurnDuringTheSlideIsIgnored) {
    BootToLevel(1);
    DisplayStand* stand = Stand();
    ASSERT_NE(stand, nullptr);
    const auto groups = LevelManager::Instance()->GetAllBoothPrefabName();
    const int last = static_cast<int>(groups.size()) - 1;
    ASSERT_GE(last, 1);
    ObjectManager* pools = ObjectManager::Instance();
    const uint32_t hallCrc = CRC32::GetCRC32(DisplayStand::ZSHH_PATH);

    // Left on page 0 shows the last page, through the "OnPage" event the level-complete screen sends.
    engine::Node* oldHall = stand->currentZshh;
    events::OnPage.Broadcast(true);
    EXPECT_TRUE(stand->isSwitch);
    EXPECT_EQ(stand->currentIndex, last);
    EXPECT_EQ(stand->mapNames, groups[static_cast<size_t>(last)]);
    engine::Node* newHall = stand->currentZshh;
    ASSERT_NE(newHall, oldHall);
    // Turning left, the new hall comes in from the left (one step to -x) and the old one leaves right.
    EXPECT_NEAR(newHall->Position().x, -DisplayStand::Step, 1e-3f);

    // A second turn within the 0.5 s slide changes nothing.
    Frames(10);
    stand->TureThePage(false);
    EXPECT_EQ(stand->currentIndex, last);
    EXPECT_EQ(stand->currentZshh, newHall);

    Seconds(0.5);
    EXPECT_FALSE(stand->isSwitch);
    EXPECT_NEAR(newHall->Position().x, 0.0f, 1e-3f);
    EXPECT_EQ(pools->PooledCount(hallCrc), 1u);  // the old hall went back to the pools

    // Right on the last page shows page 0; the new hall comes from +x.
    Frames(1);
    stand->TureThePage(false);
    EXPECT_EQ(stand->currentIndex, 0);
    EXPECT_EQ(stand->mapNames, groups[0]);
    EXPECT_NEAR(stand->currentZshh->Position().x, DisplayStand::Step, 1e-3f);
    Seconds(0.5);
    Frames(1);
    EXPECT_FALSE(stand->isSwitch);
    EXPECT_NEAR(stand->currentZshh->Position().x, 0.0f, 1e-3f);
    EXPECT_EQ(newHall->Parent(), pools->RecyclePoolTrs.Get());  // the page-last hall went back
    EXPECT_EQ(pools->PooledCount(hallCrc), 1u);
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
}

// A catalogue of thousands of levels turns through many pages: the ones prepared longest ago give their
// pooled models back (each has a mesh of its own) and are prepared again when shown again.
TEST_F(DisplayStandPageTest, PagesPreparedLongAgoGiveTheirPooledModelsBackAndComeBackTheSame) {
    BootToLevel(1);
    DisplayStand* stand = Stand();
    ASSERT_NE(stand, nullptr);
    const auto groups = LevelManager::Instance()->GetAllBoothPrefabName();
    ASSERT_GE(groups.size(), 3u);
    ASSERT_GE(groups[0].size(), 2u);
    stand->preparedGroupsKept = 1;
    ObjectManager* pools = ObjectManager::Instance();
    const uint32_t firstModel = CRC32::GetCRC32(DisplayStand::MODEL_PATH_PREFIX +
                                                LevelManager::Instance()->GetBoothName(groups[0][0]));
    const glm::vec3 firstScale = stand->zsList[0]->LocalScale();
    ASSERT_NE(stand->zsList[0]->GetComponent<BoothModel>(), nullptr);
    const std::string firstMesh = stand->zsList[0]->GetComponent<BoothModel>()->MeshName();
    ASSERT_NE(engine::MeshLibrary::Get(firstMesh), nullptr);
    const std::string lockedLook = MaterialName(stand->zsList[1]);
    auto turn = [&](bool left) {
        stand->TureThePage(left);
        Seconds(0.5);
        Frames(1);
    };

    turn(false);  // page 1, prepared while page 0 was shown: both kept
    EXPECT_EQ(stand->currentIndex, 1);
    EXPECT_GE(pools->PooledCount(firstModel), 1u) << "page 0's models went back to the pools";
    turn(false);  // page 2, prepared while page 1 was shown: page 0 goes
    EXPECT_EQ(stand->currentIndex, 2);
    EXPECT_EQ(pools->PooledCount(firstModel), 0u);
    EXPECT_EQ(stand->scaleDict.count(groups[0][0]), 0u);
    EXPECT_EQ(stand->zsMatDict.count(groups[0][0]), 0u);
    EXPECT_EQ(engine::MeshLibrary::Get(firstMesh), nullptr) << "the last model of the mesh is gone";

    turn(true);
    turn(true);  // page 0 again, prepared again
    ASSERT_EQ(stand->currentIndex, 0);
    ASSERT_EQ(stand->zsList.size(), groups[0].size());
    ExpectNear(stand->zsList[0]->LocalScale(), firstScale);
    EXPECT_NE(engine::MeshLibrary::Get(firstMesh), nullptr) << "built again with the model";
    EXPECT_EQ(MaterialName(stand->zsList[1]), lockedLook);
    EXPECT_EQ(MaterialName(stand->zsList[1]), kDefaultMaterial) << "level 2 is still locked";
    EXPECT_EQ(log->Count(engine::LogSeverity::Error), 0u);
}

TEST_F(DisplayStandPageTest, ArrowKeysTurnPagesOnlyInDevelopmentMode) {
    BootToLevel(1);
    DisplayStand* stand = Stand();
    ASSERT_NE(stand, nullptr);
    auto pressRight = [&] {
        world.GetInput().QueueKey(engine::Key::Right);
        Frames(40);
    };
    SetDevKeysEnabled(false);
    pressRight();
    EXPECT_EQ(stand->currentIndex, 0);
    SetDevKeysEnabled(true);
    pressRight();
    SetDevKeysEnabled(false);
    EXPECT_EQ(stand->currentIndex, 1);
}

}  // namespace

namespace {

// A catalogue of thousands of levels must not build every model at start: the stand prepares the page
// the player's level is on, and every other page when it is first shown.
TEST_F(DisplayStandPageTest, OnlyThePlayersPageIsPreparedAtStartAndAnotherWhenItIsShown) {
    BootToLevel(1);
    DisplayStand* stand = Stand();
    ASSERT_NE(stand, nullptr);
    const auto groups = LevelManager::Instance()->GetAllBoothPrefabName();
    ASSERT_GE(groups.size(), 2u);
    for (const std::string& name : groups[0]) EXPECT_EQ(stand->scaleDict.count(name), 1u) << name;
    for (const std::string& name : groups[1]) EXPECT_EQ(stand->scaleDict.count(name), 0u) << name;

    stand->TureThePage(false);
    Seconds(1.0);
    EXPECT_EQ(stand->currentIndex, 1);
    for (const std::string& name : groups[1]) {
        EXPECT_EQ(stand->scaleDict.count(name), 1u) << name;
        EXPECT_EQ(MaterialName(stand->PageModel(name)), kDefaultMaterial) << name << " is locked";
    }
}

}  // namespace
