// A real, decodable RGBA PNG of side x side black pixels, deflated row by row, so the file is small (an
// 8192 x 8192 one is about 1 MB) and making it never holds the decoded image.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

inline void PutPngU32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

inline void PngChunk(std::string& png, const char* type, const std::string& data) {
    PutPngU32(png, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    PutPngU32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                               static_cast<uInt>(body.size()))));
}

inline std::string BlackPng(int side) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutPngU32(header, static_cast<uint32_t>(side));
    PutPngU32(header, static_cast<uint32_t>(side));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    PngChunk(png, "IHDR", header);
    z_stream z{};
    deflateInit(&z, 9);
    const std::vector<unsigned char> row(static_cast<size_t>(side) * 4 + 1, 0);
    std::string idat;
    std::vector<unsigned char> out(1 << 16);
    for (int y = 0; y <= side; ++y) {
        const bool last = y == side;
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    PngChunk(png, "IDAT", idat);
    PngChunk(png, "IEND", "");
    return png;
}

}  // namespace testsupport
