/*
 * Checks how cached resources are counted, kept, dropped and loaded in the background, against
 * bundles that each test writes itself. Tests declare assets, start the framework and compare
 * several views of one asset: its cache row with the reference count, the list of unreferenced
 * rows, and the use count of its bundle. Requests for uncached assets make progress while frames
 * run, so the asynchronous tests queue requests, run frames and then look at the order or the
 * frame numbers of the callbacks. Queues, rows and counts live in singletons, which the base
 * fixture resets between tests.
 */
#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "resource_fixture.h"
#include "resources/asset_bundle_manager.h"
#include "resources/crc32.h"
#include "resources/object_manager.h"
#include "resources/resource_manager.h"

using namespace cubefill;

using engine::LogSeverity;
using engine::TextAsset;

namespace {

class ResourceManagerTest : public ResourceFixture {
  protected:
    static std::string Key(int i) { return "Data/many/" + std::to_string(i) + ".txt"; }
    ResourceItem* Row(const std::string& key) {
        auto it = resources->AssetDic().find(CRC32::GetCRC32(key));
        return it == resources->AssetDic().end() ? nullptr : it->second;
    }
    // Gives -1000 for a key that is not cached. Zero and -1 are real counts here, so neither could
    // stand for a missing row.
    int Refs(const std::string& key) {
        ResourceItem* row = Row(key);
        return row ? row->RefCount() : -1000;
    }
    // False has two meanings: the key is not cached, or its row is not on the unreferenced list.
    // Pair it with Refs or Row where the difference matters.
    bool Unreferenced(const std::string& key) {
        ResourceItem* row = Row(key);
        return row && resources->NoRefrenceAssetMapList().Find(row);
    }
    static int BundleCount(const std::string& bundle) {
        const AssetBundleItem* item = AssetBundleManager::Instance()->FindAssetBundleItem(bundle);
        return item ? item->RefCount : 0;
    }
    // Counts requests still waiting in the priority lists. One that is being served has left its
    // list but stays in LoadingAssetDic until it is answered, so 0 here does not yet mean idle.
    size_t Pending() const {
        size_t n = 0;
        for (int p = RES_HIGHT; p < RES_NUM; ++p)
            n += resources->LoadingAssetList(static_cast<LoadResPriority>(p)).size();
        return n;
    }
    // Runs frames until the loader has taken every high request off its list (it is then loading).
    void FramesUntilServing() {
        // The limit of 100 frames turns a stuck loader into a failed assertion instead of an
        // endless loop.
        for (int i = 0; i < 100 && !resources->LoadingAssetList(RES_HIGHT).empty(); ++i) Frames(1);
        ASSERT_TRUE(resources->LoadingAssetList(RES_HIGHT).empty());
    }
    // Restarts the framework on the data already written, as a fresh run would.
    void Restart() {
        // Only the singletons start over. The bundles and the catalogue on disk stay as
        // StartFramework wrote them, and resources still points at the same manager afterwards.
        ResetResourceSingletons();
        ASSERT_TRUE(AssetBundleManager::Instance()->LoadAssetBundleConfig());
        ObjectManager::Instance()->Init(recyclePool, sceneNode);
        resources->Init(host);
    }

    ResourceManager* resources = ResourceManager::Instance();
};

// One callback as it happened. obj is borrowed from the cache, while path and param1 are copies
// that outlive the request.
struct Arrival {
    std::string path;
    engine::Object* obj;
    std::any param1;
    int64_t frame;
};

}  // namespace

