// Screenshots are written as PNG files any decoder reads back to the same pixels.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/render/gl/screenshot.h"

namespace engine {
namespace {

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("cubefill-png-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

Image8 Pattern(int width, int height) {
    Image8 image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    uint32_t noise = 12345;
    for (size_t i = 0; i < image.rgba.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        const size_t pixel = i / 4;
        // Flat areas, gradients and noise: every filter case, and bytes that wrap when subtracted.
        image.rgba[i] = static_cast<uint8_t>(pixel % 7 == 0 ? noise >> 24 : (pixel * 3 + i % 4 * 80) % 256);
    }
    return image;
}

TEST(RenderPngTest, WrittenPixelsDecodeToTheSame) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{97, 61}, std::pair{540, 960}}) {
        const Image8 image = Pattern(w, h);
        const std::string path = TempPath(std::to_string(w) + "x" + std::to_string(h) + ".png");
        ASSERT_TRUE(WritePng(image, path)) << w << " x " << h;
        int dw = 0, dh = 0, channels = 0;
        stbi_uc* decoded = stbi_load(path.c_str(), &dw, &dh, &channels, 4);
        ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
        EXPECT_EQ(dw, w);
        EXPECT_EQ(dh, h);
        EXPECT_EQ(channels, 4);
        size_t differing = 0;
        for (size_t i = 0; i < image.rgba.size(); ++i) differing += decoded[i] != image.rgba[i];
        EXPECT_EQ(differing, 0u) << w << " x " << h;
        stbi_image_free(decoded);
        std::filesystem::remove(path);
    }
}

TEST(RenderPngTest, EmptyImagesAndUnwritablePathsFailWithoutAFile) {
    EXPECT_FALSE(WritePng(Image8{}, TempPath("empty.png")));
    EXPECT_FALSE(std::filesystem::exists(TempPath("empty.png")));
    Image8 shortData = Pattern(4, 4);
    shortData.rgba.resize(10);
    EXPECT_FALSE(WritePng(shortData, TempPath("short.png")));
    EXPECT_FALSE(WritePng(Pattern(4, 4), TempPath("no-such-folder") + "/x.png"));
}

}  // namespace
}  // namespace engine
