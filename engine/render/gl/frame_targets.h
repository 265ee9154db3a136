#pragma once

// The framebuffers a kept frame lives in: the cameras' picture, the composed picture (UI over it) and the
// smaller picture drawn while the view moves.

#include <GLES3/gl3.h>

#include <glm/glm.hpp>

namespace engine::gl {

// A framebuffer with an RGBA8 colour renderbuffer and, when asked for, a 24-bit depth one.
class RenderTarget {
  public:
    // Makes the buffers (or remakes them at another size). False when the framebuffer is incomplete.
    bool Make(glm::ivec2 size, bool withDepth);
    void Release();
    GLuint Framebuffer() const { return fbo_; }

  private:
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
};

class FrameTargets {
  public:
    // composeInWindow: the window's own buffer keeps its pixels between frames and holds the composed
    // picture, so no buffer of a screen's size is made for it.
    void SetComposeInWindow(bool inWindow) { composeInWindow_ = inWindow; }
    bool ComposeInWindow() const { return composeInWindow_; }

    // The cameras' picture (and the composed one) at the screen's size; remade says they were made
    // (again) and hold nothing. False, with a warning once, when they cannot be made: every frame draws
    // the cameras again then.
    bool EnsureScene(glm::ivec2 size, bool& remade);
    // The smaller picture while the view moves; false (with a warning once) when it cannot be made:
    // moving frames are drawn at full resolution then.
    bool EnsureMotion(glm::ivec2 size);
    void Release();

    GLuint Scene() const { return scene_.Framebuffer(); }
    // Where the frame is composed: the window (0) or a buffer of its own.
    GLuint Composed() const { return composeInWindow_ ? 0 : composed_.Framebuffer(); }
    GLuint Motion() const { return motion_.Framebuffer(); }

  private:
    RenderTarget scene_, composed_, motion_;
    glm::ivec2 sceneSize_{0}, motionSize_{0};
    bool sceneFailed_ = false, motionFailed_ = false;
    bool composeInWindow_ = false;
};

}  // namespace engine::gl
