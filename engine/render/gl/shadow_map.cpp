/*
 * Keeps the directional light's depth map current with as little drawing as it can.
 * ShadowMapContents remembers the view, meshes and matrices last drawn and chooses between reuse,
 * a partial redraw and a full one; ShadowMap owns the texture and carries the choice out through
 * ScenePass. Ensure must come before Update. Next records the new casters before they are drawn,
 * so its result must be acted on.
 */
#include "engine/render/gl/shadow_map.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/gl/scene_pass.h"

namespace engine::gl {

ShadowMapContents::Update ShadowMapContents::Next(const ShadowProjection& sp,
                                                  const std::vector<ShadowBatch>& casters,
                                                  const SceneChanges* changes, int64_t frame, int mapSize) {
    // Read before frame_ is overwritten. The changes cover one frame's step, so after a gap a
    // partial redraw could miss some: with frame_ at 41, frame 42 qualifies and 43 does not.
    const bool lastFrames = valid_ && frame_ + 1 == frame;
    frame_ = frame;
    modelsNow_.clear();
    meshesNow_.clear();
    for (const ShadowBatch& b : casters) {
        modelsNow_.insert(modelsNow_.end(), b.models.begin(), b.models.end());
        meshesNow_.emplace_back(b.mesh, b.models.size());
    }
    Update update;
    if (valid_ && viewProjection_ == sp.viewProjection && meshes_ == meshesNow_ && models_ == modelsNow_) {
        update.reuse = true;  // a still scene: the map already holds this picture
        return update;
    }
    // Depth alone, the nearest surface winning whatever the draw order: drawing every caster again
    // inside the texels the changed ones covered before or cover now gives the map a full pass would.
    if (changes && lastFrames && viewProjection_ == sp.viewProjection) {
        update.region = ChangedPixels(changes->changedCasters, sp.viewProjection, glm::ivec2(mapSize));
        // A region above 70 percent of the map is dropped for a full redraw; at size 1000 that is
        // more than 700,000 texels.
        if (update.region && update.region->Area() * 10 > static_cast<long>(mapSize) * mapSize * 7)
            update.region.reset();
    }
    viewProjection_ = sp.viewProjection;
    // Swapping keeps both vectors' storage for the next frame's comparison.
    meshes_.swap(meshesNow_);
    models_.swap(modelsNow_);
    valid_ = true;
    return update;
}

bool ShadowMap::Ensure(int size) {
    size = std::clamp(size, 256, 8192);
    if (texture_ && size == size_) return true;
    if (!texture_) glGenTextures(1, &texture_);
    if (!fbo_) glGenFramebuffers(1, &fbo_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With the compare mode on, a lookup returns the result of a depth test, 1 where the reference
    // is not behind the stored depth. OpenGL ES needs this mode for linear filtering of a depth
    // texture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Leaves framebuffer 0 bound, so the caller has to bind its own target afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    contents_.Forget();
    size_ = size;
    return complete;
}

void ShadowMap::Release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (texture_) glDeleteTextures(1, &texture_);
    fbo_ = texture_ = 0;
    size_ = 0;
    contents_.Reset();
}

void ShadowMap::Update(const ShadowProjection& sp, const std::vector<ShadowBatch>& casters,
                       const SceneChanges* changes, int64_t frame, ScenePass& pass, GpuCache& cache,
                       RenderStats& stats, GLuint target) {
    const ShadowMapContents::Update update = contents_.Next(sp, casters, changes, frame, size_);
    if (update.reuse) {
        stats.shadowMapReused = true;
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, size_, size_);
    if (update.region) {
        const PixelRect& r = *update.region;
        stats.shadowMapTexels = static_cast<size_t>(r.Area());
        // The changed casters cover no texel of the map, so its pixels need no redraw.
        if (r.Empty()) {
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            return;
        }
        glEnable(GL_SCISSOR_TEST);
        glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    } else {
        stats.shadowMapTexels = static_cast<size_t>(size_) * static_cast<size_t>(size_);
        glDisable(GL_SCISSOR_TEST);
    }
    glDepthMask(GL_TRUE);
    // The scissor limits the clear and the casters alike, so texels outside the region survive.
    glClear(GL_DEPTH_BUFFER_BIT);
    if (!contents_.Models().empty())
        pass.DrawCasters(casters, contents_.Models(), sp.viewProjection, cache, stats);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
}

}  // namespace engine::gl
