#include "engine/render/kept_frame.h"

#include <algorithm>
#include <cmath>

#include "engine/render/particles.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// Changed pixels over this share of the screen (in tenths) are drawn whole: it costs about the same.
constexpr long kMostOfTheScreenTenths = 7;

bool MostOf(const PixelRect& region, glm::ivec2 size) {
    return region.Area() * 10 > static_cast<long>(size.x) * size.y * kMostOfTheScreenTenths;
}

}  // namespace

void OrderOf(const std::vector<Batch>& batches, std::vector<BatchOrder>& order) {
    order.clear();
    for (const Batch& b : batches)
        order.push_back({b.mesh.get(), b.submesh, b.shader, b.texture, b.receiveShadows});
}

UiHold DecideUiHold(float stepsFromShown, float stepsFromLast, float visibleStep, double delta,
                    bool mayHold) {
    UiHold decision;
    decision.hold = mayHold && stepsFromShown < visibleStep;
    // When the next visible step is due at the pace of the last frame (none when the UI stood).
    const double left = visibleStep - (decision.hold ? stepsFromShown : 0.0f);
    if (stepsFromLast == 0.0f)
        decision.nextVisibleChange = kNoVisibleChange;
    else if (std::isfinite(stepsFromLast) && delta > 0.0)
        decision.nextVisibleChange = left * delta / stepsFromLast;
    return decision;
}

void KeptFrame::Gather(World& world, bool keep) {
    particlesNow_.clear();
    drawnNow_.clear();
    if (!keep) return;
    for (const ParticleSystem* ps : world.Registry().List<ParticleSystem>()) {
        Bounds b;
        if (ps->IsActiveAndEnabled() && ps->WorldBox(b.min, b.max)) {
            b.empty = false;
            particlesNow_.push_back(b);
        }
    }
    CollectDrawnStates(world, drawnNow_);
}

SceneComparison KeptFrame::Compare(bool keep, uint64_t signature, bool mayReuse) {
    SceneComparison c;
    // The same cameras, light and settings as the kept picture: the mesh renderers tell what changed.
    c.sameView = mayReuse && keep && sceneValid_ && signature != 0 && signature == signature_;
    if (c.sameView) {
        DiffDrawnStates(drawn_, drawnNow_, changes_);
        changes_.changed.insert(changes_.changed.end(), particles_.begin(), particles_.end());
        changes_.changed.insert(changes_.changed.end(), particlesNow_.begin(), particlesNow_.end());
    }
    particles_.swap(particlesNow_);
    c.reuse = c.sameView && !changes_.Any();
    return c;
}

bool KeptFrame::Moving(bool keep, uint64_t signature) {
    // In a motion, the first frame in the same view as the last is drawn in full at full resolution,
    // and the kept picture serves again from then on.
    const bool viewMoved = keep && (signature == 0 || signature != signature_);
    const bool moving = viewMoved && viewMovedBefore_;
    viewMovedBefore_ = viewMoved;
    return moving;
}

std::optional<PixelRect> KeptFrame::CameraRegion(const RenderQueue& queue, const ShadowProjection& sp,
                                                 const glm::vec3& lightDirection, float shadowSoftness,
                                                 const glm::mat4& viewProjection, glm::ivec2 screen,
                                                 const SceneChanges* changes) {
    const float floorY = queue.receiverBounds.empty ? 0.0f : queue.receiverBounds.min.y;
    // Only the changed pixels are drawn when everything else on screen comes out as in the kept
    // picture: the same light projection (else every shadow edge shifts) and the same batch order.
    std::optional<PixelRect> region;
    if (changes) {
        bool same = sp.valid == shadow_.valid && (!sp.valid || sp.viewProjection == shadow_.viewProjection);
        OrderOf(queue.opaque, orderScratch_);
        same = same && orderScratch_ == opaqueOrder_;
        OrderOf(queue.transparent, orderScratch_);
        same = same && orderScratch_ == transparentOrder_;
        if (same) {
            ShadowReach reach;
            reach.direction = lightDirection;
            reach.floorY = std::min(floorY, floorY_);
            reach.margin = (std::max(shadowSoftness, 0.0f) + 3.0f) * sp.texelWorldSize;
            region = ChangedPixels(*changes, viewProjection, screen, sp.valid ? &reach : nullptr);
            if (region && MostOf(*region, screen)) region.reset();
        }
    }
    shadow_ = sp;
    floorY_ = floorY;
    OrderOf(queue.opaque, opaqueOrder_);
    OrderOf(queue.transparent, transparentOrder_);
    return region;
}

void KeptFrame::SceneDrawn(uint64_t signature, bool valid) {
    signature_ = signature;
    sceneValid_ = valid;
}

PixelRect KeptFrame::Recompose(const PixelRect& whole, const PixelRect& sceneChanged,
                               const PixelRect& uiChanged, bool partialRedraw) const {
    if (!composedValid_ || !sceneValid_ || !partialRedraw) return whole;
    PixelRect recompose = sceneChanged;
    recompose.Add(uiChanged);
    return recompose;
}

}  // namespace engine
