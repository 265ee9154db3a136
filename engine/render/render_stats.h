#pragma once

#include <cstddef>

namespace engine {

// What the last frame cost, counted as the renderer issued it.
struct RenderStats {
    int drawCalls = 0;             // every draw call of the frame, all passes
    int shadowDrawCalls = 0;       // of which in the shadow-map pass
    bool shadowMapReused = false;  // nothing that casts or the light moved: last frame's map served
    size_t shadowMapTexels = 0;    // of the shadow map, drawn again (only where changed casters fall)
    bool sceneReused = false;      // nothing the cameras see changed: their kept picture was copied
    bool partialRedraw = false;    // the cameras drew only the pixels that changed, over the kept picture
    size_t redrawnPixels = 0;      // of the screen, drawn again by the camera passes (all cameras)
    size_t composedPixels = 0;     // of the screen, where the kept scene was copied and the UI drawn over
    float sceneScale = 1.0f;       // the cameras drew at this fraction of the screen's sides (motion)
    int meshDrawCalls = 0;         // of which instanced mesh draws in the camera passes
    int effectDrawCalls = 0;       // of which particles and trails
    int uiDrawCalls = 0;           // of which UI
    int cameras = 0;
    size_t instances = 0;  // mesh parts drawn in the camera passes
    size_t culled = 0;     // renderers left out by frustum culling
    size_t triangles = 0;  // in the camera passes
};

}  // namespace engine
