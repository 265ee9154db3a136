#pragma once

#include <GLES3/gl3.h>

#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/render/gl/gl_program.h"
#include "engine/render/gl/gpu_cache.h"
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
class UiPass {
  public:
    bool Init();
    void Release();
    void Draw(World& world, glm::ivec2 screen, GpuCache& cache, RenderStats& stats);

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

    Program program_;
    GLuint vao_ = 0;
    GLuint vbo_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    std::vector<Canvas*> canvases_;
    std::vector<UIDrawItem> items_;
};

}  // namespace engine::gl
