#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// An RGBA8 image with rows from the top down.
struct Image8 {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // The pixel at (x, y) counted from the top-left corner; transparent black outside.
    const uint8_t* At(int x, int y) const;
};

// Turns framebuffer rows (bottom row first, as glReadPixels returns them) into an image, alpha made
// opaque: what was on screen is what the file shows.
Image8 ImageFromFramebuffer(const uint8_t* rgbaBottomUp, int width, int height);

// False (and one error line) when the image is empty or the file cannot be written.
bool WritePng(const Image8& image, const std::string& path);

}  // namespace engine
