// Hostile catalogue content: zip bombs, entries that lie about their size and forged records. Each is
// refused, and none costs more than a small multiple of its own bytes in memory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/core/log.h"
#include "resources/asset_bundle_config.h"
#include "resources/binary_serialize_option.h"
#include "support/heap_peak.h"
#include "support/temp_folder.h"

using namespace cubefill;

namespace {

namespace fs = std::filesystem;

// The most the heap grew above where it stood while a function ran (libzip's own buffers use malloc
// directly and are small).
using heap_peak::PeakDuring;

// Writes the low byte first, as zip headers need, and drops bits above the sixteenth: 0x0102
// becomes the bytes 02 01.
void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
// The low half goes first, so 0x04034b50 comes out as 50 4b 03 04, the "PK" mark that opens a
// local header.
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// A zip archive of one deflated entry whose data inflates to `realSize` zero bytes while both its headers
// declare `declaredSize`. Written by hand: no zip writer would produce the lie.
std::string ZipOfZeros(const std::string& name, uint64_t realSize, uint32_t declaredSize) {
    std::string data;
    z_stream z{};
    // Window bits of -15 ask zlib for a raw deflate stream without its own header and trailer,
    // which is the form a zip entry stores.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> zeros(1 << 16, 0), out(1 << 16);
    uLong crc = crc32(0, nullptr, 0);
    uint64_t left = realSize;
    int flush = Z_NO_FLUSH;
    do {
        // The input goes through in pieces of at most 64 KiB, so the 250 MiB case takes 4000
        // rounds and never needs its real size in memory.
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
        left -= chunk;
        if (chunk) crc = crc32(crc, zeros.data(), static_cast<uInt>(chunk));
        // The last piece carries Z_FINISH, which closes the stream. A realSize of 0 finishes in
        // the first round with an empty piece.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = zeros.data();
        z.avail_in = static_cast<uInt>(chunk);
        // A completely filled output buffer may mean that deflate has more to give, so it is
        // called again until some room is left over.
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            data.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);

    // Builds either header, as the local and the central one share most of their fields. It reads
    // crc and data by reference, so it must be called after the loop above has completed both.
    auto header = [&](bool central) {
        std::string h;
        Put32(h, central ? 0x02014b50 : 0x04034b50);
        if (central) Put16(h, 20);  // made by
        Put16(h, 20);               // needed
        Put16(h, 0);                // flags
        Put16(h, 8);                // deflate
        Put16(h, 0);
        Put16(h, 0x21);  // time, date
        // The checksum and the compressed size are the true ones. Only the uncompressed size two
        // lines down can be false, so a refusal comes from that field alone.
        Put32(h, static_cast<uint32_t>(crc));
        Put32(h, static_cast<uint32_t>(data.size()));
        Put32(h, declaredSize);
        Put16(h, static_cast<uint32_t>(name.size()));
        Put16(h, 0);  // extra
        if (central) {
            Put16(h, 0);  // comment
            Put16(h, 0);  // disk
            Put16(h, 0);  // internal attributes
            Put32(h, 0);  // external attributes
            Put32(h, 0);  // local header offset
        }
        return h + name;
    };
    std::string zip = header(false) + data;
    // The end record must point at the central directory, so its offset is taken before the
    // directory is appended.
    const uint32_t centralAt = static_cast<uint32_t>(zip.size());
    const std::string central = header(true);
    zip += central;
    // End record: two disk numbers, the entry count on this disk and in total, the directory's
    // size and offset, and an empty comment.
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, 1);
    Put16(zip, 1);
    Put32(zip, static_cast<uint32_t>(central.size()));
    Put32(zip, centralAt);
    Put16(zip, 0);
    return zip;
}

class ContentLimitsTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = scratch_.Path(); }
    // Drops bundles that a test left loaded when an assertion ended it early.
    void TearDown() override { engine::AssetBundle::UnloadAll(true); }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    testsupport::TempFolder scratch_{"content_limits"};
    fs::path dir_;
};

