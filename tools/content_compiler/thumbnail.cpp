/*
 * Draws a map as a PNG held in memory, with each filled cell as a square of cellPixels by
 * cellPixels in its colour. Cell values count from 1 into the colour list.
 */
#include "thumbnail.h"

#include <stb/stb_image_write.h>

#include "content_error.h"

namespace {

// The encoder may deliver the PNG in several pieces, so each is appended to the string behind
// `context`.
void Append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

std::string RenderThumbnail(const MapData& map, const std::vector<Rgba>& colours, int cellPixels) {
    const int width = map.Width * cellPixels;
    const int height = map.Height * cellPixels;
    // Starts fully transparent; cells with a value of 0 or less stay that way.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    for (int x = 0; x < map.Width; ++x) {
        for (int y = 0; y < map.Height; ++y) {
            const int value = map.CellValue(x, y);
            if (value <= 0) continue;
            if (static_cast<size_t>(value) > colours.size())
                throw ContentError("cell (" + std::to_string(x) + ", " + std::to_string(y) + ") has value " +
                                   std::to_string(value) + " without a colour");
            const Rgba& colour = colours[value - 1];
            // Map rows count upwards and image rows downwards. With Height 3 and 4 pixels per
            // cell, y = 0 starts at pixel row 8 and y = 2 at row 0.
            const int top = (map.Height - 1 - y) * cellPixels;
            for (int py = top; py < top + cellPixels; ++py)
                for (int px = x * cellPixels; px < (x + 1) * cellPixels; ++px)
                    std::copy(colour.begin(), colour.end(),
                              &pixels[(static_cast<size_t>(py) * width + px) * 4]);
        }
    }
    std::string png;
    if (!stbi_write_png_to_func(&Append, &png, width, height, 4, pixels.data(), width * 4))
        throw ContentError("cannot encode the thumbnail");
    return png;
}
