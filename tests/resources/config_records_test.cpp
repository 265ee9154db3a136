/*
 * Checks how config records are written and read as binary data, as XML, as files, and through the
 * resource cache with its registry. Each record type lists its fields once in serialize, and that
 * list drives both directions of both formats. The format tests write a sample record or forge
 * bytes by hand, then require the reader to give back equal fields, or null with a message. The
 * file tests work in a temporary folder of their own. The registry tests pack the same bytes into
 * a bundle, start the framework, and watch Init calls, log lines and registered entries.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "resource_fixture.h"
#include "resources/asset_bundle_manager.h"
#include "resources/binary_serialize_option.h"
#include "resources/config_manager.h"
#include "resources/crc32.h"
#include "resources/resource_manager.h"

using namespace cubefill;

using engine::LogSeverity;

// Record types live outside an anonymous namespace: their type names are part of the stored data.
struct TableRow {
    int32_t Id = 0;
    std::string Name;
    float Weight = 0;
    bool Enabled = false;
    std::vector<int32_t> Cells;

    template <class Archive>
    void serialize(Archive& ar) {
        // This order is also the binary layout: 4 bytes of Id, a counted Name, 4 bytes of Weight,
        // 1 byte of Enabled, then the counted Cells. The forged rows further down spell it out by
        // hand and must change along with it.
        ar(CEREAL_NVP(Id), CEREAL_NVP(Name), CEREAL_NVP(Weight), CEREAL_NVP(Enabled), CEREAL_NVP(Cells));
    }
    // Compares floats exactly. That works because the sample weights, 0.5, -1.25 and 0, have exact
    // binary values and survive the trip through XML text.
    bool operator==(const TableRow&) const = default;
};

class TestTable : public ExcelBase {
  public:
    // Shared by all instances, so it keeps counting from test to test until
    // ConfigManagerTest::SetUp sets it back to zero.
    static inline int initCalls = 0;
    std::string Title;
    uint32_t Version = 0;
    std::vector<TableRow> Rows;
    // Points into Rows and is not serialized, so Init has to rebuild it after a load. Resizing
    // Rows makes the pointers dangle, and a copied table would still point at the rows of its
    // source.
    std::map<int32_t, const TableRow*> byId;

    void Construction() override { Rows = {TableRow{}}; }
    void Init() override {
        ++initCalls;
        byId.clear();
        // If two rows share an Id, the later one wins.
        for (const TableRow& row : Rows) byId[row.Id] = &row;
    }
    template <class Archive>
    void serialize(Archive& ar) {
        ar(CEREAL_NVP(Title), CEREAL_NVP(Version), CEREAL_NVP(Rows));
    }
};

// A second record type with other fields, used wherever data or a registered record must be
// refused because it is of the wrong type.
class OtherTable : public ExcelBase {
  public:
    std::vector<std::string> Names;
    template <class Archive>
    void serialize(Archive& ar) {
        ar(CEREAL_NVP(Names));
    }
};

class ThrowingTable : public ExcelBase {
  public:
    int32_t Value = 0;
    // Decoding this record succeeds and only Init fails, which separates an error in the table's
    // own logic from unreadable data.
    void Init() override { throw std::runtime_error("table is inconsistent"); }
    template <class Archive>
    void serialize(Archive& ar) {
        ar(CEREAL_NVP(Value));
    }
};

struct Tree {
    // A vector of the enclosing type is allowed here while that type is still incomplete, since
    // C++17. It lets a test build records of any depth.
    std::vector<Tree> children;
    template <class Archive>
    void serialize(Archive& ar) {
        ar(CEREAL_NVP(children));
    }
};

namespace {

// The rows mix filled and empty names, filled and empty cell lists, both bool values and a
// negative weight, and the title is not ASCII. Some tests rely on single values, such as Version 7
// and the name of row 2.
TestTable SampleTable() {
    TestTable t;
    t.Title = "关卡";
    t.Version = 7;
    t.Rows = {{1, "fang", 0.5f, true, {1, 2, 3}}, {2, "fang_YZ", -1.25f, false, {}}, {3, "", 0, true, {9}}};
    return t;
}

// Only a view: the string must live until the reader returns. A temporary argument lasts to the
// end of the full expression, which covers the calls below.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Hand-made portable binary data (little endian), to forge what a writer would never produce.
struct Forge {
    // The leading byte 1 marks the data as little endian, matching the order in which U32 and U64
    // write.
    std::string out = std::string(1, '\1');
    Forge& U8(uint8_t v) {
        out.push_back(static_cast<char>(v));
        return *this;
    }
    Forge& U32(uint32_t v) {
        // Shifting sends the lowest byte first whatever the host's byte order: U32(5) writes 05 00
        // 00 00.
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Forge& U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Forge& Str(const std::string& s) {
        // The length takes eight bytes and no terminator follows the text, so Str("x") adds nine
        // bytes.
        U64(s.size());
        out += s;
        return *this;
    }
};

Forge TablePrefix() {
    // Writes the type name, a Title of "t" and a Version of 1, so the next U64 a caller adds is
    // read as the row count. The chained calls return a reference to the temporary, and the move
    // takes its contents before it goes.
    return std::move(Forge().Str("TestTable").Str("t").U32(1));
}

}  // namespace

TEST(BinaryRecordTest, RoundTripsEveryFieldKind) {
    TestTable t = SampleTable();
    std::string error;
    auto back =
        BinarySerializeOption::FromBinary<TestTable>(Bytes(BinarySerializeOption::ToBinary(t)), &error);
    ASSERT_NE(back, nullptr) << error;
    EXPECT_EQ(back->Title, t.Title);
    EXPECT_EQ(back->Version, 7u);
    EXPECT_EQ(back->Rows, t.Rows);
}

TEST(XmlRecordTest, RoundTripsThroughTheSameFieldList) {
    TestTable t = SampleTable();
    std::string xml = BinarySerializeOption::ToXml(t);
    EXPECT_NE(xml.find("<Title>关卡</Title>"), std::string::npos) << xml;
    std::string error;
    auto back = BinarySerializeOption::FromXml<TestTable>(xml, &error);
    ASSERT_NE(back, nullptr) << error;
    EXPECT_EQ(back->Rows, t.Rows);
    EXPECT_EQ(back->Title, t.Title);
}

TEST(BinaryRecordTest, EveryTruncationIsRefused) {
    const std::string full = BinarySerializeOption::ToBinary(SampleTable());
    // Stops one short of the full size, since the whole string is the valid record. Every shorter
    // prefix, the empty one included, must fail and say why.
    for (size_t n = 0; n < full.size(); ++n) {
        std::string error;
        EXPECT_EQ(BinarySerializeOption::FromBinary<TestTable>(Bytes(full.substr(0, n)), &error), nullptr)
            << n;
        EXPECT_FALSE(error.empty()) << n;
    }
}

TEST(BinaryRecordTest, GarbageIsRefused) {
    // A fixed seed gives the same junk in every run, so the index printed on failure is enough to
    // find the input again.
    std::mt19937 rng(1234);
    for (int i = 0; i < 300; ++i) {
        std::string junk(rng() % 200, '\0');
        for (char& c : junk) c = static_cast<char>(rng());
        // Without this, nearly all of the junk would be refused at its first byte; a third of it
        // now gets as far as the type name.
        if (i % 3 == 0 && !junk.empty()) junk[0] = 1;  // a plausible byte-order mark
        std::string error;
        EXPECT_EQ(BinarySerializeOption::FromBinary<TestTable>(Bytes(junk), &error), nullptr) << i;
    }
}

// Each forged number lands exactly where a count is read. The last case fills a row up to Enabled
// and then claims 2^62 cells: at 4 bytes each that is 2^64, which wraps to 0 in 64 bits, so the
// limit has to be tested on the count and not on the product.
TEST(BinaryRecordTest, ForgedCountsAreRefusedBeforeAllocating) {
    // Each would make a trusting reader allocate far beyond what the data holds (ASan aborts on that).
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"type name length", Forge().U64(uint64_t{1} << 62).out},
        {"row count", TablePrefix().U64(uint64_t{1} << 40).out},
        {"row count near the limit", TablePrefix().U64(~uint64_t{0}).out},
        {"string length", TablePrefix().U64(1).U32(5).U64(uint64_t{1} << 35).out},
        {"cell count overflowing its byte size",
         TablePrefix().U64(1).U32(5).Str("x").U32(0).U8(1).U64(uint64_t{1} << 62).out},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(BinarySerializeOption::FromBinary<TestTable>(Bytes(c.bytes), &error), nullptr) << c.what;
        // The wording matters: a reader that tried to read on and ran out of data would also
        // return null, but with another message.
        EXPECT_NE(error.find("does not fit"), std::string::npos) << c.what << ": " << error;
    }
}

TEST(BinaryRecordTest, ValuesAWriterNeverProducesAreRefused) {
    std::string valid = BinarySerializeOption::ToBinary(SampleTable());
    struct Case {
        const char* what;
        std::string bytes;
        // Part of the expected message. Each input has one thing wrong, so this text shows which
        // check refused it; the row with a bool of 2, for example, is otherwise complete and has
        // zero cells.
        const char* error;
    } cases[] = {
        {"bool of 2", TablePrefix().U64(1).U32(5).Str("x").U32(0).U8(2).U64(0).out, "bad bool"},
        {"trailing bytes", valid + "junk", "left over"},
        {"byte-order mark", std::string(1, '\7') + valid.substr(1), "byte-order"},
        {"another record type", BinarySerializeOption::ToBinary(OtherTable{}), "OtherTable"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(BinarySerializeOption::FromBinary<TestTable>(Bytes(c.bytes), &error), nullptr) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST(BinaryRecordTest, OversizedDataIsRefusedUnread) {
    // One byte over the limit. The message must speak of the size, which shows that the length is
    // checked before the content.
    std::string big(BinarySerializeOption::kMaxRecordBytes + 1, '\0');
    std::string error;
    EXPECT_EQ(BinarySerializeOption::FromBinary<TestTable>(Bytes(big), &error), nullptr);
    EXPECT_NE(error.find("over the limit"), std::string::npos) << error;
}

TEST(BinaryRecordTest, NestingIsBounded) {
    // Builds a chain in which each Tree has one child, so nested(10) holds eleven of them, the
    // root included.
    auto nested = [](int depth) {
        Tree root;
        Tree* at = &root;
        for (int i = 0; i < depth; ++i) {
            at->children.emplace_back();
            // The pointer stays valid because each vector gets exactly one element and never
            // reallocates afterwards.
            at = &at->children.back();
        }
        return BinarySerializeOption::ToBinary(root);
    };
    std::string error;
    EXPECT_NE(BinarySerializeOption::FromBinary<Tree>(Bytes(nested(10)), &error), nullptr) << error;
    // Goes five levels past the limit, so the test pins that there is a bound without fixing the
    // exact level at which it bites.
    EXPECT_EQ(BinarySerializeOption::FromBinary<Tree>(
                  Bytes(nested(BoundedBinaryInputArchive::kMaxNesting + 5)), &error),
              nullptr);
    EXPECT_NE(error.find("nested too deep"), std::string::npos) << error;
}

TEST(XmlRecordTest, MalformedAndDeepXmlIsRefused) {
    struct Case {
        const char* what;
        std::string xml;
    } cases[] = {
        {"not xml", "\x01\x02 garbage <<"},
        {"unclosed", "<?xml version=\"1.0\"?><cereal><record><Title>x"},
        {"missing fields", "<?xml version=\"1.0\"?><cereal><record><Title>x</Title></record></cereal>"},
        {"bad number",
         [] {
             std::string xml = BinarySerializeOption::ToXml(SampleTable());
             // The searched text is 11 characters long, as is its replacement, so only the digit
             // changes. If the sample's Version were no longer 7, find would return npos and
             // replace would throw.
             return xml.replace(xml.find("<Version>7<"), 11, "<Version>x<");
         }()},
        {"deep",
         [] {
             std::string xml;
             // Opens 5000 levels and closes none; the reader has to return an error for such input
             // instead of exhausting the stack.
             for (int i = 0; i < 5000; ++i) xml += "<a>";
             return xml;
         }()},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(BinarySerializeOption::FromXml<TestTable>(c.xml, &error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(XmlRecordTest, NestingCheckSkipsCommentsAndSelfClosingTags) {
    std::string error;
    // The text is only two levels deep but holds about 3000 opening brackets in comments, CDATA
    // and self-closing tags. A check that counted each bracket as a level would refuse it.
    std::string flat = "<?xml version=\"1.0\"?><!-- <<<<<<<< --><r>";
    for (int i = 0; i < 500; ++i) flat += "<e/><![CDATA[<<<<]]>";
    flat += "</r>";
    EXPECT_TRUE(BinarySerializeOption::XmlNestingWithinLimit(flat, &error)) << error;
}

// --- files (the data tools' side) ---

class RecordFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // These tests provoke errors on purpose, so the console is silenced; TearDown has to
        // switch it on again for the tests that follow.
        engine::Log::SetConsoleEnabled(false);
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder.
        dir = std::filesystem::temp_directory_path() / ("cubefill-records-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        engine::Log::SetConsoleEnabled(true);
    }
    std::string File(const char* name) const { return (dir / name).string(); }
    std::filesystem::path dir;
    // As a member it is constructed before SetUp runs, so it captures a whole test and each test
    // starts with its own capture.
    engine::ScopedLogCapture log;
};

TEST_F(RecordFileTest, WritesAndReadsBothForms) {
    TestTable t = SampleTable();
    ASSERT_TRUE(BinarySerializeOption::XmlSerialize(File("t.xml"), t));
    ASSERT_TRUE(BinarySerializeOption::BinarySerilize(File("t.bytes"), t));

    auto typed = BinarySerializeOption::XmlDeserializeEditor<TestTable>(File("t.xml"));
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->Rows, t.Rows);
    // This overload learns the type at run time and returns the base class, so the cast below
    // proves that a real TestTable was made.
    std::unique_ptr<ExcelBase> any =
        BinarySerializeOption::XmlDeserializeEditor(File("t.xml"), RecordType::Of<TestTable>());
    auto* table = dynamic_cast<TestTable*>(any.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Title, t.Title);

    std::string bytes, error;
    ASSERT_TRUE(BinarySerializeOption::ReadFile(File("t.bytes"), &bytes, &error)) << error;
    EXPECT_EQ(bytes, BinarySerializeOption::ToBinary(t));
    // No temporary file may remain beside the target after a successful write.
    EXPECT_FALSE(std::filesystem::exists(File("t.bytes.tmp")));
}

TEST_F(RecordFileTest, FailuresAreLoggedWithTheirMessages) {
    const std::string missing = File("missing.xml");
    EXPECT_EQ(BinarySerializeOption::XmlDeserializeEditor<TestTable>(missing), nullptr);
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "xml deserialize Error:" + missing + ","));

    // The folder does not exist and the writers do not create it, so both must return false and
    // log the record's type name.
    const std::string noFolder = File("no/such/folder/t.xml");
    EXPECT_FALSE(BinarySerializeOption::XmlSerialize(noFolder, SampleTable()));
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "此类转换为XML失败:TestTable,"));
    EXPECT_FALSE(BinarySerializeOption::BinarySerilize(noFolder, SampleTable()));
    EXPECT_TRUE(log->Contains(LogSeverity::Error, "此类转换为Byte失败:TestTable,"));

    // A record given through its base would be written without its fields.
    const TestTable table = SampleTable();
    // The static type decides which field list the writer sees, and here that is the base's. The
    // call must be refused before a file is created, which the exists check below confirms.
    const ExcelBase& asBase = table;
    EXPECT_FALSE(BinarySerializeOption::BinarySerilize(File("base.bytes"), asBase));
    EXPECT_TRUE(
        log->Contains(LogSeverity::Error, "此类转换为Byte失败:TestTable,a TestTable given as a ExcelBase"));
    EXPECT_FALSE(std::filesystem::exists(File("base.bytes")));

    OtherTable other;
    other.Names = {"a"};
    ASSERT_TRUE(BinarySerializeOption::XmlSerialize(File("other.xml"), other));
    EXPECT_EQ(BinarySerializeOption::XmlDeserializeEditor(File("other.xml"), RecordType::Of<TestTable>()),
              nullptr);
    // Counted rather than merely searched for, so a failure logged twice on its way up would be
    // noticed.
    EXPECT_EQ(log->Count(LogSeverity::Error, "xml deserialize Error:" + File("other.xml")), 1u);
}

// --- the registry, reading through the resource cache ---

class ConfigManagerTest : public ResourceFixture {
  protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        TestTable::initCalls = 0;
        AddText(kTable, "data", BinarySerializeOption::ToBinary(SampleTable()));
        // Twenty bytes end inside the title's length: the mark takes 1, the type name 8 + 9, and
        // two bytes of the next count remain. The reader therefore reports that the data ends
        // early.
        AddText(kBroken, "data", BinarySerializeOption::ToBinary(SampleTable()).substr(0, 20));
        AddText(kThrowing, "data", BinarySerializeOption::ToBinary(ThrowingTable{}));
        AddText(kXml, "data", BinarySerializeOption::ToXml(SampleTable()));
        StartFramework();
    }
    static bool Cached(const std::string& path) {
        // The cache is keyed by the CRC of the path, so the path has to be hashed before the
        // lookup.
        return ResourceManager::Instance()->AssetDic().count(CRC32::GetCRC32(path)) != 0;
    }
    static constexpr const char* kTable = "AssetsPackages/Data/Binary/Table.bytes";
    static constexpr const char* kBroken = "AssetsPackages/Data/Binary/Broken.bytes";
    static constexpr const char* kThrowing = "AssetsPackages/Data/Binary/Throwing.bytes";
    static constexpr const char* kMissing = "AssetsPackages/Data/Binary/Missing.bytes";
    static constexpr const char* kXml = "AssetsPackages/Data/Xml/Table.txt";
    ConfigManager* config = ConfigManager::Instance();
};

TEST_F(ConfigManagerTest, FindDataReadsOnceRunsInitAndDropsTheAsset) {
    TestTable* table = config->FindData<TestTable>(kTable);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(TestTable::initCalls, 1);
    ASSERT_EQ(table->byId.count(2), 1u);
    EXPECT_EQ(table->byId.at(2)->Name, "fang_YZ");
    // The record is decoded into its own object, so the asset it came from can be released at
    // once, and the bundle closes with it.
    EXPECT_FALSE(Cached(kTable));
    EXPECT_EQ(AssetBundleManager::Instance()->FindAssetBundleItem("data"), nullptr);  // bundle closed again

    // The second call is answered from the registry: same pointer, and Init does not run again.
    EXPECT_EQ(config->FindData<TestTable>(kTable), table);
    EXPECT_EQ(TestTable::initCalls, 1);
    EXPECT_EQ(config->AllExcelData().size(), 1u);
}

TEST_F(ConfigManagerTest, LoadingTwiceLogsAndKeepsTheFirstRecord) {
    TestTable* first = config->LoadData<TestTable>(kTable);
    ASSERT_NE(first, nullptr);
    // LoadData on a registered path logs an error and returns the existing record, while FindData
    // returns it without complaint.
    EXPECT_EQ(config->LoadData<TestTable>(kTable), first);
    EXPECT_TRUE(log->Contains(LogSeverity::Error, std::string("重复加载配置文件:") + kTable));
    EXPECT_EQ(TestTable::initCalls, 1);
}

TEST_F(ConfigManagerTest, ARecordOfAnotherTypeIsNotFound) {
    ASSERT_NE(config->LoadData<TestTable>(kTable), nullptr);
    // The registered record is a TestTable, so asking for another type gives null instead of a
    // wrongly cast pointer.
    EXPECT_EQ(config->FindData<OtherTable>(kTable), nullptr);
    EXPECT_EQ(config->LoadData<OtherTable>(kTable), nullptr);
}

TEST_F(ConfigManagerTest, AMissingAssetIsRegisteredEmptyAndNotRetried) {
    EXPECT_EQ(config->LoadData<TestTable>(kMissing), nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Error, std::string("cant load TextAsset:") + kMissing), 1u);
    EXPECT_EQ(config->FindData<TestTable>(kMissing), nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Error, std::string("cant load TextAsset:") + kMissing), 1u);
    // The failure is stored as an entry without a record. That is why the second request above
    // returns null without a second log line.
    EXPECT_EQ(config->AllExcelData().count(kMissing), 1u);
}

TEST_F(ConfigManagerTest, UndecodableDataIsLoggedAndRegisteredEmpty) {
    EXPECT_EQ(config->FindData<TestTable>(kBroken), nullptr);
    EXPECT_TRUE(log->Contains(LogSeverity::Error,
                              std::string("load TextAsset exception:") + kBroken + ",data ends early"));
    // Init must not run on a record that could not be decoded, and the asset is released on this
    // path as well.
    EXPECT_EQ(TestTable::initCalls, 0);
    EXPECT_FALSE(Cached(kBroken));
    EXPECT_EQ(config->FindData<TestTable>(kBroken), nullptr);
    EXPECT_EQ(log->Count(LogSeverity::Error, "load TextAsset exception:"), 1u);
}

TEST_F(ConfigManagerTest, AnErrorFromInitReachesTheCaller) {
    EXPECT_THROW(config->LoadData<ThrowingTable>(kThrowing), std::runtime_error);
    // Unlike missing or unreadable data, an exception from Init leaves no entry behind for the
    // path.
    EXPECT_EQ(config->AllExcelData().count(kThrowing), 0u);
}

TEST_F(ConfigManagerTest, XmlAssetsReadThroughTheCacheToo) {
    auto table = BinarySerializeOption::XmlDeserialize<TestTable>(kXml);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Rows, SampleTable().Rows);
    // The XML text is needed only while it is parsed, so it must not linger in the cache.
    EXPECT_FALSE(Cached(kXml));
    // Binary data read as XML fails cleanly.
    EXPECT_EQ(BinarySerializeOption::XmlDeserialize<TestTable>(kTable), nullptr);
    EXPECT_TRUE(log->Contains(LogSeverity::Error, std::string("load TextAsset exception:") + kTable + ","));
}
