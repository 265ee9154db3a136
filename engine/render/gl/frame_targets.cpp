/*
 * Keeps offscreen framebuffers made of renderbuffers and allocates their storage again only when
 * the requested size changes. EnsureScene and EnsureMotion return whether their target is usable;
 * each remembers a failure and then refuses at once, so its warning is not repeated every frame.
 * Release frees the GL objects but leaves those failure flags set.
 */
#include "engine/render/gl/frame_targets.h"

#include "engine/core/log.h"

namespace engine::gl {

// Names are generated once and later calls only respecify the storage, so withDepth counts just on
// the first call after construction or Release. Leaves framebuffer 0 bound.
bool RenderTarget::Make(glm::ivec2 size, bool withDepth) {
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &color_);
        if (withDepth) glGenRenderbuffers(1, &depth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    if (depth_) {
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    if (depth_) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

void RenderTarget::Release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    // Zero names make the next Make generate new ones and a second Release do nothing.
    fbo_ = color_ = depth_ = 0;
}

bool FrameTargets::EnsureScene(glm::ivec2 size, bool& remade) {
    remade = false;
    if (sceneFailed_) return false;
    if (scene_.Framebuffer() && size == sceneSize_) return true;
    bool complete = scene_.Make(size, true);
    // Make stands left of && so that composed_ gets its storage even when scene_ is incomplete.
    if (!composeInWindow_) complete = composed_.Make(size, false) && complete;
    sceneSize_ = size;
    // New storage has undefined contents, so pixels kept from an earlier frame are gone.
    remade = true;
    if (!complete) {
        Log::Warning("the scene framebuffer is incomplete; every frame draws the cameras again", "Renderer");
        sceneFailed_ = true;
    }
    return complete;
}

bool FrameTargets::EnsureMotion(glm::ivec2 size) {
    if (motionFailed_) return false;
    if (motion_.Framebuffer() && size == motionSize_) return true;
    const bool complete = motion_.Make(size, true);
    motionSize_ = size;
    if (!complete) {
        Log::Warning("the motion framebuffer is incomplete; moving frames are drawn at full resolution",
                     "Renderer");
        motionFailed_ = true;
    }
    return complete;
}

void FrameTargets::Release() {
    scene_.Release();
    composed_.Release();
    motion_.Release();
    sceneSize_ = motionSize_ = glm::ivec2(0);
}

}  // namespace engine::gl
