/*
 * Turns PNG bytes into an RGBA Sprite with stb_image, under a side limit and a shared memory
 * budget. DecodePng runs its checks from cheap to costly: signature, file length, header
 * dimensions, then budget, and only then decodes the pixels. Each refusal sets the error text and
 * returns null.
 */
#include <stb/stb_image.h>

#include <cstring>

#include "engine/assets/asset_decoder.h"

namespace engine {

namespace {
// A new value affects later decodes only; sprites already alive stay even if they exceed it.
size_t imageBudget = kDecodedImageBudget;
}  // namespace

size_t DecodedImageBudget() {
    return imageBudget;
}

void SetDecodedImageBudget(size_t bytes) {
    imageBudget = bytes;
}

std::unique_ptr<Sprite> DecodePng(std::string name, std::string_view bytes, std::string* error) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // stb_image recognises other formats by content too, so this check is what limits input to
    // PNG.
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
        *error = "not a PNG image";
        return nullptr;
    }
    // stb_image takes the length as an int, so the cast below needs this bound.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        *error = "image file too large";
        return nullptr;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // The header first: a hostile file must not make us allocate its claimed size.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        *error = std::string("bad PNG: ") + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
        return nullptr;
    }
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
        *error = "image of " + std::to_string(width) + " x " + std::to_string(height) + " exceeds " +
                 std::to_string(kMaxImageSide) + " x " + std::to_string(kMaxImageSide);
        return nullptr;
    }
    // Four bytes per pixel, matching the RGBA requested from the decoder below; 300 x 200 needs
    // 240000 bytes. The side limit above keeps the product at 16 MB or less.
    const size_t bytesNeeded = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // Landing exactly on the budget passes. With 180 MB live of 192, a 2048 x 2048 image (16 MB)
    // is refused, while a 1024 x 1024 one (4 MB) fits.
    if (Sprite::LivePixelBytes() + bytesNeeded > DecodedImageBudget()) {
        *error = "image of " + std::to_string(width) + " x " + std::to_string(height) + " (" +
                 std::to_string(bytesNeeded >> 20) +
                 " MB decoded) would take the decoded images past their " +
                 std::to_string(DecodedImageBudget() >> 20) + " MB budget (" +
                 std::to_string(Sprite::LivePixelBytes() >> 20) + " MB in use)";
        return nullptr;
    }
    // The final 4 forces RGBA output whatever the file stores; channels still receives the file's
    // own count.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!pixels) {
        *error = std::string("bad PNG: ") + (stbi_failure_reason() ? stbi_failure_reason() : "undecodable");
        return nullptr;
    }
    // The pixels are copied into a vector the sprite can own, because stb_image's buffer has to be
    // released with stbi_image_free.
    std::vector<uint8_t> rgba(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(pixels);
    return std::make_unique<Sprite>(std::move(name), width, height, std::move(rgba));
}

}  // namespace engine
