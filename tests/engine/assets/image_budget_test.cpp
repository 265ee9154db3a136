// Images are bounded: one larger than the game could ever need is refused from its header, before a
// byte is decoded, and the decoded images together stay within a budget.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_decoder.h"
#include "engine/support/asset_test_support.h"
#include "support/black_png.h"

namespace {

using testsupport::BlackPng;

long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(ImageBudget, AnImageOf8192BySideIsRefusedFromItsHeaderWithOneClearReason) {
    const std::string png = BlackPng(8192);
    ASSERT_LT(png.size(), size_t{2} << 20) << "the file is small; only its decoded form would be huge";
    const long before = PeakResidentKb();
    std::string error;
    EXPECT_EQ(engine::DecodePng("huge.png", png, &error), nullptr);
    EXPECT_EQ(error, "image of 8192 x 8192 exceeds 2048 x 2048");
    // The decoded image would be 256 MB; refusing from the header leaves the peak where it was.
    EXPECT_LT(PeakResidentKb() - before, 100 * 1024);
}

TEST(ImageBudget, ImagesWithinTheSideCapDecode) {
    std::string error;
    const std::unique_ptr<engine::Sprite> sprite = engine::DecodePng("edge.png", BlackPng(2048), &error);
    ASSERT_NE(sprite, nullptr) << error;
    EXPECT_EQ(sprite->Width(), 2048);
    EXPECT_EQ(sprite->PixelAt(2047, 2047).a, 0);
}

TEST(ImageBudget, DecodedImagesTogetherStayWithinTheBudget) {
    // A budget of three 64 x 64 images beyond what is alive now.
    const size_t image = 64 * 64 * 4;
    engine::SetDecodedImageBudget(engine::Sprite::LivePixelBytes() + 3 * image);
    const std::string png = asset_test::MakePng(64, 64);
    std::vector<std::unique_ptr<engine::Sprite>> kept;
    std::string error;
    for (int i = 0; i < 3; ++i) {
        kept.push_back(engine::DecodePng("a.png", png, &error));
        ASSERT_NE(kept.back(), nullptr) << error;
    }
    EXPECT_EQ(engine::DecodePng("fourth.png", png, &error), nullptr);
    EXPECT_NE(error.find("budget"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    // Freeing one makes room for one.
    kept.pop_back();
    EXPECT_NE(engine::DecodePng("again.png", png, &error), nullptr) << error;
    engine::SetDecodedImageBudget(engine::kDecodedImageBudget);
}

}  // namespace