// The first two cases declare their true, oversized length. The third declares 1000 bytes but
// holds 8 MiB, so it has to be caught by the data running past the declaration, not by the size
// limit.
TEST_F(ContentLimitsTest, ZipEntriesAreRefusedOnTheirDeclaredSizeBeforeInflating) {
    struct Case {
        const char* what;
        std::string entry;
        uint64_t realSize;
        uint32_t declaredSize;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"a text entry inflating to 250 MB", "bomb.bytes", 250ull << 20, 250u << 20, "exceeds the limit"},
        {"an image declared at 40 MB", "bomb.png", 40ull << 20, 40u << 20, "exceeds the limit"},
        {"an entry that lies about its size", "liar.json", 8ull << 20, 1000, "longer than its declared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string zip = ZipOfZeros(c.entry, c.realSize, c.declaredSize);
        // Confirms that the archive itself is small: 250 MiB of zeros shrinks by about a thousand
        // to one, to roughly 250 KiB.
        EXPECT_LT(zip.size(), 300u << 10);
        Write("bomb.bundle", zip);
        engine::ScopedLogCapture log;
        size_t peak = 0;
        // Starts as a non-null marker, so the null check below passes only if LoadAsset really ran
        // and returned null.
        engine::Asset* asset = reinterpret_cast<engine::Asset*>(1);
        peak = PeakDuring([&] {
            engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(dir_.string(), "bomb.bundle");
            // A failed ASSERT here leaves only the lambda; the marker in asset then makes the test
            // fail after it as well.
            ASSERT_NE(bundle, nullptr);
            asset = bundle->LoadAsset(c.entry);
            bundle->Unload(true);
        });
        EXPECT_EQ(asset, nullptr);
        EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, c.says));
        // The smallest real size is 8 MiB, four times this bound, so holding any entry whole would
        // exceed it.
        EXPECT_LT(peak, 2u << 20) << "the entry was never inflated into memory";
        std::printf("%s: %zu KB zip, peak heap %zu KB\n", c.what, zip.size() >> 10, peak >> 10);
    }
}

TEST_F(ContentLimitsTest, ACorruptEntryIsReportedInAShortLine) {
    // JSON whose parser error would quote a megabyte-long token.
    const std::string json = "{\"k\": \"" + std::string(1u << 20, 'q');
    int code = 0;
    zip_t* zip = zip_open((dir_ / "broken.bundle").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    // The final 0 leaves ownership of the buffer with the test: libzip reads json when the archive
    // is closed, so it must stay alive until then.
    zip_file_add(zip, "clip.anim", zip_source_buffer(zip, json.data(), json.size(), 0), 0);
    ASSERT_EQ(zip_close(zip), 0);

    engine::ScopedLogCapture log;
    engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(dir_.string(), "broken.bundle");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->LoadAsset("clip"), nullptr);
    // Asserted, not expected, because back() below needs at least one log entry.
    ASSERT_EQ(log->Count(engine::LogSeverity::Error), 1u);
    EXPECT_LT(log->Entries().back().message.size(), 500u);
    EXPECT_TRUE(log->Contains(engine::LogSeverity::Error, "clip"));
}

TEST_F(ContentLimitsTest, ForgedRecordsAreRefusedOrCostASmallMultipleOfTheirSize) {
    // The catalogue as a 60 MB record: refused before it is parsed.
    {
        // Allocated before the measurement starts, so its own 60 MiB does not count towards the
        // peak.
        const std::string huge(60u << 20, '\0');
        std::string error;
        const size_t peak = PeakDuring([&] {
            auto record = BinarySerializeOption::FromBinary<AssetBundleConfig>(
                std::span(reinterpret_cast<const uint8_t*>(huge.data()), huge.size()), &error);
            EXPECT_EQ(record, nullptr);
        });
        EXPECT_NE(error.find("over the limit"), std::string::npos) << error;
        EXPECT_LT(peak, 64u << 10);
        std::printf("a 60 MB record: peak heap %zu KB\n", peak >> 10);
    }
    // Just under the cap, the densest rows there are: every field empty, and rows of empty dependency names.
    struct Case {
        const char* what;
        AssetBundleConfig config;
    };
    std::vector<Case> cases(2);
    cases[0].what = "empty rows";
    cases[0].config.ABList.resize(200000);
    cases[1].what = "rows of empty dependency names";
    cases[1].config.ABList.resize(1000);
    // 1000 rows of 900 names give 900,000 empty strings, each taking far more room as an object
    // than its contents need.
    for (ABBase& row : cases[1].config.ABList) row.ABDependance.resize(900);
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = BinarySerializeOption::ToBinary(c.config);
        // Clearing alone would keep the vector's buffer, so shrink_to_fit asks for that memory
        // back too.
        c.config.ABList.clear();
        c.config.ABList.shrink_to_fit();
        // A record over the cap would be refused by its size, and the cost of parsing would go
        // unmeasured.
        ASSERT_LT(bytes.size(), BinarySerializeOption::kMaxRecordBytes);
        std::string error;
        const size_t peak = PeakDuring([&] {
            // Either a record or a refusal is acceptable here; only the memory used on the way is
            // checked.
            auto record = BinarySerializeOption::FromBinary<AssetBundleConfig>(
                std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &error);
            (void)record;
        });
        // The bound grows with the input: a 1 MiB record may use up to 7 MiB.
        EXPECT_LE(peak, 5 * bytes.size() + (2u << 20)) << bytes.size() << " bytes; " << error;
        std::printf("%s: %zu KB record, peak heap %zu KB\n", c.what, bytes.size() >> 10, peak >> 10);
    }
}

}  // namespace