// The count goes 1, 2 with the loads and 1, 0 with the releases, one by object and one by path.
// Only at 0 does the row join the front of the unreferenced list, still cached, so the next load
// returns the same object and takes the row off the list again.
TEST_F(ResourceManagerTest, LoadReleaseAndReloadCountReferences) {
    AddText("Data/a.txt", "b", "hello");
    StartFramework();
    auto* first = resources->LoadResource<TextAsset>("Data/a.txt");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Text(), "hello");
    EXPECT_EQ(resources->LoadResource<TextAsset>("Data/a.txt"), first);
    EXPECT_EQ(Refs("Data/a.txt"), 2);
    EXPECT_EQ(BundleCount("b"), 1);  // one cached asset, however often it is loaded

    EXPECT_TRUE(resources->ReleaseResource(first, false));
    EXPECT_FALSE(Unreferenced("Data/a.txt"));
    EXPECT_TRUE(resources->ReleaseResource("Data/a.txt", false));
    EXPECT_EQ(Refs("Data/a.txt"), 0);
    EXPECT_EQ(resources->NoRefrenceAssetMapList().Front(), Row("Data/a.txt"));

    EXPECT_EQ(resources->LoadResource<TextAsset>("Data/a.txt"), first);
    EXPECT_EQ(Refs("Data/a.txt"), 1);
    EXPECT_FALSE(Unreferenced("Data/a.txt"));
}

// Trimming starts at 500 unreferenced rows and takes 250 of them: 499 stay 499, 500 become 250 and
// 600 become 350. Newly released rows go to the front of the list, so the oldest releases, here
// the lowest key numbers, are the ones dropped.
TEST_F(ResourceManagerTest, WashOutDropsTheLongestReleasedHalf) {
    for (int i = 0; i <= 600; ++i) AddText(Key(i), "many", "x");
    StartFramework();
    struct Case {
        int released;
        int left;
    } cases[] = {{499, 499}, {500, 250}, {600, 350}};
    for (const Case& c : cases) {
        Restart();
        for (int i = 0; i < c.released; ++i) ASSERT_NE(resources->LoadResource<TextAsset>(Key(i)), nullptr);
        for (int i = 0; i < c.released; ++i) ASSERT_TRUE(resources->ReleaseResource(Key(i), false));
        ASSERT_EQ(resources->NoRefrenceAssetMapList().Size(), c.released);

        // Key 600 is not cached yet, and loading it sets off the trimming. The releases before it
        // do not trim, as the size check above shows.
        ASSERT_NE(resources->LoadResource<TextAsset>(Key(600)), nullptr);
        EXPECT_EQ(resources->NoRefrenceAssetMapList().Size(), c.left) << c.released;
        const int dropped = c.released - c.left;
        for (int i = 0; i < c.released; ++i) {
            if (i < dropped)
                EXPECT_EQ(Row(Key(i)), nullptr) << c.released << " " << i;
            else
                EXPECT_TRUE(Unreferenced(Key(i))) << c.released << " " << i;
        }
        EXPECT_EQ(Refs(Key(600)), 1);
        EXPECT_FALSE(Unreferenced(Key(600)));
        // Each cached asset holds its bundle once: the unreferenced rows that are left plus key
        // 600, so 351 after 600 releases.
        EXPECT_EQ(BundleCount("many"), c.left + 1);
    }
}

// With destroy set, the release that brings the count to 0 removes the cache row and gives the
// bundle back. The catalogue item outlives this; only its object pointer is cleared, so the asset
// can be found and loaded again.
TEST_F(ResourceManagerTest, ReleasingWithDestroyDropsTheRowAndItsBundles) {
    AddText("Data/a.txt", "b", "A");
    StartFramework();
    auto* asset = resources->LoadResource<TextAsset>("Data/a.txt");
    ASSERT_NE(asset, nullptr);
    engine::Ref<TextAsset> ref(asset);
    EXPECT_TRUE(resources->ReleaseResource(asset, true));
    EXPECT_EQ(Row("Data/a.txt"), nullptr);
    EXPECT_EQ(BundleCount("b"), 0);
    EXPECT_FALSE(ref);  // unloaded with its bundle
    EXPECT_EQ(AssetBundleManager::Instance()->FindResourcesItem(CRC32::GetCRC32("Data/a.txt"))->m_Obj.Get(),
              nullptr);
}

