#include "resources/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace cubefill;

TEST(CRC32Test, MatchesCrc32Mpeg2CheckValues) {
    // Expected values from a bit-by-bit reference implementation of CRC-32/MPEG-2.
    struct Case {
        std::string text;
        uint32_t crc;
    } cases[] = {
        {"123456789", 0x0376E6E7u},
        {"", 0xFFFFFFFFu},
        {"a", 0xE66C6494u},
        {"Assets_puzzle/Prefabs/Base/fang", 0x52759529u},
        // Bytes above 0x7F must be taken as unsigned.
        {"资源/测试", 0xF58257DEu},
    };
    for (const Case& c : cases) EXPECT_EQ(CRC32::GetCRC32(c.text), c.crc) << c.text;
}

TEST(CRC32Test, NearbyKeysDiffer) {
    EXPECT_NE(CRC32::GetCRC32("Assets_puzzle/Prefabs/Base/fang"),
              CRC32::GetCRC32("Assets_puzzle/Prefabs/Base/fanG"));
    EXPECT_NE(CRC32::GetCRC32("ab"), CRC32::GetCRC32("ba"));
}
