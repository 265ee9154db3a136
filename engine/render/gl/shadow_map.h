#pragma once

// The directional light's depth map: what it holds, whether a frame must draw it again and where, and
// the GL texture it lives in.

#include <GLES3/gl3.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/render/pixel_rect.h"
#include "engine/render/render_queue.h"
#include "engine/render/render_stats.h"
#include "engine/render/scene_changes.h"
#include "engine/render/shadow_fit.h"

namespace engine::gl {

class GpuCache;
class ScenePass;

// What a shadow map holds: the light's view and every caster as drawn. No GL: it only tells a frame
// what to draw.
class ShadowMapContents {
  public:
    // What a frame must do to the map.
    struct Update {
        bool reuse = false;               // nothing: it holds this frame's casters from this view
        std::optional<PixelRect> region;  // draw it again only in these texels (else all of it)
    };

    // The update a frame needs for the light's view sp and these casters, and from then on the map holds
    // them. changes: what changed since the last frame; the map is drawn again only where changed
    // casters fall (before or now) when it holds the last frame's casters from the same view, and the
    // region is not most of the map. frame: the renderer's frame count.
    Update Next(const ShadowProjection& sp, const std::vector<ShadowBatch>& casters,
                const SceneChanges* changes, int64_t frame, int mapSize);
    // A frame that drew nothing of the scene: the map still holds the last frame's casters.
    void Stood(int64_t frame) {
        if (frame_ + 1 == frame) frame_ = frame;
    }
    // The map's pixels were lost (made again): it holds nothing.
    void Forget() { valid_ = false; }
    void Reset() { *this = ShadowMapContents{}; }
    // The casters' model matrices, in the order of the casters' batches.
    const std::vector<glm::mat4>& Models() const { return models_; }

  private:
    glm::mat4 viewProjection_{0.0f};
    // Held, not just compared: a mesh freed and another made at its address must not match.
    std::vector<std::pair<std::shared_ptr<const MeshData>, size_t>> meshes_, meshesNow_;
    std::vector<glm::mat4> models_, modelsNow_;
    bool valid_ = false;
    int64_t frame_ = -1;  // the frame that drew or reused it
};

// The depth texture and its framebuffer.
class ShadowMap {
  public:
    // Makes the map size x size (clamped to 256..8192), or keeps it at that size. False when its
    // framebuffer is incomplete (shadows cannot be drawn).
    bool Ensure(int size);
    void Release();
    int Size() const { return size_; }
    GLuint Texture() const { return texture_; }
    ShadowMapContents& Contents() { return contents_; }

    // Brings the map up to date for this frame's casters (see ShadowMapContents::Next), drawing them
    // through the scene pass, and binds `target` again after.
    void Update(const ShadowProjection& sp, const std::vector<ShadowBatch>& casters,
                const SceneChanges* changes, int64_t frame, ScenePass& pass, GpuCache& cache,
                RenderStats& stats, GLuint target);

  private:
    GLuint fbo_ = 0, texture_ = 0;
    int size_ = 0;
    ShadowMapContents contents_;
};

}  // namespace engine::gl