TEST_F(ResourceManagerTest, DroppedAssetListenersHearEachDropWhileTheyListen) {
    AddText("Data/a.txt", "b", "A");
    AddText("Data/b.txt", "b", "B");
    StartFramework();
    std::vector<uint32_t> heard;
    // Told once the row is off the cache but before the asset is unloaded, so a listener can let go of
    // what shows the asset first.
    std::vector<bool> droppedButLoadedWhenTold;
    // The listener looks at both sides of the drop while it runs: the row must already be gone
    // from AssetDic, and the catalogue item must still hold its object. A null listener is refused
    // with id 0, so 0 can't be a valid registration.
    const int id = resources->AddAssetDroppedListener([&](uint32_t crc) {
        heard.push_back(crc);
        droppedButLoadedWhenTold.push_back(
            resources->AssetDic().count(crc) == 0 &&
            AssetBundleManager::Instance()->FindResourcesItem(crc)->m_Obj.Get());
    });
    ASSERT_NE(id, 0);
    EXPECT_EQ(resources->AddAssetDroppedListener(nullptr), 0);

    resources->LoadResource<TextAsset>("Data/a.txt");
    resources->ReleaseResource("Data/a.txt", false);  // kept unreferenced: not dropped
    EXPECT_TRUE(heard.empty());
    resources->LoadResource<TextAsset>("Data/a.txt");
    resources->ReleaseResource("Data/a.txt", true);
    EXPECT_EQ(heard, std::vector<uint32_t>{CRC32::GetCRC32("Data/a.txt")});
    EXPECT_EQ(droppedButLoadedWhenTold, std::vector<bool>{true});

    resources->RemoveAssetDroppedListener(id);
    resources->RemoveAssetDroppedListener(id);  // a second time, or an unknown id: nothing
    resources->LoadResource<TextAsset>("Data/b.txt");
    resources->ReleaseResource("Data/b.txt", true);
    EXPECT_EQ(heard.size(), 1u);
}

// A preloaded row is cached with count 0 and m_Clear false, and it sits on the unreferenced list
// like a released one. ClearCache drops the plain row and passes over this one, which leaves one
// use of bundle b.
TEST_F(ResourceManagerTest, PreloadedRowsSurviveClearCache) {
    AddText("Data/pre.txt", "b", "P");
    AddText("Data/plain.txt", "b", "Q");
    StartFramework();
    resources->PreloadRes("Data/pre.txt");
    ASSERT_NE(Row("Data/pre.txt"), nullptr);
    EXPECT_EQ(Refs("Data/pre.txt"), 0);
    EXPECT_FALSE(Row("Data/pre.txt")->m_Clear);
    EXPECT_EQ(resources->NoRefrenceAssetMapList().Front(), Row("Data/pre.txt"));

    ASSERT_NE(resources->LoadResource<TextAsset>("Data/plain.txt"), nullptr);
    resources->ReleaseResource("Data/plain.txt", false);
    ASSERT_TRUE(Unreferenced("Data/plain.txt"));
    resources->ClearCache();
    EXPECT_EQ(Row("Data/plain.txt"), nullptr);
    EXPECT_TRUE(Unreferenced("Data/pre.txt"));
    EXPECT_EQ(BundleCount("b"), 1);

    resources->PreloadRes("Data/pre.txt");  // cached already: the count stays
    EXPECT_EQ(Refs("Data/pre.txt"), 0);
}

TEST_F(ResourceManagerTest, ReleasingWhatIsNotCachedIsLogged) {
    AddText("Data/a.txt", "b", "A");
    StartFramework();
    EXPECT_FALSE(resources->ReleaseResource("Data/none.txt"));
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "AssetDic不存在该资源: Data/none.txt"));
    // This asset was built by hand and not loaded through the manager, so no cache row belongs to
    // it. The error must still name its path.
    TextAsset stray("Data/stray.txt", "");
    EXPECT_FALSE(resources->ReleaseResource(&stray));
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "AssetDic不存在该资源: Data/stray.txt"));
    // The cast picks the ResourceObj overload, which a bare nullptr would leave ambiguous.
    EXPECT_FALSE(resources->ReleaseResource(static_cast<ResourceObj*>(nullptr)));
    EXPECT_FALSE(resources->ReleaseResource(std::string()));
}

