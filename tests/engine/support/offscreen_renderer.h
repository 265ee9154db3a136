#pragma once

// The renderer's GL tests draw into a small square offscreen window without multisampling (the
// renderer keeps its picture there, so partial frames and held frames happen as in a window), with the
// renderer in the world's render phase; and most look at a slanted camera and a slanted sun.

#include <glm/glm.hpp>
#include <string>

#include "engine/platform/window.h"
#include "engine/render/gl/renderer.h"
#include "engine/scene/world.h"

namespace engine::test {

class OffscreenRenderer {
  public:
    OffscreenRenderer() = default;
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;
    ~OffscreenRenderer() { Close(); }

    // Opens a size x size window on the world and starts the renderer in its render phase. False when
    // no GL context can be made (Skip() says why: the test skips) or the renderer does not start (Skip()
    // is empty: the test fails).
    bool Open(World& world, int size);
    // Takes the renderer out of the world, stops it and closes the window; the world must still exist.
    void Close();

    Window& GetWindow() { return window_; }
    Renderer& GetRenderer() { return renderer_; }
    const std::string& Skip() const { return skip_; }

  private:
    World* world_ = nullptr;
    Window window_;
    Renderer renderer_;
    std::string skip_;
};

// A camera tagged "MainCamera" at `eye` looking at the origin, and a directional light shining down
// from the side (shadowStrength as given).
void AddEyeAndSun(World& world, glm::vec3 eye, float shadowStrength);

}  // namespace engine::test
