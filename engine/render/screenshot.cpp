/*
 * Turns a framebuffer readback, whose rows run from the bottom up, into a top-down RGBA image and
 * writes such images as PNG. A missing buffer or a size of zero or less gives an empty image,
 * which WritePng then refuses with a log line.
 */
#include "engine/render/screenshot.h"

#include <stb/stb_image_write.h>

#include <cstring>

#include "engine/core/log.h"

namespace engine {

const uint8_t* Image8::At(int x, int y) const {
    // Every coordinate outside the image reads this one transparent black pixel, so a caller can
    // read four bytes without a null check.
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
    for (int y = 0; y < height; ++y)
        std::memcpy(image.rgba.data() + static_cast<size_t>(y) * row,
                    rgbaBottomUp + static_cast<size_t>(height - 1 - y) * row, row);
    // The framebuffer's alpha is whatever drawing left there; at 255 the saved picture has no
    // see-through patches.
    for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

bool WritePng(const Image8& image, const std::string& path) {
    // The encoder trusts the stated size, so a buffer of another length must not reach it.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        Log::Error("screenshot '" + path + "' not written: the image is empty", "Renderer");
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        Log::Error("screenshot '" + path + "' could not be written", "Renderer");
        return false;
    }
    return true;
}

}  // namespace engine
