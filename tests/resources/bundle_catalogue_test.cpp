// The catalogue indexes its stored rows and builds each on first lookup: it must refuse exactly what
// decoding the record refuses, with the same words, and build rows equal to the decoded ones.
#include "resources/bundle_catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/log.h"
#include "resources/binary_serialize_option.h"
#include "resources/crc32.h"

using namespace cubefill;

namespace {

// Crc is the hash of the path, so a test can look a row up by hashing the same path again. The
// asset name is the path plus a suffix, so swapping the two fields would fail a comparison.
ABBase Row(const std::string& path, const std::string& bundle, std::vector<std::string> dependencies = {}) {
    ABBase row;
    row.Path = path;
    row.Crc = CRC32::GetCRC32(path);
    row.ABName = bundle;
    row.AssetName = path + ".asset";
    row.ABDependance = std::move(dependencies);
    return row;
}

AssetBundleConfig SmallConfig() {
    AssetBundleConfig config;
    // The rows cover no dependencies, two dependencies, and one dependency with an empty name. The
    // last must come back as a list of one empty string, not as an empty list.
    config.ABList = {Row("Data/a.txt", "main"), Row("Data/b.prefab", "models", {"materials", "shaders"}),
                     Row("Data/c.png", "thumbs", {""})};
    return config;
}

std::unique_ptr<engine::TextAsset> Text(std::string bytes) {
    return std::make_unique<engine::TextAsset>("assetbundleconfig.bytes", std::move(bytes));
}

// Gives the reference answer for the refusal test: the message of the full decoder, or an empty
// string when the bytes decode. Callers must check for the empty string, since it means that the
// record was accepted.
std::string DecodeError(const std::string& bytes) {
    std::string error;
    auto record = BinarySerializeOption::FromBinary<AssetBundleConfig>(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &error);
    return record ? std::string() : error;
}

// Overwrites the 8-byte count at `at` (portable binary stores it little-endian here).
std::string WithCount(std::string bytes, size_t at, uint64_t count) {
    // Overwrites eight bytes in place, so the total size stays the same and `at` + 8 must lie
    // inside the string. The parameter is a copy, which leaves the caller's good record usable for
    // the next case.
    std::memcpy(bytes.data() + at, &count, sizeof(count));
    return bytes;
}

TEST(BundleCatalogueTest, BuildsRowsEqualToTheDecodedOnesOnFirstLookup) {
    const AssetBundleConfig config = SmallConfig();
    // The catalogue reads a row out of this text when the row is first looked up, so the text has
    // to outlive the lookups below.
    auto text = Text(BinarySerializeOption::ToBinary(config));
    BundleCatalogue catalogue;
    std::string error;
    ASSERT_EQ(catalogue.Add(*text, &error, nullptr), BundleCatalogue::AddResult::Added) << error;
    EXPECT_EQ(catalogue.Size(), 3u);
    for (const ABBase& row : config.ABList) {
        SCOPED_TRACE(row.Path);
        ResourceItem* item = catalogue.Find(row.Crc);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->m_Crc, row.Crc);
        EXPECT_EQ(item->m_ABName, row.ABName);
        EXPECT_EQ(item->m_AssetName, row.AssetName);
        EXPECT_EQ(item->m_DependAssetBundle, row.ABDependance);
        EXPECT_EQ(catalogue.Find(row.Crc), item);  // built once, then the same item
    }
    EXPECT_EQ(catalogue.Find(CRC32::GetCRC32("Data/missing.txt")), nullptr);
}

