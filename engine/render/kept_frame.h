#pragma once

// The picture kept between frames and what it was drawn from, and the questions a new frame asks of it
// before anything is drawn: does the cameras' picture stand, which of its pixels must they draw again,
// does the view move (so it may be drawn smaller), may a UI change be held back, where must the frame
// be composed again. No GL here: the renderer asks, then issues the draws.

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/render/pixel_rect.h"
#include "engine/render/render_queue.h"
#include "engine/render/scene_changes.h"
#include "engine/render/shadow_fit.h"

namespace engine {

class World;

// The order batches draw in: where two parts meet at the same depth the later one shows, so a frame
// drawn only in part must keep the order of the frame it builds on.
struct BatchOrder {
    const MeshData* mesh = nullptr;
    uint32_t submesh = 0;
    ShaderKind shader = ShaderKind::Standard;
    const Sprite* texture = nullptr;
    bool receiveShadows = false;
    bool operator==(const BatchOrder&) const = default;
};

void OrderOf(const std::vector<Batch>& batches, std::vector<BatchOrder>& order);

// How this frame's cameras stand to the kept picture.
struct SceneComparison {
    bool sameView = false;  // the cameras, light, screen and settings the kept picture was drawn with
    bool reuse = false;     // and nothing they see changed: the kept picture stands for their passes
};

// Whether a frame that changed only the UI is left undrawn, and when the loop should come back.
struct UiHold {
    bool hold = false;
    // Seconds until the next visible step is due at the last frame's pace; none when it cannot be told.
    std::optional<double> nextVisibleChange;
};

// Said when nothing on screen moves: the loop's longest sleep bounds it.
constexpr double kNoVisibleChange = 3600.0;

// stepsFromShown / stepsFromLast: how far the UI is from the picture shown and from the last frame,
// in visible steps (gl::UiPass); delta: the last frame's length; mayHold: the frame may be left undrawn.
UiHold DecideUiHold(float stepsFromShown, float stepsFromLast, float visibleStep, double delta, bool mayHold);

class KeptFrame {
  public:
    // This frame's drawable mesh renderers and the boxes of its live particles, to compare with the
    // kept picture's; nothing is gathered when no picture is kept.
    void Gather(World& world, bool keep);
    // Live particles' boxes gathered this frame.
    const std::vector<Bounds>& ParticleBoxes() const { return particlesNow_; }

    // keep: a picture is kept; signature: a hash of what the camera passes draw from but the mesh
    // renderers (0 when it cannot be known, which never matches); mayReuse: the kept picture may stand
    // in for the passes. What changed since the kept picture is then in Changes().
    SceneComparison Compare(bool keep, uint64_t signature, bool mayReuse);
    const SceneChanges& Changes() const { return changes_; }

    // Whether the view moves: it moved since the last frame drawn (or cannot be known to have stood) and
    // it moved in the frame before too. A view that changes once is not a motion.
    bool Moving(bool keep, uint64_t signature);
    // A frame left alone ends a motion.
    void Stood() { viewMovedBefore_ = false; }

    // For one camera pass (the light's projection sp, fitted steadily from KeptShadow()): the pixels it
    // must draw when only those can differ from the kept picture (the same light projection, the same
    // batch order, and not most of the screen); none to draw it all, always none without changes. Keeps
    // what the pass draws with for the next frame.
    std::optional<PixelRect> CameraRegion(const RenderQueue& queue, const ShadowProjection& sp,
                                          const glm::vec3& lightDirection, float shadowSoftness,
                                          const glm::mat4& viewProjection, glm::ivec2 screen,
                                          const SceneChanges* changes);
    const ShadowProjection& KeptShadow() const { return shadow_; }

    // The cameras drew this frame (not called when the kept picture stood): valid says the picture
    // may stand in for a later frame, scaled that it was drawn smaller and scaled up.
    void SceneDrawn(uint64_t signature, bool valid);
    void SetScaled(bool scaled) { scaled_ = scaled; }
    // The mesh renderers gathered this frame become those of the kept picture.
    void Advance() { drawn_.swap(drawnNow_); }

    // Where the frame is composed again (kept scene copied in, the UI drawn over): where the scene or
    // the UI changed, while a composed picture and a valid scene are kept; else all of it.
    PixelRect Recompose(const PixelRect& whole, const PixelRect& sceneChanged, const PixelRect& uiChanged,
                        bool partialRedraw) const;
    void Composed() { composedValid_ = true; }

    // The kept buffers were made again: they hold nothing.
    void Forget() {
        sceneValid_ = false;
        composedValid_ = false;
    }
    // The renderer's GL objects went: nothing is kept, no motion is under way.
    void Reset() {
        Forget();
        scaled_ = false;
        viewMovedBefore_ = false;
    }

    bool Scaled() const { return scaled_; }
    bool ComposedValid() const { return composedValid_; }
    bool SceneValid() const { return sceneValid_; }
    bool UiHeld() const { return uiHeld_; }
    void SetUiHeld(bool held) { uiHeld_ = held; }

  private:
    // What the kept picture was drawn from: the mesh renderers as drawn (and this frame's, swapped in
    // after), live particles' boxes (they change as mesh renderers do, no shadows, so a few sparks
    // redraw only their own corner of the screen), the light's projection, the batch order, the lowest
    // receiver.
    std::vector<DrawnState> drawn_, drawnNow_;
    SceneChanges changes_;
    std::vector<Bounds> particles_, particlesNow_;
    ShadowProjection shadow_;
    std::vector<BatchOrder> opaqueOrder_, transparentOrder_, orderScratch_;
    float floorY_ = 0.0f;
    uint64_t signature_ = 0;
    bool sceneValid_ = false;
    // The whole last picture, UI included, is kept.
    bool composedValid_ = false;
    // The kept picture was drawn smaller and scaled up: it stands in for no later frame, and the next
    // frame is drawn whether or not anything asks for it (at full resolution once nothing moves).
    bool scaled_ = false;
    bool viewMovedBefore_ = false;  // the last frame drawn was in another view than the one before it
    // The last frame's UI was held back (less than a visible step from the picture shown): a frame in
    // which nothing changes any more draws it exactly.
    bool uiHeld_ = false;
};

}  // namespace engine