TEST_F(ResourceManagerTest, OverReleasingGoesNegativeAndIsLogged) {
    AddText("Data/a.txt", "b", "A");
    StartFramework();
    ASSERT_NE(resources->LoadResource<TextAsset>("Data/a.txt"), nullptr);
    resources->ReleaseResource("Data/a.txt");
    // Clearing the log here makes entry 0 the first line of the second release. That line is the
    // count itself, -1, and the error follows it. The row stays cached at -1 instead of being
    // removed.
    log->Clear();
    resources->ReleaseResource("Data/a.txt");
    EXPECT_EQ(Refs("Data/a.txt"), -1);
    ASSERT_GE(log->Entries().size(), 2u);
    EXPECT_EQ(log->Entries()[0].severity, LogSeverity::Info);
    EXPECT_EQ(log->Entries()[0].message, "-1");
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "refCount < 0, Data/a.txt"));
}

// Covers three ways to fail: a key missing from the catalogue, a listed key whose bundle lacks the
// entry, and an asset of another type than asked for. Only the first logs that the item is null.
// The last two get as far as the bundle, so the count of 0 at the end shows that a failed load
// gives back what it took.
TEST_F(ResourceManagerTest, FailedLoadsCacheNothingAndGiveBundlesBack) {
    AddText("Data/a.txt", "b", "A");
    ABBase ghost;  // listed, but the bundle has no such entry
    ghost.Path = "Data/ghost.txt";
    ghost.Crc = CRC32::GetCRC32(ghost.Path);
    ghost.ABName = "b";
    ghost.AssetName = ghost.Path;
    AddRow(ghost);
    StartFramework();

    EXPECT_EQ(resources->LoadResource<TextAsset>("Data/unknown.txt"), nullptr);
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "ResourceItem is null, path: Data/unknown.txt"));
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "ResourceLoad Fail: Data/unknown.txt"));

    EXPECT_EQ(resources->LoadResource<TextAsset>("Data/ghost.txt"), nullptr);
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "ResourceLoad Fail: Data/ghost.txt"));
    EXPECT_FALSE(log->Contains("ResourceItem is null, path: Data/ghost.txt"));

    // Of the wrong type: a text asset asked for as a material.
    EXPECT_EQ(resources->LoadResource<engine::Material>("Data/a.txt"), nullptr);
    EXPECT_TRUE(resources->AssetDic().empty());
    EXPECT_EQ(BundleCount("b"), 0);
    EXPECT_EQ(resources->LoadResource<TextAsset>(""), nullptr);
}

// Traces the count through 1 after the load, 0 after the decrease, -1 after the release and 2
// after raising it by 3. The release lists the row although the count is below 0, and the raise
// takes it off the list again. An uncached crc and a null object both return 0.
TEST_F(ResourceManagerTest, ReferenceCountsMoveByHand) {
    AddText("Data/a.txt", "b", "A");
    StartFramework();
    const uint32_t crc = CRC32::GetCRC32("Data/a.txt");
    EXPECT_EQ(resources->IncreaseResourceRef(crc), 0);  // not cached
    ASSERT_NE(resources->LoadResource<TextAsset>("Data/a.txt"), nullptr);
    EXPECT_EQ(resources->DecreaseResourceRef(crc), 0);
    EXPECT_FALSE(Unreferenced("Data/a.txt"));  // decreasing never lists the row
    resources->ReleaseResource("Data/a.txt");
    EXPECT_TRUE(Unreferenced("Data/a.txt"));
    EXPECT_EQ(resources->IncreaseResourceRef(crc, 3), 2);
    EXPECT_FALSE(Unreferenced("Data/a.txt"));
    EXPECT_EQ(resources->DecreaseResourceRef(static_cast<ResourceObj*>(nullptr)), 0);
}

// The framework is not started, since guids need neither a catalogue nor a loader. The first value
// is 0 because SetUp has just reset the manager.
TEST_F(ResourceManagerTest, GuidsCountUpFromZero) {
    EXPECT_EQ(resources->CreateGuid(), 0);
    EXPECT_EQ(resources->CreateGuid(), 1);
    EXPECT_EQ(resources->CreateGuid(), 2);
}

// --- asynchronous loading ---

