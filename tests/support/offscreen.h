#pragma once

#include <cstdint>
#include <filesystem>

#include <glm/glm.hpp>

#include "engine/platform/window.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/gl/screenshot.h"

namespace engine {
class World;
}  // namespace engine

namespace test_support {

// A colour of a picture, each channel from 0 to 1.
struct Rgb {
    float r, g, b;
};
// The same as bytes, from 0 to 255.
struct Rgb8 {
    int r, g, b;
};

// The colour at a screen point (pixels, bottom-left origin); pictures count their rows from the top.
Rgb8 PixelBytes(const engine::Image8& image, int x, int yFromBottom);
inline Rgb8 PixelBytes(const engine::Image8& image, glm::vec2 screen) {
    return PixelBytes(image, static_cast<int>(screen.x), static_cast<int>(screen.y));
}
Rgb PixelAt(const engine::Image8& image, int x, int yFromBottom);
inline Rgb PixelAt(const engine::Image8& image, glm::vec2 screen) {
    return PixelAt(image, static_cast<int>(screen.x), static_cast<int>(screen.y));
}
inline Rgb PixelAt(const engine::Image8& image, glm::vec3 screen) {
    return PixelAt(image, static_cast<int>(screen.x), static_cast<int>(screen.y));
}

// Writes a picture as a PNG for people to look at, making its folder first; false when it could not.
bool SavePng(const engine::Image8& image, const std::filesystem::path& path);

// An offscreen window of its own size (no multisampling) on a world, with the renderer drawing the
// world's frames into it.
class OffscreenView {
  public:
    OffscreenView() = default;
    OffscreenView(const OffscreenView&) = delete;
    OffscreenView& operator=(const OffscreenView&) = delete;
    ~OffscreenView() { Close(); }

    // Skips the test when there is no OpenGL ES context; a renderer that cannot start on one fails it.
    // Call it through ASSERT_NO_FATAL_FAILURE and return when the test IsSkipped().
    void Open(engine::World& world, int width, int height);
    // Takes the renderer off the world and closes the window; does nothing when not open. Call it before
    // the world goes.
    void Close();
    bool IsOpen() const { return world_ != nullptr; }

    engine::Image8 Capture() { return renderer_.CaptureFrame(); }
    engine::Renderer& Renderer() { return renderer_; }
    engine::Window& Window() { return window_; }

  private:
    engine::Window window_;
    engine::Renderer renderer_;
    engine::World* world_ = nullptr;
};

}  // namespace test_support
