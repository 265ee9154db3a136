#pragma once

#include <GLES3/gl3.h>

#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/render/gl/gl_program.h"
#include "engine/render/gl/gpu_cache.h"
#include "engine/render/pixel_rect.h"
#include "engine/render/render_stats.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/text_layout.h"

namespace engine {
class World;
}

namespace engine::gl {

// Draws every root canvas of the world over the frame, in sort order: images, glyphs and plain
// colours with alpha blending, masks as scissor rectangles. Neighbouring items with the same texture and
// clip go out in one draw call.
//
// Prepare gathers a frame's UI and compares it with the UI prepared before: Changed() is where the
// two pictures can differ, so a frame can draw the UI only there, over a kept picture.
class UiPass {
  public:
    bool Init();
    void Release();
    void Prepare(World& world, glm::ivec2 screen, GpuCache& cache);
    // The pixels that the graphics which changed, appeared or went since the last Prepare covered then
    // or cover now (clipped as drawn, a pixel more on every side).
    const PixelRect& Changed() const { return changed_; }
    // Draws what Prepare gathered into the bound framebuffer; only inside limit when given.
    void Draw(glm::ivec2 screen, GpuCache& cache, RenderStats& stats, const PixelRect* limit = nullptr);

    // How far this Prepare's UI is from the picture shown, in visible steps: the largest move of a
    // vertex in pixels, of a texture coordinate in texels, of a colour channel in 1/255. Infinite when
    // graphics appeared, went, or changed texture, clip or vertex count.
    float StepsFromShown() const { return fromShown_; }
    // The same between this Prepare and the one before it (shown or not).
    float StepsFromLast() const { return fromLast_; }
    // This Prepare is not drawn: the next one is compared with the same picture shown (Changed() too).
    void Hold() { held_ = true; }

  private:
    struct Vertex {
        glm::vec2 position;
        glm::vec2 uv;
        glm::vec4 color;
    };
    struct Run {
        GLuint texture = 0;
        int mode = 0;  // 0 colour, 1 RGBA, 2 alpha
        std::optional<UIRect> clip;
        size_t first = 0;
        size_t count = 0;
    };

    // One graphic as drawn, to tell it apart from the last frame's.
    struct ItemRecord {
        const Graphic* graphic = nullptr;
        GLuint texture = 0;
        int mode = 0;
        const void* textureShape = nullptr;  // the sprite, or an atlas's face (with its size and height)
        int textureSize = 0, textureHeight = 0;
        std::optional<UIRect> clip;
        glm::vec4 color{1.0f};
        size_t first = 0, count = 0;  // in the vertices
        PixelRect pixels;             // what it covers, clipped
        glm::vec2 texels{0.0f};       // the texture's size, for texture coordinates in texels
    };
    bool SameItem(const ItemRecord& now, const ItemRecord& before) const;
    void FindChanges(glm::ivec2 screen);
    // Visible steps between this Prepare's graphics and another list of them (see StepsFromShown).
    float StepsFrom(const std::vector<ItemRecord>& records, const std::vector<Vertex>& vertices) const;

    Program program_;
    std::vector<ItemRecord> records_, lastRecords_;
    std::vector<Vertex> lastVertices_;  // as shown
    std::vector<ItemRecord> previousRecords_;
    std::vector<Vertex> previousVertices_;  // as the Prepare before this one gathered them
    bool held_ = false;
    float fromShown_ = 0.0f, fromLast_ = 0.0f;
    PixelRect changed_;
    glm::ivec2 lastScreen_{-1};
    GLuint vao_ = 0;
    GLuint vbo_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    std::vector<Canvas*> canvases_;
    std::vector<UIDrawItem> items_;
};

}  // namespace engine::gl