TEST_F(ResourceManagerTest, RequestsForOneKeyShareOneLoad) {
    AddText("Data/a.txt", "b", "A");
    StartFramework();
    std::vector<Arrival> arrivals;
    auto record = [&](const std::string& path, engine::Object* obj, const AsyncParam& p1, const AsyncParam&,
                      const AsyncParam&) {
        arrivals.push_back({path, obj, p1, Frame()});
    };
    // The string is wrapped because any_cast needs the exact stored type, and a bare literal would
    // be held as a char pointer. Each waiter gets its own parameter back, though both share one
    // request and one object.
    resources->AsyncLoadResource("Data/a.txt", record, RES_SLOW, false, std::string("first"));
    resources->AsyncLoadResource("Data/a.txt", record, RES_HIGHT, false, 2);
    EXPECT_EQ(resources->LoadingAssetDic().size(), 1u);
    EXPECT_EQ(resources->LoadingAssetList(RES_SLOW).size(), 1u);  // the first request's class stays
    EXPECT_TRUE(arrivals.empty());

    Frames(5);
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(std::any_cast<std::string>(arrivals[0].param1), "first");
    EXPECT_EQ(std::any_cast<int>(arrivals[1].param1), 2);
    EXPECT_EQ(arrivals[0].obj, arrivals[1].obj);
    ASSERT_NE(dynamic_cast<TextAsset*>(arrivals[0].obj), nullptr);
    // One load, but one reference per waiter, so each of them owes a release of its own.
    EXPECT_EQ(Refs("Data/a.txt"), 2);
    EXPECT_EQ(Pending(), 0u);
    EXPECT_TRUE(resources->LoadingAssetDic().empty());

    // Cached now: answered at once.
    resources->AsyncLoadResource("Data/a.txt", record, RES_SLOW);
    EXPECT_EQ(arrivals.size(), 3u);
    EXPECT_EQ(Refs("Data/a.txt"), 3);
}

// The slow batch runs to its end before the high one is queued, so neither delays the other. Frame
// numbers are compared as steps between neighbours, which leaves out whatever the first request of
// a batch waits for.
TEST_F(ResourceManagerTest, SlowRequestsAreServedOnePerPass) {
    for (int i = 0; i < 20; ++i) AddText(Key(i), "many", "x");
    StartFramework();
    std::vector<int64_t> slowFrames, highFrames;
    for (int i = 0; i < 10; ++i) {
        resources->AsyncLoadResource(
            Key(i), [&](auto&&...) { slowFrames.push_back(Frame()); }, RES_SLOW);
    }
    Frames(60);
    for (int i = 10; i < 20; ++i) {
        resources->AsyncLoadResource(
            Key(i), [&](auto&&...) { highFrames.push_back(Frame()); }, RES_HIGHT);
    }
    Frames(60);
    ASSERT_EQ(slowFrames.size(), 10u);
    ASSERT_EQ(highFrames.size(), 10u);
    // A pass serves every high request but only one slow one, so each slow request costs a frame more.
    const int64_t highStep = highFrames[1] - highFrames[0];
    for (size_t i = 1; i < 10; ++i) {
        EXPECT_EQ(highFrames[i] - highFrames[i - 1], highStep) << i;
        EXPECT_EQ(slowFrames[i] - slowFrames[i - 1], highStep + 1) << i;
    }
}

// The slow request is queued first yet comes last. While m1 is being answered its callback queues
// h, and the loader must look at the high list again before it takes m2, giving m1, h, m2, s.
TEST_F(ResourceManagerTest, AHighRequestArrivingMidPassGoesBeforeTheNextMiddleOne) {
    for (const char* k : {"Data/m1.txt", "Data/m2.txt", "Data/h.txt", "Data/s.txt"}) AddText(k, "b", k);
    StartFramework();
    std::vector<std::string> order;
    auto note = [&](const std::string& path, auto&&...) { order.push_back(path); };
    resources->AsyncLoadResource("Data/s.txt", note, RES_SLOW);
    resources->AsyncLoadResource(
        "Data/m1.txt",
        [&](const std::string& path, auto&&...) {
            order.push_back(path);
            resources->AsyncLoadResource("Data/h.txt", note, RES_HIGHT);
        },
        RES_MIDDLE);
    resources->AsyncLoadResource("Data/m2.txt", note, RES_MIDDLE);
    Frames(30);
    EXPECT_EQ(order, (std::vector<std::string>{"Data/m1.txt", "Data/h.txt", "Data/m2.txt", "Data/s.txt"}));
}

