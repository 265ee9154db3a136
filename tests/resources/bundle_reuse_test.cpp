// Bundles keep decoded assets only while something uses them, and read a file's index once.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/assets/asset.h"
#include "engine/assets/asset_bundle.h"
#include "resources/asset_bundle_manager.h"
#include "resources/resource_fixture.h"
#include "resources/resource_manager.h"

using namespace cubefill;

namespace {

using engine::AssetBundle;
using engine::TextAsset;

class BundleReuseTest : public ResourceFixture {
  protected:
    static std::string Key(int i) { return "Data/thumbs/" + std::to_string(i) + ".txt"; }
    ResourceManager* resources = ResourceManager::Instance();
};

TEST_F(BundleReuseTest, AcquiredAssetsAreDroppedWhenTheirLastUseIsGivenBack) {
    WriteZip(DataPath("pair.bundle"), {{"a.txt", "alpha"}, {"b.txt", "beta"}});
    AssetBundle* bundle = AssetBundle::LoadFromFile(dataDir_, "pair.bundle");
    ASSERT_NE(bundle, nullptr);

    // The Ref watches the asset without counting as a use: after two acquires and two releases it
    // turns false although `a` is still in scope.
    engine::Ref<engine::Asset> a = bundle->AcquireAsset("a.txt");
    ASSERT_TRUE(a);
    EXPECT_EQ(bundle->AcquireAsset("a.txt"), a.Get()) << "decoded once";
    // The result tells whether this call dropped the asset. Two uses were taken, so the first
    // release gives false and the second gives true.
    EXPECT_FALSE(bundle->ReleaseAsset("a.txt")) << "one use is left";
    EXPECT_TRUE(a);
    EXPECT_TRUE(bundle->ReleaseAsset("a.txt"));
    EXPECT_FALSE(a) << "destroyed with its last use";
    EXPECT_EQ(bundle->LoadedAssetCount(), 0u);
    EXPECT_FALSE(bundle->ReleaseAsset("a.txt")) << "nothing left to give back";

    auto* again = dynamic_cast<TextAsset*>(bundle->AcquireAsset("a.txt"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Text(), "alpha") << "decoded again when wanted again";

    // LoadAsset promises its pointer for the bundle's life: such an asset is never dropped.
    engine::Ref<engine::Asset> b = bundle->LoadAsset("b.txt");
    EXPECT_EQ(bundle->AcquireAsset("b.txt"), b.Get());
    // The acquire above is matched by this release, but the earlier LoadAsset still pins the
    // asset, so nothing is dropped.
    EXPECT_FALSE(bundle->ReleaseAsset("b.txt"));
    EXPECT_TRUE(b);
    bundle->Unload(true);
}

TEST_F(BundleReuseTest, ReopeningAFileReusesItsIndexUntilTheFileChanges) {
    WriteZip(DataPath("cycle.bundle"), {{"one.txt", "1"}, {"two.txt", "2"}});
    for (int round = 0; round < 3; ++round) {
        AssetBundle* bundle = AssetBundle::LoadFromFile(dataDir_, "cycle.bundle");
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->AssetNames(), (std::vector<std::string>{"one.txt", "two.txt"}));
        auto* text = bundle->LoadAsset<TextAsset>("two.txt");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Text(), "2");
        // Each round closes the bundle with its assets, so the next LoadFromFile has to open the
        // file again and must still list and read the same entries.
        bundle->Unload(true);
    }
    // Rewritten in place with other entries (and another size): read afresh.
    WriteZip(DataPath("cycle.bundle"), {{"three.txt", "33"}});
    AssetBundle* bundle = AssetBundle::LoadFromFile(dataDir_, "cycle.bundle");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->AssetNames(), (std::vector<std::string>{"three.txt"}));
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("three.txt")->Text(), "33");
    bundle->Unload(true);
}

TEST_F(BundleReuseTest, CyclingThousandsOfAssetsThroughTheCacheKeepsOnlyWhatTheCacheKeeps) {
    // The bound checked after the loop only means something while this number is well above
    // MAXCACHECOUNT.
    constexpr int kAssets = 2000;
    for (int i = 0; i < kAssets; ++i) AddText(Key(i), "thumbs", "thumbnail " + std::to_string(i));
    AddText("Data/keeper.txt", "thumbs", "kept");
    StartFramework();
    // Never released in this test, so it stays referenced while the thumbnails pass through the
    // cache; its text is read again after the loop to show that it survived.
    auto* keeper = resources->LoadResource<TextAsset>("Data/keeper.txt");
    ASSERT_NE(keeper, nullptr);
    const AssetBundleItem* item = AssetBundleManager::Instance()->FindAssetBundleItem("thumbs");
    ASSERT_NE(item, nullptr);
    AssetBundle* bundle = item->assetBundle.Get();
    ASSERT_NE(bundle, nullptr);

    size_t mostDecoded = 0;
    for (int i = 0; i < kAssets; ++i) {
        auto* thumb = resources->LoadResource<TextAsset>(Key(i));
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(thumb->Text(), "thumbnail " + std::to_string(i));
        // Passing false leaves the unreferenced thumbnail in the cache, where later loads can wash
        // it out. Passing true here would hide what the cache itself keeps.
        ASSERT_TRUE(resources->ReleaseResource(thumb, false));
        // Sampled in every round, because a count taken only at the end would miss a peak in the
        // middle.
        mostDecoded = std::max(mostDecoded, bundle->LoadedAssetCount());
    }
    EXPECT_LE(mostDecoded, static_cast<size_t>(ResourceManager::MAXCACHECOUNT) + 2)
        << "the cache's wash-out decides what stays decoded";
    EXPECT_EQ(keeper->Text(), "kept") << "a referenced asset is never dropped";

    // A washed-out thumbnail loads again, decoded afresh.
    auto* first = resources->LoadResource<TextAsset>(Key(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Text(), "thumbnail 0");
    resources->ReleaseResource(first, true);
}

}  // namespace
