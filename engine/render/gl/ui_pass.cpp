#include "engine/render/gl/ui_pass.h"

#include <cmath>
#include <cstddef>

#include "engine/render/gl/shaders.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw_list.h"

namespace engine::gl {

bool UiPass::Init() {
    if (!program_.Build("ui", shaders::kUiVertex, shaders::kUiFragment)) return false;
    program_.Use();
    glUniform1i(program_.Uniform("uTexture"), 0);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    return true;
}

void UiPass::Release() {
    program_.Release();
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    vbo_ = vao_ = 0;
}

void UiPass::Draw(World& world, glm::ivec2 screen, GpuCache& cache, RenderStats& stats) {
    vertices_.clear();
    runs_.clear();
    // The canvas list and the draw items (with their vertex buffers) are kept from frame to frame, so a
    // frame that draws the same UI allocates nothing.
    Canvas::RootCanvases(world, canvases_);
    size_t itemCount = 0;
    for (Canvas* canvas : canvases_) itemCount = CollectDrawList(canvas, items_, itemCount);
    for (size_t i = 0; i < itemCount; ++i) {
        const UIDrawItem& item = items_[i];
        if (item.vertices.empty()) continue;
        Run run;
        if (item.fontAtlas) {
            run.texture = cache.AtlasTexture(item.fontAtlas);
            run.mode = 2;
        } else if (item.sprite) {
            run.texture = cache.SpriteTexture(item.sprite);
            run.mode = 1;
        }
        run.clip = item.clip;
        if (runs_.empty() || runs_.back().texture != run.texture || runs_.back().mode != run.mode ||
            runs_.back().clip != run.clip) {
            run.first = vertices_.size();
            runs_.push_back(run);
        }
        for (const UIVertex& v : item.vertices) vertices_.push_back({v.position, v.uv, item.color});
        runs_.back().count += item.vertices.size();
    }
    if (runs_.empty()) return;

    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.Use();
    glUniform2f(program_.Uniform("uScreenSize"), static_cast<float>(screen.x), static_cast<float>(screen.y));
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    GLint mode = program_.Uniform("uMode");
    for (const Run& run : runs_) {
        if (run.clip) {
            // Whole pixels that the clip rectangle touches.
            int x0 = static_cast<int>(std::floor(run.clip->x)),
                y0 = static_cast<int>(std::floor(run.clip->y));
            int x1 = static_cast<int>(std::ceil(run.clip->x + run.clip->width));
            int y1 = static_cast<int>(std::ceil(run.clip->y + run.clip->height));
            if (x1 <= x0 || y1 <= y0) continue;
            glEnable(GL_SCISSOR_TEST);
            glScissor(x0, y0, x1 - x0, y1 - y0);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glUniform1i(mode, run.mode);
        glBindTexture(GL_TEXTURE_2D, run.texture ? run.texture : cache.White());
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
        ++stats.drawCalls;
        ++stats.uiDrawCalls;
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

}  // namespace engine::gl