TEST_F(ResourceManagerTest, TheLoaderGivesTheFrameBackAfterTwentyMilliseconds) {
    world.GetClock().UseSimulatedTime(0.001);
    StartFramework();
    Frames(3);
    // Requests that need no asset load (unknown keys) whose callbacks each take 8 ms of wall time.
    std::vector<int64_t> frames;
    // The keys differ, because requests for one key would merge into a single load with ten
    // waiters. Shifting the wall clock spends the 8 ms without sleeping.
    for (int i = 0; i < 10; ++i) {
        resources->AsyncLoadResource(
            "Data/unknown" + std::to_string(i),
            [&](auto&&...) {
                frames.push_back(Frame());
                world.GetClock().ShiftWallClock(8);
            },
            RES_HIGHT);
    }
    Frames(20);
    ASSERT_EQ(frames.size(), 10u);
    std::vector<int> perFrame;
    for (size_t i = 0; i < frames.size(); ++i) {
        // Opens a new bucket whenever the frame number changes. After two callbacks 16 ms are
        // used, less than 20, so a third still runs; ten requests fall into frames of 3, 3, 3 and
        // 1. The check below leaves out the last bucket because it holds just the remainder.
        if (i == 0 || frames[i] != frames[i - 1]) perFrame.push_back(0);
        ++perFrame.back();
        if (i > 0) {
            EXPECT_LE(frames[i] - frames[i - 1], 1);  // the loader never idles meanwhile
        }
    }
    // Three callbacks (24 ms) exceed the 20 ms slice; a fresh slice starts each frame.
    for (size_t f = 0; f + 1 < perFrame.size(); ++f) EXPECT_EQ(perFrame[f], 3) << f;
    EXPECT_EQ(Pending(), 0u);
}

// Both waiters for the unknown key are told with a null object, though the failure is logged once
// because they share a request. The sprite load fails without leaving a row behind, so the same
// key can load as text later. An exception from a callback is logged and does not stop the loader.
TEST_F(ResourceManagerTest, FailedAsyncLoadsReachTheirCallbacksAndTheLoaderGoesOn) {
    AddText("Data/a.txt", "b", "A");
    AddText("Data/t.txt", "b", "T");
    StartFramework();
    std::vector<Arrival> arrivals;
    auto record = [&](const std::string& path, engine::Object* obj, auto&&...) {
        arrivals.push_back({path, obj, {}, Frame()});
    };
    resources->AsyncLoadResource("Data/unknown.txt", record, RES_HIGHT);
    resources->AsyncLoadResource("Data/unknown.txt", record, RES_HIGHT);
    resources->AsyncLoadResource("Data/a.txt", record, RES_HIGHT, /*isSprite=*/true);  // text is no image
    resources->AsyncLoadResource(
        "Data/t.txt", [&](auto&&...) { throw std::runtime_error("callback fails"); }, RES_SLOW);
    Frames(10);
    EXPECT_EQ(Pending(), 0u);
    EXPECT_TRUE(resources->LoadingAssetDic().empty());
    EXPECT_EQ(Row("Data/a.txt"), nullptr);  // the failed sprite load cached nothing

    resources->AsyncLoadResource("Data/a.txt", record, RES_SLOW);
    Frames(10);
    ASSERT_EQ(arrivals.size(), 4u);
    EXPECT_EQ(arrivals[0].obj, nullptr);
    EXPECT_EQ(arrivals[1].obj, nullptr);
    EXPECT_EQ(arrivals[2].obj, nullptr);
    EXPECT_NE(dynamic_cast<TextAsset*>(arrivals[3].obj), nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Error, "ResourceItem is null, path: Data/unknown.txt"), 1u);
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "callback fails"));
    EXPECT_EQ(Refs("Data/t.txt"), 1);  // the throwing waiter still got its reference
    EXPECT_EQ(Refs("Data/a.txt"), 1);
    // One use each for a.txt and t.txt. The failed sprite load adds none.
    EXPECT_EQ(BundleCount("b"), 2);
    EXPECT_TRUE(resources->LoadingAssetDic().empty());
}

