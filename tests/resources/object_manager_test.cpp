/*
 * Exercises the life of pooled nodes: copies are made from bundled templates, given back, parked,
 * reused, and destroyed when there is no room or their template goes. Templates are authored as
 * JSON and registered with the fixture, and StartFramework then writes the bundles and starts the
 * managers, so templates have to be added before it. The tests compare the pool's counts with the
 * template's reference count and its place in the asset cache, since these must change together.
 * The managers are singletons shared by the tests, and the fixture resets them around each one.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/engine_components.h"
#include "engine/physics/box_collider.h"
#include "engine/render/particles.h"
#include "engine/templates/node_template.h"
#include "resource_fixture.h"
#include "resources/asset_bundle_manager.h"
#include "resources/crc32.h"
#include "resources/object_manager.h"
#include "resources/offline_data.h"
#include "resources/resource_manager.h"

using namespace cubefill;

using engine::LogSeverity;
using engine::Node;

namespace {

// SetUp authors the first template with recorded offline data and the second without; the third is
// added only by the particle test.
constexpr const char* kCube = "Assets_puzzle/Prefabs/Base/fang";
constexpr const char* kPlain = "Assets_puzzle/Prefabs/Base/plain";
constexpr const char* kEffect = "Assets_puzzle/Prefabs/Effect/spark";

// Authors a template as the content compiler does: build the tree, record its state, capture it.
template <class Offline = OfflineData>
std::string Author(engine::World& world, bool withOffline = true) {
    RegisterOfflineDataComponents();
    engine::RegisterEngineComponents();
    Node* root = world.CreateNode("fang");
    root->SetLocalScale({1, 2, 1});
    root->AddComponent<engine::BoxCollider>();
    Node* cylinder = world.CreateNode("Cylinder", root);
    cylinder->SetLocalPosition({0, 0.5f, 0});
    Node* hidden = world.CreateNode("Hidden", root);
    hidden->SetActive(false);
    // BindData comes last, when the whole tree stands, so the record covers the root and both
    // children. Without this component the template carries no recorded state.
    if (withOffline) root->AddComponent<Offline>()->BindData();
    std::string json = engine::NodeTemplate::Capture(root).dump();
    // The JSON is already an independent string, so the authored tree can go and does not linger
    // in the test's world.
    root->Destroy();
    return json;
}

class ObjectManagerTest : public ResourceFixture {
  protected:
    // The base SetUp must run first, because it prepares the world in which Author builds. The
    // templates are only registered here, so a test can still add its own before StartFramework.
    void SetUp() override {
        ResourceFixture::SetUp();
        AddTemplate(kCube, "cubes", Author(world));
        AddTemplate(kPlain, "cubes", Author(world, false));
    }
    static uint32_t Crc(const char* key) { return CRC32::GetCRC32(key); }
    int Refs(const char* key) {
        // An uncached template reports -1000, which cannot be mistaken for a genuine count such as
        // 0.
        auto it = resources->AssetDic().find(Crc(key));
        return it == resources->AssetDic().end() ? -1000 : it->second->RefCount();
    }
    bool Cached(const char* key) { return resources->AssetDic().count(Crc(key)) != 0; }

    ObjectManager* objects = ObjectManager::Instance();
    ResourceManager* resources = ResourceManager::Instance();
};

}  // namespace

// Follows one node through a full round: taken, altered, parked, taken again. The template's
// reference count follows nodes in use, so it goes 1, 0, 1 while the same node lives on.
TEST_F(ObjectManagerTest, AGivenBackNodeComesBackInItsTemplateState) {
    StartFramework();
    Node* cube = objects->InstantiateObject(kCube);
    ASSERT_NE(cube, nullptr);
    EXPECT_TRUE(objects->IsObjectManagerCreate(cube));
    EXPECT_EQ(Refs(kCube), 1);
    OfflineData* offline = objects->FindOfflineData(cube);
    ASSERT_NE(offline, nullptr);
    ASSERT_EQ(offline->m_AllNode.size(), 3u);
    EXPECT_EQ(offline->m_AllNode[0].Get(), cube);  // bound to the copy, not to the authored tree
    EXPECT_EQ(offline->m_Collider.Get(), cube->GetComponent<engine::BoxCollider>());

    // Game code moves things about.
    Node* cylinder = cube->Find("Cylinder");
    Node* hidden = cube->Find("Hidden");
    cube->SetLocalPosition({5, 6, 7});
    cube->SetLocalEulerAngles({0, 90, 0});
    cylinder->SetLocalScale({3, 3, 3});
    cylinder->SetActive(false);
    hidden->SetActive(true);

    objects->ReleaseResource(cube);
    // The fixture keeps the recycle node inactive, so being parented there is enough to make a
    // parked node inactive in the hierarchy.
    EXPECT_EQ(cube->Parent(), recyclePool);
    EXPECT_FALSE(cube->ActiveInHierarchy());
    EXPECT_EQ(Refs(kCube), 0);
    EXPECT_EQ(objects->PooledCount(Crc(kCube)), 1u);

    // The same pointer comes back, which shows that the parked node was reused and no new copy was
    // made.
    EXPECT_EQ(objects->InstantiateObject(kCube), cube);
    EXPECT_EQ(Refs(kCube), 1);
    EXPECT_EQ(objects->PooledCount(Crc(kCube)), 0u);
    EXPECT_EQ(cube->LocalPosition(), glm::vec3(0));
    EXPECT_EQ(cube->LocalScale(), glm::vec3(1, 2, 1));
    // A dot product of 1 with the identity means no rotation is left. Had the 90 degree turn
    // survived, it would be about 0.707.
    EXPECT_NEAR(glm::dot(cube->LocalRotation(), glm::quat(1, 0, 0, 0)), 1.0f, 1e-6f);
    EXPECT_EQ(cylinder->LocalScale(), glm::vec3(1));
    EXPECT_EQ(cylinder->LocalPosition(), glm::vec3(0, 0.5f, 0));
    EXPECT_TRUE(cylinder->ActiveSelf());
    // The template was authored with this child inactive, so the reset has to switch it off again,
    // not merely activate everything.
    EXPECT_FALSE(hidden->ActiveSelf());
    // Taken out again, so it can be given back again.
    objects->ReleaseResource(cube);
    EXPECT_EQ(objects->PooledCount(Crc(kCube)), 1u);
}

// A pool size of 0 leaves no place to park, so the node is destroyed at once. The flag then
// decides whether its template stays cached with no references or is dropped as well.
TEST_F(ObjectManagerTest, NoPoolRoomDestroysTheNode) {
    StartFramework();
    struct Case {
        bool destoryCache;
        bool stillCached;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        // The Ref tests false once its node is destroyed, so it can be checked after the release
        // where a raw pointer would dangle.
        engine::Ref<Node> cube(objects->InstantiateObject(kCube));
        ASSERT_TRUE(cube);
        objects->ReleaseResource(cube.Get(), 0, c.destoryCache);
        EXPECT_FALSE(cube);
        EXPECT_EQ(objects->PooledCount(Crc(kCube)), 0u);
        EXPECT_EQ(objects->CreatedCount(), 0u);
        EXPECT_EQ(Cached(kCube), c.stillCached);
        if (c.stillCached) {
            EXPECT_EQ(Refs(kCube), 0);
        }
    }
    // The last case dropped the only asset in use from this bundle, so the bundle's own record
    // must be gone too.
    EXPECT_EQ(AssetBundleManager::Instance()->FindAssetBundleItem("cubes"), nullptr);
}

TEST_F(ObjectManagerTest, AFullPoolDestroysTheExtraNode) {
    StartFramework();
    Node* a = objects->InstantiateObject(kCube);
    Node* b = objects->InstantiateObject(kCube);
    engine::Ref<Node> c(objects->InstantiateObject(kCube));
    EXPECT_EQ(Refs(kCube), 3);
    // With room for two, the first two nodes are parked and the third is destroyed. All three give
    // back their reference, so the count falls from 3 to 0.
    objects->ReleaseResource(a, 2);
    objects->ReleaseResource(b, 2);
    objects->ReleaseResource(c.Get(), 2);
    EXPECT_FALSE(c);
    EXPECT_EQ(objects->PooledCount(Crc(kCube)), 2u);
    EXPECT_EQ(Refs(kCube), 0);
}

TEST_F(ObjectManagerTest, GivingBackTwiceOrAForeignNodeChangesNothing) {
    StartFramework();
    Node* cube = objects->InstantiateObject(kCube);
    objects->ReleaseResource(cube);
    // The second release must be reported once and otherwise ignored: a second pool entry could
    // hand one node to two callers, and the reference count would drop to -1.
    objects->ReleaseResource(cube);
    EXPECT_EQ(log->Count(LogSeverity::Error, "fang已被放回对象池"), 1u);
    EXPECT_EQ(objects->PooledCount(Crc(kCube)), 1u);
    EXPECT_EQ(Refs(kCube), 0);

    Node* foreign = world.CreateNode("foreign");
    EXPECT_FALSE(objects->IsObjectManagerCreate(foreign));
    // A node that the manager did not create is only logged; it stays alive and is not moved to
    // the recycle node.
    objects->ReleaseResource(foreign);
    EXPECT_TRUE(log->Contains(LogSeverity::Info, "foreign不属于ObjectManager!"));
    EXPECT_EQ(foreign->Parent(), nullptr);
    EXPECT_FALSE(foreign->IsDestroyed());
    // Null must simply be accepted; reaching the end of the test is the check.
    objects->ReleaseResource(nullptr);
}

// Game code may hang things on a node before giving it back. On reuse a plain child is destroyed,
// while a child that came from the manager stays, because the manager still counts it as handed
// out.
TEST_F(ObjectManagerTest, ReuseRemovesPlainChildrenButNotPooledOnes) {
    StartFramework();
    Node* cube = objects->InstantiateObject(kCube);
    engine::Ref<Node> plainChild(world.CreateNode("added", cube));
    Node* pooledChild = objects->InstantiateObject(kPlain);
    pooledChild->SetParent(cube);
    objects->ReleaseResource(cube);
    ASSERT_EQ(objects->InstantiateObject(kCube), cube);
    EXPECT_FALSE(plainChild);
    EXPECT_FALSE(pooledChild->IsDestroyed());
    EXPECT_EQ(pooledChild->Parent(), cube);
    EXPECT_TRUE(objects->IsObjectManagerCreate(pooledChild));
}

TEST_F(ObjectManagerTest, PreloadedNodesWaitParkedAndSurviveClearCache) {
    StartFramework();
    // The last argument says whether clearing may destroy the copies: the 400 cubes are to be
    // kept, the 3 plain ones are not. Together they make the 403 children counted below.
    objects->PreloadNode(kCube, 400, false);
    objects->PreloadNode(kPlain, 3, true);
    EXPECT_EQ(objects->PooledCount(Crc(kCube)), 400u);
    EXPECT_EQ(recyclePool->ChildCount(), 403u);
    EXPECT_EQ(Refs(kCube), 0);
    // Preloading with false marks the cached template as well, so that it is not cleared from
    // under its parked nodes.
    EXPECT_FALSE(resources->AssetDic().at(Crc(kCube))->m_Clear);

    objects->ClearCache();
    EXPECT_EQ(objects->PooledCount(Crc(kCube)), 400u);
    EXPECT_EQ(objects->PooledCount(Crc(kPlain)), 0u);
    EXPECT_EQ(objects->CreatedCount(), 400u);

    // Building a board takes its nodes from the pool, without instantiating.
    std::vector<Node*> board;
    for (int i = 0; i < 400; ++i) board.push_back(objects->InstantiateObject(kCube));
    // The created count still reads 400 after 400 requests, so each node came from the pool; only
    // the reference count rises, from 0 to 400.
    EXPECT_EQ(objects->CreatedCount(), 400u);
    EXPECT_EQ(Refs(kCube), 400);
    for (Node* n : board) objects->ReleaseResource(n);
    EXPECT_EQ(Refs(kCube), 0);
}

TEST_F(ObjectManagerTest, ASceneNodeKeepsItsLocalPlacement) {
    StartFramework();
    // The scene node is moved off the origin so that local and world placement differ: a local
    // position of 0 has to show up as 100 in the world.
    sceneNode->SetLocalPosition({100, 0, 0});
    Node* cube = objects->InstantiateObject(kCube, true);
    EXPECT_EQ(cube->Parent(), sceneNode);
    EXPECT_EQ(cube->LocalPosition(), glm::vec3(0));
    EXPECT_EQ(cube->Position(), glm::vec3(100, 0, 0));
}

TEST_F(ObjectManagerTest, AMissingTemplateYieldsNoNodeAndNoReference) {
    StartFramework();
    // Taken before the attempt and compared after it, so a bookkeeping record that is not returned
    // on the failure path shows up as a difference.
    const int handedOut = objects->GetOrCreateClassPool<ResourceObj>(0)->NoRecycleCount();
    EXPECT_EQ(objects->InstantiateObject("Assets_puzzle/Prefabs/none"), nullptr);
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "ResourceLoad Fail: Assets_puzzle/Prefabs/none"));
    EXPECT_TRUE(resources->AssetDic().empty());
    EXPECT_EQ(objects->CreatedCount(), 0u);
    EXPECT_EQ(objects->GetOrCreateClassPool<ResourceObj>(0)->NoRecycleCount(), handedOut);
}

TEST_F(ObjectManagerTest, DroppingATemplateFromTheCacheDestroysItsClearablePooledNodes) {
    StartFramework();
    objects->PreloadNode(kCube, 2, true);
    ASSERT_TRUE(Cached(kCube));
    // This is the resource manager's clearing, not the object manager's, so the parked nodes can
    // only go because their template was dropped.
    resources->ClearCache();  // the row is clearable and unreferenced: dropped, with its pool
    EXPECT_FALSE(Cached(kCube));
    EXPECT_EQ(objects->PooledCount(Crc(kCube)), 0u);
    EXPECT_EQ(objects->CreatedCount(), 0u);
}

TEST_F(ObjectManagerTest, OnlyStartedPoolsClearTheirNodesWhenTheCacheDropsATemplate) {
    StartFramework();
    // A recycle node of its own lets the child count at the end of the block cover this manager's
    // nodes alone.
    engine::Node* otherRecycle = world.CreateNode("OtherRecyclePool");
    {
        // The block ends this manager's life before the last clearing, which then runs with only
        // the singleton left to be told.
        ObjectManager other;
        other.PreloadNode(kCube, 1, true);
        ASSERT_EQ(other.PooledCount(Crc(kCube)), 1u);
        resources->ClearCache();
        ASSERT_FALSE(Cached(kCube));
        EXPECT_EQ(other.PooledCount(Crc(kCube)), 1u);  // not started: the cache does not know it

        other.Init(otherRecycle, sceneNode);
        other.PreloadNode(kCube, 2, true);  // the stale node comes out again, and one new one is made
        ASSERT_TRUE(Cached(kCube));
        ASSERT_EQ(other.PooledCount(Crc(kCube)), 2u);
        resources->ClearCache();
        EXPECT_FALSE(Cached(kCube));
        EXPECT_EQ(other.PooledCount(Crc(kCube)), 0u);
        Frames(1);  // destroyed nodes leave the tree at the end of the frame
        EXPECT_EQ(otherRecycle->ChildCount(), 0u);
    }
    // Gone, it no longer listens (ASan would catch a call into it); the started singleton still does.
    objects->PreloadNode(kCube, 1, true);
    ASSERT_EQ(objects->PooledCount(Crc(kCube)), 1u);
    resources->ClearCache();
    EXPECT_EQ(objects->PooledCount(Crc(kCube)), 0u);
}

TEST_F(ObjectManagerTest, AsynchronousInstantiationArrivesLater) {
    StartFramework();
    std::vector<Node*> arrived;
    std::vector<int> params;
    // Notes what each delivery brought. The first extra parameter travels as std::any and must be
    // read back as the type that was passed, here int.
    auto done = [&](const std::string&, engine::Object* obj, const AsyncParam& p1, const AsyncParam&,
                    const AsyncParam&) {
        arrived.push_back(dynamic_cast<Node*>(obj));
        params.push_back(std::any_cast<int>(p1));
    };
    int64_t id = objects->InstantiateObjectAsync(kCube, done, RES_HIGHT, true, 7);
    EXPECT_GE(id, 0);
    EXPECT_TRUE(objects->IsAsyncLoading(id));
    // Nothing may arrive inside the call itself when the template still has to be loaded; the
    // frames below bring it.
    EXPECT_TRUE(arrived.empty());
    Frames(10);
    ASSERT_EQ(arrived.size(), 1u);
    ASSERT_NE(arrived[0], nullptr);
    EXPECT_EQ(params[0], 7);
    EXPECT_FALSE(objects->IsAsyncLoading(id));
    EXPECT_TRUE(objects->IsObjectManagerCreate(arrived[0]));
    EXPECT_EQ(arrived[0]->Parent(), sceneNode);
    EXPECT_EQ(Refs(kCube), 1);

    // Pooled: delivered at once.
    objects->ReleaseResource(arrived[0]);
    // No frames run after this call, so the second delivery must have happened before it returned,
    // with the very node that was just parked.
    objects->InstantiateObjectAsync(kCube, done, RES_SLOW, false, 8);
    ASSERT_EQ(arrived.size(), 2u);
    EXPECT_EQ(arrived[1], arrived[0]);
    // An empty path is refused with -1, which is distinct from real request ids, as those start at
    // 0.
    EXPECT_EQ(objects->InstantiateObjectAsync("", done, RES_SLOW), -1);
}

TEST_F(ObjectManagerTest, ACancelledInstantiationNeverArrives) {
    StartFramework();
    int calls = 0;
    int64_t id = objects->InstantiateObjectAsync(
        kCube, [&](auto&&...) { ++calls; }, RES_SLOW);
    // The first cancel withdraws the request, so a second one with the same id finds nothing and
    // returns false.
    EXPECT_TRUE(objects->CancleAsyncLoad(id));
    EXPECT_FALSE(objects->IsAsyncLoading(id));
    EXPECT_FALSE(objects->CancleAsyncLoad(id));
    // Gives a load that was still under way ample time to deliver, so that zero calls means
    // something.
    Frames(10);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(Cached(kCube));
    EXPECT_TRUE(resources->LoadingAssetDic().empty());
}

TEST_F(ObjectManagerTest, AFailedAsynchronousTemplateDeliversNoNode) {
    StartFramework();
    const int handedOut = objects->GetOrCreateClassPool<ResourceObj>(0)->NoRecycleCount();
    std::vector<engine::Object*> arrived;
    objects->InstantiateObjectAsync(
        "Assets_puzzle/Prefabs/none",
        [&](const std::string&, engine::Object* obj, auto&&...) { arrived.push_back(obj); }, RES_HIGHT);
    Frames(10);
    // A failure still calls back exactly once, with null, so a caller waiting for the node learns
    // that it will not come.
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0], nullptr);
    EXPECT_EQ(objects->CreatedCount(), 0u);
    EXPECT_EQ(objects->GetOrCreateClassPool<ResourceObj>(0)->NoRecycleCount(), handedOut);
}

TEST_F(ObjectManagerTest, ClassPoolsAreOnePerType) {
    struct RecordA {};
    struct RecordB {};
    ClassObjectPool<RecordA>* a = objects->GetOrCreateClassPool<RecordA>(4);
    EXPECT_EQ(a->PooledCount(), 4u);
    // The first request for a type fixes its limit: asking again with 99 returns the same pool,
    // which still holds at most 4.
    EXPECT_EQ(objects->GetOrCreateClassPool<RecordA>(99), a);
    EXPECT_EQ(a->MaxCount(), 4);
    EXPECT_NE(static_cast<void*>(objects->GetOrCreateClassPool<RecordB>(1)), static_cast<void*>(a));
    // This type's pool is expected to exist already with a limit of 1024, so the 1 passed here has
    // no effect.
    EXPECT_EQ(objects->GetOrCreateClassPool<AssetBundleItem>(1)->MaxCount(), 1024);
}

// One node is recorded with two active flags while the other arrays hold one value each. Parsing
// the template succeeds; the mismatch is found only when it is instantiated, and then no node is
// returned.
TEST(OfflineDataTest, MismatchedRecordedArraysFailTheInstantiation) {
    engine::World world;
    engine::ScopedLogCapture log;
    engine::Log::SetConsoleEnabled(false);
    RegisterOfflineDataComponents();
    const nlohmann::json json = nlohmann::json::parse(R"({"name": "t", "components": [{"type": "OfflineData",
        "fields": {"nodes": [""], "childCount": [0], "active": [true, false], "pos": [[0, 0, 0]],
                   "rotate": [[0, 0, 0, 1]], "scale": [[1, 1, 1]]}}]})");
    std::string error;
    auto tmpl = engine::NodeTemplate::FromJson("t", json, &error);
    ASSERT_NE(tmpl, nullptr) << error;
    EXPECT_EQ(tmpl->Instantiate(world), nullptr);
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "OfflineData arrays differ in length"));
    engine::Log::SetConsoleEnabled(true);
}

TEST_F(ObjectManagerTest, EffectsRestartTheirParticlesOnReuse) {
    RegisterOfflineDataComponents();
    engine::RegisterEngineComponents();
    engine::ComponentRegistry::Register<engine::ParticleSystem>("ParticleSystem");
    Node* root = world.CreateNode("spark");
    engine::ParticleSystem* ps = world.CreateNode("burst", root)->AddComponent<engine::ParticleSystem>();
    // A looping effect does not run out by itself, so whether it plays depends only on the stop
    // and the restart below.
    ps->looping = true;
    root->AddComponent<EffectOfflineData>()->BindData();
    ASSERT_EQ(root->GetComponent<EffectOfflineData>()->m_Particle.size(), 1u);
    AddTemplate(kEffect, "effects", engine::NodeTemplate::Capture(root).dump());
    root->Destroy();
    StartFramework();

    Node* effect = objects->InstantiateObject(kEffect);
    ASSERT_NE(effect, nullptr);
    auto* data = dynamic_cast<EffectOfflineData*>(objects->FindOfflineData(effect));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->m_Particle.size(), 1u);
    engine::ParticleSystem* copy = data->m_Particle[0].Get();
    ASSERT_NE(copy, nullptr);
    // The recorded reference must lead to the particle system under this copy, not to the one in
    // the authored tree.
    EXPECT_EQ(copy->GetNode()->Parent(), effect);
    copy->Stop(true, true);
    EXPECT_FALSE(copy->isPlaying());
    objects->ReleaseResource(effect);
    // Reuse must set the stopped particles going again, with no call from the game.
    ASSERT_EQ(objects->InstantiateObject(kEffect), effect);
    EXPECT_TRUE(copy->isPlaying());
}

// A showcase page given up clears its models' pools: their templates, referenced by nobody, join the
// released assets, which the cache keeps to a bound, instead of staying cached for good.
TEST_F(ObjectManagerTest, ATemplateWhosePoolIsClearedIsWashedOutLikeAnyReleasedAsset) {
    auto key = [](int i) { return "Data/many/" + std::to_string(i) + ".txt"; };
    for (int i = 0; i < ResourceManager::MAXCACHECOUNT; ++i) AddText(key(i), "texts", "x");
    StartFramework();
    // Released means still cached but also on the list of unreferenced assets, from which the
    // oldest are washed out.
    auto released = [&](const char* k) {
        auto it = resources->AssetDic().find(Crc(k));
        return it != resources->AssetDic().end() && resources->NoRefrenceAssetMapList().Find(it->second);
    };
    objects->ReleaseResource(objects->InstantiateObject(kCube), -1, false, true);
    objects->PreloadNode(kPlain, 2, false);
    EXPECT_EQ(Refs(kCube), 0);
    EXPECT_FALSE(released(kCube)) << "a parked copy may be handed out again: its template stays";

    // Clearing destroys the parked cube, after which nothing can need its template and it joins
    // the released list. The plain copies were preloaded with false, so both they and their
    // template stay.
    objects->ClearPoolObject(Crc(kCube));
    objects->ClearPoolObject(Crc(kPlain));
    EXPECT_EQ(objects->PooledCount(Crc(kCube)), 0u);
    EXPECT_TRUE(released(kCube));
    EXPECT_EQ(objects->PooledCount(Crc(kPlain)), 2u) << "preloaded copies are not cleared";
    EXPECT_FALSE(released(kPlain));

    // Releases as many texts as the list may hold. The cube's template was there before them, so
    // it is the one pushed out, while the plain template was never on the list.
    for (int i = 0; i < ResourceManager::MAXCACHECOUNT; ++i) {
        ASSERT_NE(resources->LoadResource<engine::TextAsset>(key(i)), nullptr);
        resources->ReleaseResource(key(i), false);
    }
    EXPECT_FALSE(Cached(kCube)) << "released longest ago, the template was not washed out";
    EXPECT_TRUE(Cached(kPlain));
    EXPECT_NE(objects->InstantiateObject(kCube), nullptr) << "and it loads again when needed";
}