TEST(BundleCatalogueTest, RefusesWhatDecodingRefusesWithTheSameMessage) {
    const std::string good = BinarySerializeOption::ToBinary(SmallConfig());
    // Offsets of the record: byte-order mark, type name (count + text), then the row count.
    const size_t typeName = RecordTypeName<AssetBundleConfig>().size();
    const size_t rowCount = 1 + 8 + typeName;
    const size_t firstPath = rowCount + 8;
    // The terms are path, CRC, bundle name and asset name, each string being an 8-byte length plus
    // its text: 18 + 4 + 12 + 24 = 58 bytes after firstPath. Changing the strings of the first row
    // in SmallConfig, or the field order of ABBase, moves this offset.
    const size_t firstDependencies = firstPath + (8 + 10) + 4 + (8 + 4) + (8 + 16);  // a.txt's row
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Offset 9 is the first letter of the type name, after 1 + 8 bytes, so that case keeps the
    // name's length and changes only its text. With one dependency too many, a.txt's row takes the
    // next row's path, 13 characters long, as its dependency, and what follows is read out of
    // step.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"bad byte-order mark", "\x07" + good.substr(1)},
        {"ends in the type name", good.substr(0, rowCount - 3)},
        {"ends in the row count", good.substr(0, rowCount + 4)},
        {"ends in a row", good.substr(0, good.size() - 5)},
        {"ends after the first string count", good.substr(0, firstPath + 8)},
        {"a row count that cannot fit", WithCount(good, rowCount, 1u << 30)},
        {"a path length that cannot fit", WithCount(good, firstPath, 1u << 30)},
        {"bytes left over", good + "xy"},
        {"another record type", good.substr(0, 9) + "X" + good.substr(10)},
        {"over the size limit", std::string(BinarySerializeOption::kMaxRecordBytes + 1, '\0')},
        {"a dependency count that cannot fit", WithCount(good, firstDependencies, 1u << 30)},
        {"a dependency count one too many", WithCount(good, firstDependencies, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected words come from the decoder at run time, so rewording a message needs no
        // change here as long as both readers agree.
        const std::string expected = DecodeError(c.bytes);
        ASSERT_FALSE(expected.empty());
        auto text = Text(c.bytes);
        BundleCatalogue catalogue;
        std::string error;
        EXPECT_EQ(catalogue.Add(*text, &error, nullptr), BundleCatalogue::AddResult::Broken);
        EXPECT_EQ(error, expected);
        // A broken record adds nothing at all. Cutting five bytes off the end leaves a.txt's row
        // whole, and still that row must not be found.
        EXPECT_EQ(catalogue.Size(), 0u);
        EXPECT_EQ(catalogue.Find(CRC32::GetCRC32("Data/a.txt")), nullptr);
    }
}

TEST(BundleCatalogueTest, ADuplicateKeyKeepsTheRowsBeforeIt) {
    AssetBundleConfig first = SmallConfig();
    AssetBundleConfig second;
    ABBase duplicateRow = Row("Data/other.txt", "dupbundle");
    // Only the key clashes, the path being different, so the test shows that rows are matched by
    // Crc.
    duplicateRow.Crc = CRC32::GetCRC32("Data/a.txt");
    // The clash sits in the middle on purpose: d.txt before it is kept, and after.txt behind it is
    // never indexed. That gives 3 + 1 = 4 rows.
    second.ABList = {Row("Data/d.txt", "main"), duplicateRow, Row("Data/after.txt", "main")};
    auto firstText = Text(BinarySerializeOption::ToBinary(first));
    auto secondText = Text(BinarySerializeOption::ToBinary(second));

    BundleCatalogue catalogue;
    std::string error;
    ASSERT_EQ(catalogue.Add(*firstText, &error, nullptr), BundleCatalogue::AddResult::Added);
    ABBase duplicate;
    EXPECT_EQ(catalogue.Add(*secondText, &error, &duplicate), BundleCatalogue::AddResult::Duplicate);
    // The out parameter receives the refused row, not the one already stored under that key, so a
    // caller can report which asset lost.
    EXPECT_EQ(duplicate.AssetName, "Data/other.txt.asset");
    EXPECT_EQ(duplicate.ABName, "dupbundle");
    EXPECT_EQ(catalogue.Size(), 4u);
    ASSERT_NE(catalogue.Find(CRC32::GetCRC32("Data/d.txt")), nullptr);
    EXPECT_EQ(catalogue.Find(CRC32::GetCRC32("Data/d.txt"))->m_ABName, "main");
    EXPECT_EQ(catalogue.Find(CRC32::GetCRC32("Data/a.txt"))->m_ABName, "main");  // the first row stays
    EXPECT_EQ(catalogue.Find(CRC32::GetCRC32("Data/after.txt")), nullptr);

    // Within one record too.
    BundleCatalogue single;
    AssetBundleConfig both = first;
    // The clashing row comes fourth in its own record, so the three rows ahead of it stay.
    both.ABList.push_back(duplicateRow);
    auto bothText = Text(BinarySerializeOption::ToBinary(both));
    EXPECT_EQ(single.Add(*bothText, &error, &duplicate), BundleCatalogue::AddResult::Duplicate);
    EXPECT_EQ(single.Size(), 3u);
}

TEST(BundleCatalogueTest, ManyRowsAreAllFoundAfterTheTableGrows) {
    AssetBundleConfig config;
    for (int i = 0; i < 5000; ++i) config.ABList.push_back(Row("Data/" + std::to_string(i) + ".txt", "b"));
    auto text = Text(BinarySerializeOption::ToBinary(config));
    BundleCatalogue catalogue;
    std::string error;
    // This text is a temporary, destroyed at the end of the statement. Its three rows still count
    // towards 3 + 5000 = 5003, but they can no longer be built, so the loop below looks up only
    // rows of `text`.
    ASSERT_EQ(catalogue.Add(*Text(BinarySerializeOption::ToBinary(SmallConfig())), &error, nullptr),
              BundleCatalogue::AddResult::Added);
    ASSERT_EQ(catalogue.Add(*text, &error, nullptr), BundleCatalogue::AddResult::Added);
    EXPECT_EQ(catalogue.Size(), 5003u);
    for (const ABBase& row : config.ABList) {
        ResourceItem* item = catalogue.Find(row.Crc);
        ASSERT_NE(item, nullptr) << row.Path;
        EXPECT_EQ(item->m_AssetName, row.AssetName);
    }
    catalogue.Clear();
    EXPECT_EQ(catalogue.Size(), 0u);
    // Row 0 was built in the loop above, so this shows that Clear forgets built items as well as
    // index entries.
    EXPECT_EQ(catalogue.Find(config.ABList[0].Crc), nullptr);
}

TEST(BundleCatalogueTest, RowsNotBuiltBeforeTheTextIsDestroyedReadAsAbsent) {
    engine::ScopedLogCapture log;
    const AssetBundleConfig config = SmallConfig();
    auto text = Text(BinarySerializeOption::ToBinary(config));
    BundleCatalogue catalogue;
    std::string error;
    ASSERT_EQ(catalogue.Add(*text, &error, nullptr), BundleCatalogue::AddResult::Added);
    // Builds the first row while its text is still alive; the second row is deliberately left
    // unbuilt for the check after the reset.
    ResourceItem* built = catalogue.Find(config.ABList[0].Crc);
    ASSERT_NE(built, nullptr);
    text.reset();
    // A built item no longer needs the text, so the same pointer comes back. An unbuilt row gives
    // null and an error in the log.
    EXPECT_EQ(catalogue.Find(config.ABList[0].Crc), built);
    EXPECT_EQ(catalogue.Find(config.ABList[1].Crc), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "AssetBundleConfig was unloaded"));
}

}  // namespace
