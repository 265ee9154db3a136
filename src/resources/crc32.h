#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace cubefill {

// Entry n is n shifted left 24 bits and divided eight times by the polynomial 0x04C11DB7.
constexpr std::array<uint32_t, 256> BuildCrc32Table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n << 24;
        for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        table[n] = c;
    }
    return table;
}

// Asset keys are identified by CRC-32/MPEG-2 of their UTF-8 bytes: polynomial 0x04C11DB7, most significant
// bit first, initial value 0xFFFFFFFF, no final XOR. "123456789" gives 0x0376E6E7.
class CRC32 {
  public:
    static uint32_t GetCRC32(std::string_view msg) {
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char byte : msg) crc = kTable[((crc >> 24) ^ byte) & 0xFFu] ^ (crc << 8);
        return crc;
    }

  private:
    // Built by the compiler, so every key computed at run time costs one table step per byte.
    static constexpr std::array<uint32_t, 256> kTable = BuildCrc32Table();
};

}  // namespace cubefill
