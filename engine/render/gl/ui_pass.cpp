/*
 * Turns the world's canvases into one vertex list, draws it in as few calls as neighbouring items
 * allow, and works out where the picture differs from the one shown. Prepare must run before Draw:
 * it fills the vertices, runs and records that Draw and the comparisons read. Three generations of
 * records and vertices are kept: this Prepare's, the previous one's, and the last one not held.
 * The last feeds both the changed rectangle and the distance from the shown picture, so Hold has
 * to be called between one Prepare and the next.
 */
#include "engine/render/gl/ui_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "engine/assets/asset.h"
#include "engine/render/gl/shaders.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/font_atlas.h"

namespace engine::gl {

bool UiPass::Init() {
    if (!program_.Build("ui", shaders::kUiVertex, shaders::kUiFragment)) return false;
    program_.Use();
    // Set once, because a sampler uniform stays with its program; unit 0 matches the GL_TEXTURE0
    // that Draw activates.
    glUniform1i(program_.Uniform("uTexture"), 0);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    // Must be bound before the attribute pointers, which capture the current array buffer. The
    // vertex array does not store this binding itself, so Draw binds the buffer again before
    // uploading.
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
    // Zeroed so that a second Release deletes nothing and Init can start afresh.
    vbo_ = vao_ = 0;
}

namespace {

PixelRect ClipPixels(const UIRect& clip) {
    // Whole pixels that the clip rectangle touches.
    return PixelRect{static_cast<int>(std::floor(clip.x)), static_cast<int>(std::floor(clip.y)),
                     static_cast<int>(std::ceil(clip.x + clip.width)),
                     static_cast<int>(std::ceil(clip.y + clip.height))};
}

}  // namespace

void UiPass::Prepare(World& world, glm::ivec2 screen, GpuCache& cache) {
    // What was drawn last becomes what this frame is compared with; a Prepare that was held (not
    // drawn) leaves the picture shown as it was.
    if (!held_) {
        // Copied rather than swapped, since the same vertices are still needed as the previous
        // Prepare's just below.
        lastVertices_ = vertices_;
        lastRecords_ = records_;
    }
    held_ = false;
    // Swap before clearing: the last lists move to previous, and the older ones come back to be
    // emptied with their capacity intact.
    vertices_.swap(previousVertices_);
    records_.swap(previousRecords_);
    records_.clear();
    vertices_.clear();
    runs_.clear();
    // The canvas list and the draw items (with their vertex buffers) are kept from frame to frame, so a
    // frame that draws the same UI allocates nothing.
    Canvas::RootCanvases(world, canvases_);
    size_t itemCount = 0;
    for (Canvas* canvas : canvases_) itemCount = CollectDrawList(canvas, items_, itemCount);
    // Bounded by itemCount, not items_.size(), because the kept list may still hold items from a
    // longer frame.
    for (size_t i = 0; i < itemCount; ++i) {
        const UIDrawItem& item = items_[i];
        if (item.vertices.empty()) continue;
        Run run;
        // An atlas wins over a sprite. With neither, texture and mode stay 0, and Draw binds the
        // white texture instead.
        if (item.fontAtlas) {
            run.texture = cache.AtlasTexture(item.fontAtlas);
            run.mode = 2;
        } else if (item.sprite) {
            run.texture = cache.SpriteTexture(item.sprite);
            run.mode = 1;
        }
        run.clip = item.clip;
        // Only neighbours are merged, since joining items further apart would change what covers
        // what. Two matching items of 6 and 12 vertices become one run with first 0 and count 18.
        if (runs_.empty() || runs_.back().texture != run.texture || runs_.back().mode != run.mode ||
            runs_.back().clip != run.clip) {
            run.first = vertices_.size();
            runs_.push_back(run);
        }
        ItemRecord record;
        record.graphic = item.graphic;
        record.texture = run.texture;
        record.mode = run.mode;
        if (item.fontAtlas) {
            // GL may hand out a deleted texture's number again, so the number alone does not prove
            // that the texture is the same.
            record.textureShape = &item.fontAtlas->Face();
            record.textureSize = item.fontAtlas->PixelSize();
            record.textureHeight = item.fontAtlas->Height();
            record.texels = glm::vec2(FontAtlas::kWidth, item.fontAtlas->Height());
        } else {
            record.textureShape = item.sprite;
            if (item.sprite) record.texels = glm::vec2(item.sprite->Width(), item.sprite->Height());
        }
        record.clip = item.clip;
        record.color = item.color;
        record.first = vertices_.size();
        record.count = item.vertices.size();
        glm::vec2 lo(1e30f), hi(-1e30f);
        for (const UIVertex& v : item.vertices) {
            vertices_.push_back({v.position, v.uv, item.color});
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        // An item spanning x 10.2 to 20.5 gives 9 to 22, the end being exclusive.
        record.pixels =
            PixelRect{static_cast<int>(std::floor(lo.x)) - 1, static_cast<int>(std::floor(lo.y)) - 1,
                      static_cast<int>(std::ceil(hi.x)) + 1, static_cast<int>(std::ceil(hi.y)) + 1};
        if (item.clip) record.pixels = record.pixels.Intersect(ClipPixels(*item.clip));
        records_.push_back(record);
        runs_.back().count += item.vertices.size();
    }
    FindChanges(screen);
    fromShown_ = StepsFrom(lastRecords_, lastVertices_);
    fromLast_ = StepsFrom(previousRecords_, previousVertices_);
}

float UiPass::StepsFrom(const std::vector<ItemRecord>& records, const std::vector<Vertex>& vertices) const {
    constexpr float kApart = std::numeric_limits<float>::infinity();
    if (records.size() != records_.size()) return kApart;
    float steps = 0.0f;
    for (size_t i = 0; i < records_.size(); ++i) {
        const ItemRecord& a = records_[i];
        const ItemRecord& b = records[i];
        if (a.graphic != b.graphic || a.texture != b.texture || a.mode != b.mode ||
            a.textureShape != b.textureShape || a.textureSize != b.textureSize ||
            a.textureHeight != b.textureHeight || a.clip != b.clip || a.count != b.count)
            return kApart;
        const glm::vec4 colour = glm::abs(a.color - b.color) * 255.0f;
        steps = std::max({steps, colour.r, colour.g, colour.b, colour.a});
        for (size_t k = 0; k < a.count; ++k) {
            const Vertex& v = vertices_[a.first + k];
            const Vertex& w = vertices[b.first + k];
            const glm::vec2 moved = glm::abs(v.position - w.position);
            const glm::vec2 slid = glm::abs(v.uv - w.uv) * a.texels;
            steps = std::max({steps, moved.x, moved.y, slid.x, slid.y});
        }
    }
    return steps;
}

// The arguments are not interchangeable: a indexes vertices_ and b indexes lastVertices_. The
// first offsets are not compared, so an item that only shifted within the buffer still matches.
// Vertex colours need no check because each is a copy of the item's colour.
bool UiPass::SameItem(const ItemRecord& a, const ItemRecord& b) const {
    if (a.graphic != b.graphic || a.texture != b.texture || a.mode != b.mode ||
        a.textureShape != b.textureShape || a.textureSize != b.textureSize ||
        a.textureHeight != b.textureHeight || a.clip != b.clip || a.color != b.color || a.count != b.count)
        return false;
    for (size_t i = 0; i < a.count; ++i) {
        const Vertex& v = vertices_[a.first + i];
        const Vertex& w = lastVertices_[b.first + i];
        if (v.position != w.position || v.uv != w.uv) return false;
    }
    return true;
}

void UiPass::FindChanges(glm::ivec2 screen) {
    changed_ = PixelRect{};
    // lastScreen_ starts at -1, so the first Prepare with a real screen size marks all of it
    // changed.
    if (screen != lastScreen_) {
        changed_ = PixelRect{0, 0, screen.x, screen.y};
        lastScreen_ = screen;
        return;
    }
    // Graphics draw in order, so what lies outside the changed ones is covered by the same graphics in
    // the same order as before: the same first ones and the same last ones, whatever changed between.
    const size_t n = records_.size(), m = lastRecords_.size();
    size_t head = 0;
    while (head < n && head < m && SameItem(records_[head], lastRecords_[head])) ++head;
    size_t tail = 0;
    // Stopping at n - head and m - head keeps an item from being matched from both ends. Going
    // from A B C to A X B C gives head 1 and tail 2, leaving only X.
    while (tail < n - head && tail < m - head && SameItem(records_[n - 1 - tail], lastRecords_[m - 1 - tail]))
        ++tail;
    for (size_t i = head; i < n - tail; ++i) changed_.Add(records_[i].pixels);
    // The old places count too, so that what a moved or vanished graphic covered is painted over.
    for (size_t i = head; i < m - tail; ++i) changed_.Add(lastRecords_[i].pixels);
    changed_ = changed_.Intersect(PixelRect{0, 0, screen.x, screen.y});
}

void UiPass::Draw(glm::ivec2 screen, GpuCache& cache, RenderStats& stats, const PixelRect* limit) {
    if (runs_.empty()) return;

    // Order alone decides what covers what, so depth is neither tested nor written. These settings
    // and the blending stay in force after Draw returns.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own source factor of one: half-transparent over opaque gives 0.5 + 1 * 0.5 =
    // 1, where the colour factors would give 0.75 and leave the target partly transparent.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.Use();
    glUniform2f(program_.Uniform("uScreenSize"), static_cast<float>(screen.x), static_cast<float>(screen.y));
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // All vertices are uploaded even with a limit, because the runs' offsets count from the start
    // of the whole list.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    GLint mode = program_.Uniform("uMode");
    for (const Run& run : runs_) {
        if (run.clip || limit) {
            PixelRect r = run.clip ? ClipPixels(*run.clip) : *limit;
            if (run.clip && limit) r = r.Intersect(*limit);
            // A run masked entirely outside the limit costs no draw call and is not counted in the
            // stats.
            if (r.Empty()) continue;
            glEnable(GL_SCISSOR_TEST);
            glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        } else {
            // An earlier run may have left the scissor on.
            glDisable(GL_SCISSOR_TEST);
        }
        glUniform1i(mode, run.mode);
        glBindTexture(GL_TEXTURE_2D, run.texture ? run.texture : cache.White());
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
        ++stats.drawCalls;
        ++stats.uiDrawCalls;
    }
    // Left on, the scissor would also cut later draws and clears.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

}  // namespace engine::gl
