/*
 * Follows asset bundles through loading and release: the resource manager finds an asset's row in
 * the catalogue by the CRC of its path, and the bundle manager opens the needed bundles and counts
 * their users. Tests first describe rows and bundles through the fixture, then start the
 * framework, because the catalogue is read at that point. Both managers are singletons, so a test
 * that loads the catalogue repeatedly resets the bundle manager in between. Failures are checked
 * through null or false results together with the captured log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "resource_fixture.h"
#include "resources/asset_bundle_manager.h"
#include "resources/crc32.h"
#include "resources/resource_manager.h"

using namespace cubefill;

using engine::LogSeverity;

namespace {

// Adds two views of a bundle to the fixture: the manager's own record of it and whether the engine
// has it open.
class AssetBundleManagerTest : public ResourceFixture {
  protected:
    // Gives 0 both for a missing record and for one with no users, so tests that need the record
    // gone look it up directly.
    static int Count(const std::string& bundle) {
        const AssetBundleItem* item = AssetBundleManager::Instance()->FindAssetBundleItem(bundle);
        return item ? item->RefCount : 0;
    }
    // Asks the engine instead of the manager's records; the two can disagree, as the last test
    // shows for the catalogue bundle.
    static bool Open(const std::string& bundle) { return engine::AssetBundle::Find(bundle) != nullptr; }
    ResourceManager* resources = ResourceManager::Instance();
    AssetBundleManager* bundles = AssetBundleManager::Instance();
};

}  // namespace

TEST_F(AssetBundleManagerTest, ABundleStaysOpenWhileAnyCachedAssetUsesIt) {
    AddText("Data/a.txt", "shared", "A");
    AddText("Data/b.txt", "shared", "B");
    StartFramework();
    ASSERT_NE(resources->LoadResource<engine::TextAsset>("Data/a.txt"), nullptr);
    ASSERT_NE(resources->LoadResource<engine::TextAsset>("Data/b.txt"), nullptr);
    // Two assets from one bundle count as two users of a single open file.
    EXPECT_EQ(Count("shared"), 2);
    EXPECT_EQ(engine::AssetBundle::AllLoaded().size(), 2u);  // the catalogue bundle and "shared", once

    EXPECT_TRUE(resources->ReleaseResource("Data/a.txt", true));
    EXPECT_EQ(Count("shared"), 1);
    EXPECT_TRUE(Open("shared"));
    EXPECT_TRUE(resources->ReleaseResource("Data/b.txt", true));
    // At zero users the record is dropped and the bundle is closed.
    EXPECT_EQ(bundles->FindAssetBundleItem("shared"), nullptr);
    EXPECT_FALSE(Open("shared"));
}

TEST_F(AssetBundleManagerTest, DependenciesAreCountedWithTheirAsset) {
    AddText("Data/a.txt", "main", "A");
    AddText("Data/dep1.txt", "dep1", "1");
    AddText("Data/dep2.txt", "dep2", "2");
    SetDependencies("main", {"dep1", "dep2"});
    StartFramework();
    ASSERT_NE(resources->LoadResource<engine::TextAsset>("Data/a.txt"), nullptr);
    EXPECT_EQ(Count("main"), 1);
    EXPECT_EQ(Count("dep1"), 1);
    EXPECT_EQ(Count("dep2"), 1);
    ASSERT_NE(resources->LoadResource<engine::TextAsset>("Data/dep1.txt"), nullptr);
    // One use as a dependency of "main" and one through its own asset, 2 in all.
    EXPECT_EQ(Count("dep1"), 2);

    EXPECT_TRUE(resources->ReleaseResource("Data/a.txt", true));
    EXPECT_FALSE(Open("main"));
    EXPECT_FALSE(Open("dep2"));
    // Releasing a.txt takes one user from each of its bundles: dep1 falls from 2 to 1 and stays
    // open, while main and dep2 reach 0 and close.
    EXPECT_EQ(Count("dep1"), 1);
    EXPECT_TRUE(Open("dep1"));
}

TEST_F(AssetBundleManagerTest, ADuplicateKeyStopsTheCatalogueThere) {
    AddText("Data/one.txt", "b", "1");
    AddText("Data/two.txt", "b", "2");
    ABBase duplicate;
    duplicate.Path = "Data/other.txt";
    // The key of one.txt under another path, so the clash is on the CRC alone.
    duplicate.Crc = CRC32::GetCRC32("Data/one.txt");
    duplicate.ABName = "dupbundle";
    duplicate.AssetName = "Data/other.txt";
    AddRow(duplicate);
    ABBase after;
    after.Path = "Data/after.txt";
    after.Crc = CRC32::GetCRC32("Data/after.txt");
    after.ABName = "b";
    after.AssetName = "Data/after.txt";
    AddRow(after);
    WriteData();
    // Called directly so that the test sees the return value. The load reports failure but does
    // not undo the rows read before the clash.
    EXPECT_FALSE(bundles->LoadAssetBundleConfig());
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "重复的Crc: 资源名Data/other.txt 包名:dupbundle"));
    EXPECT_EQ(bundles->CatalogueSize(), 2u);
    EXPECT_NE(bundles->FindResourcesItem(CRC32::GetCRC32("Data/two.txt")), nullptr);
    // This row has a key of its own, yet it is absent because reading stopped at the duplicate
    // before it.
    EXPECT_EQ(bundles->FindResourcesItem(CRC32::GetCRC32("Data/after.txt")), nullptr);
    // The row kept for the key is the first one.
    EXPECT_EQ(bundles->FindResourcesItem(CRC32::GetCRC32("Data/one.txt"))->m_ABName, "b");
}

TEST_F(AssetBundleManagerTest, AMissingKeyIsLoggedInUnsignedDecimal) {
    StartFramework();
    EXPECT_EQ(bundles->LoadResourceAssetBundle(0x0376E6E7u), nullptr);
    EXPECT_TRUE(
        log->Contains(LogSeverity::Error,
                      "LoadResourceAssetBundle Error: can not find crc: 58124007 in AssetBundleConfig"));
    // The largest key would print as -1 if it were formatted as a signed number.
    EXPECT_EQ(bundles->LoadResourceAssetBundle(0xFFFFFFFFu), nullptr);
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "can not find crc: 4294967295 in"));
}

TEST_F(AssetBundleManagerTest, AMissingOrBrokenCatalogueGivesFalse) {
    // No data has been written at this point, so the catalogue bundle itself is missing.
    EXPECT_FALSE(bundles->LoadAssetBundleConfig());
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "AssetBundleConfig is no exist!"));

    WriteZip(DataPath("assetbundleconfig"),
             {{"assetbundleconfig.bytes", std::string("\x01\xff\xff\xff\xff", 5)}});
    log->Clear();
    // Clears what the previous attempt left in the singleton, so each case starts afresh.
    bundles->ResetForTesting();
    EXPECT_FALSE(bundles->LoadAssetBundleConfig());
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "AssetBundleConfig is broken: "));
    EXPECT_EQ(bundles->CatalogueSize(), 0u);

    // The bundle opens but lacks the catalogue entry, which is reported with the same message as a
    // missing bundle.
    WriteZip(DataPath("assetbundleconfig"), {{"other.txt", "x"}});
    log->Clear();
    bundles->ResetForTesting();
    EXPECT_FALSE(bundles->LoadAssetBundleConfig());
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "AssetBundleConfig is no exist!"));
}

TEST_F(AssetBundleManagerTest, ABundleThatFailsToOpenIsRecordedAndNotRetried) {
    ABBase row;
    row.Path = "Data/lost.txt";
    row.Crc = CRC32::GetCRC32(row.Path);
    row.ABName = "nosuchbundle";
    row.AssetName = row.Path;
    AddRow(row);
    StartFramework();
    EXPECT_EQ(resources->LoadResource<engine::TextAsset>("Data/lost.txt"), nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Error, "Load AssetBundle Error, path:" + DataPath("nosuchbundle")), 1u);
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "ResourceLoad Fail: Data/lost.txt"));
    const AssetBundleItem* record = bundles->FindAssetBundleItem("nosuchbundle");
    ASSERT_NE(record, nullptr);
    // The record stays without an open bundle. It marks the attempt as made, which is why the
    // second load below adds no further bundle error.
    EXPECT_FALSE(record->assetBundle);

    EXPECT_EQ(resources->LoadResource<engine::TextAsset>("Data/lost.txt"), nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Error, "Load AssetBundle Error"), 1u);
    // A failed load must not leave an entry in the asset cache.
    EXPECT_TRUE(resources->AssetDic().empty());
}

TEST_F(AssetBundleManagerTest, BundlesOutsideTheDataFolderAreNotOpened) {
    // A real bundle beside the data folder, named through "..": it must stay out of reach.
    const std::filesystem::path outside = std::filesystem::path(dataDir_).parent_path() /
                                          (std::filesystem::path(dataDir_).filename().string() + "-outside");
    // The file exists and holds the asset, so a failed load can only come from where it lies.
    WriteZip(outside.string(), {{"Data/escape.txt", "secret"}});
    ABBase row;
    row.Path = "Data/escape.txt";
    row.Crc = CRC32::GetCRC32(row.Path);
    row.ABName = "../" + outside.filename().string();
    row.AssetName = row.Path;
    AddRow(row);
    StartFramework();
    EXPECT_EQ(resources->LoadResource<engine::TextAsset>("Data/escape.txt"), nullptr);
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "Load AssetBundle Error, path:" + DataPath(row.ABName)));
    // The file sits beside the data folder, so the test deletes it itself.
    std::filesystem::remove(outside);
}

TEST_F(AssetBundleManagerTest, ReleasingARowThatUsesTheCatalogueBundleKeepsTheCatalogue) {
    AddText("Data/a.txt", "main", "A");
    AddText("Data/b.txt", "other", "B");
    // Makes the catalogue bundle an ordinary dependency, so releasing the asset brings its count
    // to zero.
    SetDependencies("main", {"assetbundleconfig"});
    StartFramework();
    ASSERT_NE(resources->LoadResource<engine::TextAsset>("Data/a.txt"), nullptr);
    // Only the use by "main" is counted; reading the catalogue at start adds no user.
    EXPECT_EQ(Count("assetbundleconfig"), 1);
    EXPECT_TRUE(resources->ReleaseResource("Data/a.txt", true));
    EXPECT_EQ(bundles->FindAssetBundleItem("assetbundleconfig"), nullptr);
    // Rows are built from the catalogue bundle's text on first lookup: it must still be there.
    EXPECT_TRUE(Open("assetbundleconfig"));
    // The row of b.txt has not been looked up before, so it has to be built now, after the
    // release.
    ASSERT_NE(bundles->FindResourcesItem(CRC32::GetCRC32("Data/b.txt")), nullptr);
    EXPECT_NE(resources->LoadResource<engine::TextAsset>("Data/b.txt"), nullptr);
    EXPECT_FALSE(log->Contains(LogSeverity::Error, "AssetBundleConfig was unloaded"));
}
