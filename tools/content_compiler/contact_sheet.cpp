/*
 * Paints a single RGBA canvas in memory and encodes it as a PNG: gap colour everywhere first, then
 * for each thumbnail a square tile with the decoded picture centred on it. Layout comes only from
 * the thumbnail count and the column number, so pictures keep their input order, left to right and
 * top to bottom.
 */
#include "contact_sheet.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <memory>

#include "content_error.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_decoder.h"
#include "thumbnail.h"

namespace {

// With cells of 8 pixels this is 21 * 8 + 16 = 184, which leaves 8 pixels on each side of the
// largest thumbnail.
constexpr int kTile = 21 * kThumbnailCellPixels + 16;  // the largest thumbnail and a margin
constexpr int kGap = 4;

}  // namespace

std::string RenderContactSheet(const std::vector<std::string>& thumbnails, int columns) {
    columns = std::max(1, columns);
    const int n = static_cast<int>(thumbnails.size());
    // Rounds up: 5 thumbnails in 4 columns give (5 + 3) / 4 = 2 rows. With no thumbnails one empty
    // row remains, so the image never has zero height.
    const int rows = std::max(1, (n + columns - 1) / columns);
    const int width = columns * (kTile + kGap) + kGap, height = rows * (kTile + kGap) + kGap;
    std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
    auto put = [&](int x, int y, const uint8_t* rgba) {
        std::copy(rgba, rgba + 4, px.begin() + (static_cast<size_t>(y) * width + x) * 4);
    };
    const uint8_t gap[4] = {60, 60, 72, 255}, tile[4] = {0x92, 0x94, 0xB8, 255};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) put(x, y, gap);
    for (int i = 0; i < n; ++i) {
        std::string error;
        std::unique_ptr<engine::Sprite> thumb =
            engine::DecodePng("thumbnail", thumbnails[static_cast<size_t>(i)], &error);
        // Counted from 1 in the message, while the loop counts from 0.
        if (!thumb) throw ContentError("contact sheet: thumbnail " + std::to_string(i + 1) + ": " + error);
        const int tx = kGap + (i % columns) * (kTile + kGap), ty = kGap + (i / columns) * (kTile + kGap);
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) put(tx + x, ty + y, tile);
        const int ox = tx + (kTile - thumb->Width()) / 2, oy = ty + (kTile - thumb->Height()) / 2;
        const std::vector<uint8_t>& src = thumb->Pixels();
        for (int y = 0; y < std::min(thumb->Height(), kTile); ++y)
            for (int x = 0; x < std::min(thumb->Width(), kTile); ++x) {
                const uint8_t* p = &src[(static_cast<size_t>(y) * thumb->Width() + x) * 4];
                // Pixels are copied whole or left out, without blending, so the tile shows through
                // where alpha is below 128.
                if (p[3] >= 128) put(ox + x, oy + y, p);
            }
    }
    std::string png;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, px.data(), width * 4))
        throw ContentError("contact sheet: cannot encode the image");
    return png;
}