TEST_F(ResourceManagerTest, ASyncLoadWhileTheAsyncOneIsOnItsWayCountsTheBundleOnce) {
    AddText("Data/a.txt", "b", "A");
    StartFramework();
    engine::Object* arrived = nullptr;
    resources->AsyncLoadResource(
        "Data/a.txt", [&](const std::string&, engine::Object* obj, auto&&...) { arrived = obj; }, RES_HIGHT);
    // Goes on until the request has left its list but is not answered yet, which is the moment
    // when a synchronous load can overtake it.
    FramesUntilServing();
    ASSERT_EQ(resources->LoadingAssetDic().size(), 1u);
    auto* sync = resources->LoadResource<TextAsset>("Data/a.txt");
    ASSERT_NE(sync, nullptr);
    Frames(5);
    EXPECT_EQ(arrived, sync);
    // The synchronous caller and the waiter hold one reference each on the same row. The
    // asynchronous load must join the row that is already there, since a second use of the bundle
    // would keep it open after both releases.
    EXPECT_EQ(Refs("Data/a.txt"), 2);
    EXPECT_EQ(BundleCount("b"), 1);
    resources->ReleaseResource("Data/a.txt", true);
    resources->ReleaseResource("Data/a.txt", true);
    EXPECT_EQ(BundleCount("b"), 0);
}

// CancleAsyncLoad removes a waiter each time but returns true only when that was the last one and
// the request went with it. The first call therefore gives false even though mineCalls stays 0.
// The request for c.txt is untouched and is the one left in the slow list.
TEST_F(ResourceManagerTest, CancellingTheLastWaiterDropsTheRequest) {
    AddText("Data/a.txt", "b", "A");
    AddText("Data/c.txt", "b", "C");
    StartFramework();
    ResourceObj mine, other;
    // The crc ties these objects to the request, as CancleAsyncLoad is given no path.
    mine.m_Crc = other.m_Crc = CRC32::GetCRC32("Data/a.txt");
    int mineCalls = 0, otherCalls = 0;
    // Queued behind another slow request: still waiting in their list.
    resources->AsyncLoadResource(
        "Data/c.txt", [](auto&&...) {}, RES_SLOW);
    resources->AsyncLoadResource(
        "Data/a.txt", &mine, [&](auto&&...) { ++mineCalls; }, RES_SLOW);
    resources->AsyncLoadResource(
        "Data/a.txt", &other, [&](auto&&...) { ++otherCalls; }, RES_SLOW);

    EXPECT_FALSE(resources->CancleAsyncLoad(&mine));  // another waiter remains
    EXPECT_EQ(resources->LoadingAssetDic().count(mine.m_Crc), 1u);
    EXPECT_TRUE(resources->CancleAsyncLoad(&other));
    EXPECT_EQ(resources->LoadingAssetDic().count(mine.m_Crc), 0u);
    EXPECT_EQ(resources->LoadingAssetList(RES_SLOW).size(), 1u);
    EXPECT_FALSE(resources->CancleAsyncLoad(&other));  // nothing pending any more
    Frames(20);
    EXPECT_EQ(mineCalls, 0);
    EXPECT_EQ(otherCalls, 0);
    EXPECT_EQ(Row("Data/a.txt"), nullptr);
}

// Once the loader has taken a request off its list, cancelling returns false and the callback
// still comes, exactly once. A caller that gets false must therefore keep its object alive until
// then, as obj is here. By the time of the callback m_ResItem already points at the cache row.
TEST_F(ResourceManagerTest, ARequestBeingServedCannotBeCancelled) {
    AddText("Data/a.txt", "b", "A");
    StartFramework();
    ResourceObj obj;
    obj.m_Crc = CRC32::GetCRC32("Data/a.txt");
    int calls = 0;
    resources->AsyncLoadResource(
        "Data/a.txt", &obj,
        [&](const std::string&, ResourceObj* r, auto&&...) {
            ++calls;
            EXPECT_EQ(r->m_ResItem, Row("Data/a.txt"));
        },
        RES_HIGHT);
    FramesUntilServing();
    ASSERT_EQ(resources->LoadingAssetDic().size(), 1u);
    EXPECT_FALSE(resources->CancleAsyncLoad(&obj));
    Frames(5);
    EXPECT_EQ(calls, 1);
}
