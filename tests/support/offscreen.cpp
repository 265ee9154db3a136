/*
 * Gives tests a hidden window to render a world into, and reads or saves the pictures taken from
 * it.
 */
#include "support/offscreen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <system_error>

#include "engine/scene/world.h"

namespace test_support {

Rgb8 PixelBytes(const engine::Image8& image, int x, int yFromBottom) {
    // Flips the row: in a picture 100 high, 0 from the bottom is row 99.
    const uint8_t* p = image.At(x, image.height - 1 - yFromBottom);
    return {p[0], p[1], p[2]};
}

Rgb PixelAt(const engine::Image8& image, int x, int yFromBottom) {
    const Rgb8 c = PixelBytes(image, x, yFromBottom);
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
}

bool SavePng(const engine::Image8& image, const std::filesystem::path& path) {
    std::error_code error;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    return engine::WritePng(image, path.string());
}

void OffscreenView::Open(engine::World& world, int width, int height) {
    // Set before the window opens, because SDL reads the variable when its video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::WindowOptions options;
    options.offscreen = true;
    options.msaaSamples = 0;
    options.width = width;
    options.height = height;
    if (!window_.Open(world, options)) GTEST_SKIP() << "no OpenGL ES context: " << window_.LastError();
    ASSERT_TRUE(renderer_.Init(window_));
    world.AddSystem(engine::FramePhase::Render, &renderer_);
    // Set last, so Close detaches and shuts down the renderer only after a complete Open; the
    // window is closed either way.
    world_ = &world;
}

void OffscreenView::Close() {
    if (world_) {
        world_->RemoveSystem(&renderer_);
        renderer_.Shutdown();
        world_ = nullptr;
    }
    window_.Close();
}

}  // namespace test_support
