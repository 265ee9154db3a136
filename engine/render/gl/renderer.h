#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/render/gl/screenshot.h"
#include "engine/render/render_stats.h"
#include "engine/scene/world.h"

namespace engine {

class Window;

// Scene-wide lighting and shadow quality.
struct RenderSettings {
    // Hemisphere ambient light: the sky colour lights faces turned up, the ground colour faces turned down.
    glm::vec3 ambientSky{0.52f, 0.55f, 0.62f};
    glm::vec3 ambientGround{0.34f, 0.32f, 0.31f};
    bool shadows = true;
    int shadowMapSize = 1024;
    float shadowSoftness = 1.5f;  // spacing of the PCF taps in texels
    // Comparisons per shaded pixel: 9 (3 x 3), 4 (2 x 2, spread wider) or 1 (edges a texel or two wide).
    // A software rasteriser samples every tap on the CPU, so Renderer::Init picks 4 there and 9 on a
    // GPU; anything else counts as 9.
    int shadowTaps = 9;
    float specular = 0.18f;
    float shininess = 24.0f;
    // While the cameras, the light and these settings stay, a frame in which a few mesh renderers
    // changed draws only the screen rectangle they (and their shadows) cover, before and after, over
    // the kept picture. Off: every such frame is drawn in full (the pictures are the same).
    bool partialRedraw = true;
    // While the view moves (a camera or the light moving, the screen resized, particles or trails
    // showing: from the second frame in a row that it changes), the cameras draw at this fraction of
    // the screen's width and height and the picture is scaled up to the screen; the UI is always drawn
    // at full resolution. The first frame that moves no more is drawn in full at full resolution, so a
    // still picture is exactly what it would be without this. 1 draws every frame at full resolution;
    // Renderer::Init picks 0.5 on a software rasteriser, where a full frame's cost is its pixels.
    float motionResolution = 1.0f;
    // While the world only animates the UI over a kept picture, a frame whose UI is less than this many
    // visible steps (pixels a vertex moved, texels a texture slid, 1/255 of a colour) from the picture
    // shown is not drawn: the picture stands until the change adds up to a step, and the loop is told
    // when that is due (World::NextVisibleChangeIn). A change that stops is drawn exactly. 0 draws every
    // change.
    float visibleStep = 1.0f;
};

// The OpenGL ES 3.0 renderer, run as the world's render-phase system at the end of every frame:
//   per camera (by depth; cameras with a target size of their own are not drawn): clear as the camera
//   says, shadow map from the first active Light (fitted to what the camera sees), opaque meshes as
//   instanced batches, particles and trails, transparent meshes far to near;
//   then every root Canvas in sort order as a screen-space overlay.
// Construction touches no GL; Init needs the window's context current.
class Renderer : public FrameSystem {
  public:
    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the shaders and makes the shared buffers. False (with an error line) when it fails.
    bool Init(Window& window);
    bool Ready() const;
    // Frees every GL object; the window's context must still be current.
    void Shutdown();

    // Draws the world and shows it, unless the world shown last is shown again and asked for no
    // redraw (World::RedrawRequested): then the frame costs nothing. In a window without
    // multisampling the cameras' picture is kept: while nothing they see changed, a frame copies it
    // back and draws only the UI over it (RenderStats::sceneReused).
    void Tick(World& world) override;
    // Draws the whole world into the back buffer without showing it.
    void Draw(World& world);
    // Shows what Draw drew.
    void Present();

    // What the window shows now, read back as it is (no frame drawn again); empty where the window does
    // not keep its picture between frames.
    Image8 CaptureShownFrame();
    // Writes what the last frame shows as a PNG (rows top-down). When the frame was already presented,
    // the world drawn last is drawn again (it must still exist). False with an error line on failure.
    bool SaveScreenshot(const std::string& pngPath);
    // The same pixels as an image.
    Image8 CaptureFrame();

    // Of the last frame drawn.
    const RenderStats& Stats() const;
    int64_t FramesDrawn() const;
    // Frames the render phase left alone because nothing changed, or less than a visible step.
    int64_t FramesSkipped() const;
    // Of those, frames whose UI changed by less than a visible step (RenderSettings::visibleStep).
    int64_t FramesHeld() const;
    RenderSettings& Settings();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
