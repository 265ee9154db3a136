/*
 * Turns bottom-up RGBA rows into a top-down image and writes it as a PNG assembled by hand on top
 * of zlib. WritePng first checks the dimensions against the pixel buffer, then has EncodePng build
 * the complete file in memory, and opens the target only once that has succeeded. EncodePng
 * depends on that check, since it walks the rows without bounds tests of its own.
 */
#include "engine/render/gl/screenshot.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    // Most significant byte first on any host: 640 (0x00000280) is appended as 00 00 02 80.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
    PutBigEndian(out, static_cast<uint32_t>(size));
    // The length counts the data alone, while the CRC covers type and data. The start is therefore
    // taken after the length and before the type.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + start, static_cast<uInt>(out.size() - start));
    PutBigEndian(out, static_cast<uint32_t>(crc));
}

// RGBA PNG bytes. Speed over size: every row is stored with the "up" filter (a frame's rows resemble
// the row above) and deflated at zlib's fastest level, several times faster than trying every filter
// at high compression and not much larger.
bool EncodePng(const Image8& image, std::vector<uint8_t>* png) {
    // Each filtered row is one byte longer than its pixels, for the filter type: a 2 x 2 image has
    // 8-byte rows and 18 filtered bytes.
    const size_t row = static_cast<size_t>(image.width) * 4;
    std::vector<uint8_t> filtered((row + 1) * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        uint8_t* out = filtered.data() + static_cast<size_t>(y) * (row + 1);
        const uint8_t* cur = image.rgba.data() + static_cast<size_t>(y) * row;
        out[0] = y == 0 ? 0 : 2;  // none for the first row, up for the rest
        if (y == 0) {
            std::memcpy(out + 1, cur, row);
        } else {
            const uint8_t* above = cur - row;
            // The difference wraps modulo 256, as the decoder's sum does: 3 below 5 is stored as
            // 254, and 254 + 5 gives 3 again.
            for (size_t i = 0; i < row; ++i) out[1 + i] = static_cast<uint8_t>(cur[i] - above[i]);
        }
    }
    // Goes in as the capacity of the buffer and comes back from compress2 as the bytes used, so
    // later steps take packedSize and not packed.size().
    uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, filtered.data(), static_cast<uLong>(filtered.size()),
                  Z_BEST_SPEED) != Z_OK)
        return false;
    png->clear();
    // Signature, header chunk and the framing of the other two chunks take 57 bytes, so the vector
    // doesn't grow again.
    png->reserve(packedSize + 64);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png->insert(png->end(), signature, signature + 8);
    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(image.width));
    PutBigEndian(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    PutChunk(*png, "IHDR", header.data(), header.size());
    PutChunk(*png, "IDAT", packed.data(), packedSize);
    PutChunk(*png, "IEND", nullptr, 0);
    return true;
}

}  // namespace

const uint8_t* Image8::At(int x, int y) const {
    // Static, so the returned pointer outlives the call.
    static const uint8_t kNone[4] = {0, 0, 0, 0};
    if (x < 0 || y < 0 || x >= width || y >= height) return kNone;
    return rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
}

Image8 ImageFromFramebuffer(const uint8_t* rgbaBottomUp, int width, int height) {
    Image8 image;
    if (!rgbaBottomUp || width <= 0 || height <= 0) return image;
    image.width = width;
    image.height = height;
    const size_t row = static_cast<size_t>(width) * 4;
    image.rgba.resize(row * static_cast<size_t>(height));
    // With height 3, row 0 is copied from source row 2 and row 2 from source row 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.rgba.data() + static_cast<size_t>(y) * row,
                    rgbaBottomUp + static_cast<size_t>(height - 1 - y) * row, row);
    for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

bool WritePng(const Image8& image, const std::string& path) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        Log::Error("screenshot '" + path + "' not written: the image is empty", "Renderer");
        return false;
    }
    std::vector<uint8_t> png;
    if (!EncodePng(image, &png)) {
        Log::Error("screenshot '" + path + "' could not be encoded", "Renderer");
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file || std::fwrite(png.data(), 1, png.size(), file.get()) != png.size()) {
        Log::Error("screenshot '" + path + "' could not be written", "Renderer");
        return false;
    }
    // Buffered bytes may reach the disk only on closing, so a full fwrite is not yet success.
    // Releasing first keeps the deleter from closing the file twice.
    if (std::fclose(file.release()) != 0) {
        Log::Error("screenshot '" + path + "' could not be written", "Renderer");
        return false;
    }
    return true;
}

}  // namespace engine
