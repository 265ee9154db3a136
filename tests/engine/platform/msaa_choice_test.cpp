// How many samples per pixel a window asks for, and what it then counts on.
#include "engine/platform/msaa_choice.h"

#include <gtest/gtest.h>

#include "engine/platform/window.h"

namespace {

using engine::ChooseMsaaSamples;
using engine::GrantedMsaaSamples;
using engine::IsSoftwareRendererName;
using engine::WindowOptions;

TEST(MsaaChoiceTest, AutoIsFourOnAGpuAndNoneOnASoftwareRasteriser) {
    struct Case {
        int requested;
        bool software;
        int expected;
    };
    const Case cases[] = {
        {WindowOptions::kAutoMsaa, false, 4},
        {WindowOptions::kAutoMsaa, true, 0},
        // A count given by hand is kept whoever rasterises (--msaa 4 under SwiftShader is slow, not wrong).
        {0, false, 0},
        {0, true, 0},
        {2, false, 2},
        {8, true, 8},
        // Below zero but not the auto marker: none.
        {-5, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseMsaaSamples(c.requested, c.software), c.expected)
            << "requested " << c.requested << (c.software ? " on software" : " on a GPU");
}

TEST(MsaaChoiceTest, SoftwareRasterisersAreToldFromGpusByName) {
    for (const char* soft : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Mesa swrast",
                             "Microsoft Basic Render Driver Software Rasterizer",
                             "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), "
                             "SwiftShader driver)"})
        EXPECT_TRUE(IsSoftwareRendererName(soft)) << soft;
    for (const char* gpu : {"ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 Direct3D11 vs_5_0 ps_5_0, D3D11)",
                            "Mali-G78", "AMD Radeon Pro 5500M OpenGL Engine", "WebKit WebGL", ""})
        EXPECT_FALSE(IsSoftwareRendererName(gpu)) << gpu;
}

TEST(MsaaChoiceTest, TheWindowCountsOnlyOnTheSamplesTheContextReports) {
    // Asked for 4, a canvas whose first context had none reports 0: the renderer must not think it has 4.
    EXPECT_EQ(GrantedMsaaSamples(0), 0);
    EXPECT_EQ(GrantedMsaaSamples(4), 4);
    EXPECT_EQ(GrantedMsaaSamples(8), 8);
    EXPECT_EQ(GrantedMsaaSamples(-1), 0);
}

}  // namespace
