#include "engine/render/scene_changes.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/assets/asset.h"
#include "engine/render/mesh_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/scene/visual_hash.h"
#include "engine/scene/world.h"

namespace engine {

void CollectDrawnStates(World& world, std::vector<DrawnState>& states) {
    size_t count = 0;
    for (MeshRenderer* r : world.Registry().List<MeshRenderer>()) {
        if (!r->IsActiveAndEnabled()) continue;
        std::shared_ptr<const MeshData> mesh = MeshLibrary::Get(r->Mesh());
        if (!mesh || mesh->submeshes.empty()) continue;
        if (count == states.size()) states.emplace_back();
        DrawnState& s = states[count++];
        s.renderer = r;
        s.model = r->GetNode()->LocalToWorld();
        s.bounds = Bounds::Transformed(mesh->boundsMin, mesh->boundsMax, s.model);
        if (mesh->shadowProxy)
            s.bounds.Add(
                Bounds::Transformed(mesh->shadowProxy->boundsMin, mesh->shadowProxy->boundsMax, s.model));
        s.mesh = std::move(mesh);
        s.castShadows = r->castShadows;
        // The renderer's own hash covers which materials and their versions; what the queue reads from
        // them is added so a material changed without a new version still shows.
        VisualHasher h;
        h.Add(r->VisualHash()).Add(r->castShadows).Add(r->receiveShadows);
        for (size_t i = 0; i < r->MaterialCount(); ++i) {
            const Material* m = r->GetSharedMaterial(i);
            h.Add(m);
            if (!m) continue;
            h.Add(m->Color()).Add(m->MainTexture()).AddText(m->Shader());
        }
        s.look = h.Value();
    }
    states.resize(count);
}

void DiffDrawnStates(const std::vector<DrawnState>& before, const std::vector<DrawnState>& after,
                     SceneChanges& changes) {
    changes.Clear();
    auto changedOne = [&](const DrawnState& s) {
        changes.changed.push_back(s.bounds);
        if (s.castShadows) changes.changedCasters.push_back(s.bounds);
    };
    auto changedBoth = [&](const DrawnState& was, const DrawnState& is) {
        changedOne(was);
        changedOne(is);
    };
    size_t i = 0;
    const size_t common = std::min(before.size(), after.size());
    for (; i < common && before[i].renderer == after[i].renderer; ++i)
        if (!before[i].SameAs(after[i])) changedBoth(before[i], after[i]);
    if (i == before.size() && i == after.size()) return;
    // The lists part ways: match the rest by renderer.
    std::unordered_map<const MeshRenderer*, size_t> earlier;
    earlier.reserve(before.size() - i);
    for (size_t k = i; k < before.size(); ++k) earlier.emplace(before[k].renderer, k);
    for (size_t k = i; k < after.size(); ++k) {
        auto it = earlier.find(after[k].renderer);
        if (it == earlier.end()) {
            changedOne(after[k]);
            continue;
        }
        if (!before[it->second].SameAs(after[k])) changedBoth(before[it->second], after[k]);
        earlier.erase(it);
    }
    for (const auto& [renderer, k] : earlier) changedOne(before[k]);
}

namespace {

// Grows lo/hi by where a world point shows; false when it is at or behind the eye.
bool AddPoint(const glm::vec3& p, const glm::mat4& viewProjection, glm::vec2& lo, glm::vec2& hi) {
    const glm::vec4 clip = viewProjection * glm::vec4(p, 1.0f);
    if (!(clip.w > 1e-4f) || !std::isfinite(clip.x) || !std::isfinite(clip.y)) return false;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    lo = glm::min(lo, ndc);
    hi = glm::max(hi, ndc);
    return true;
}

std::optional<PixelRect> PixelsOf(const std::vector<Bounds>& boxes, const std::vector<Bounds>& casters,
                                  const glm::mat4& viewProjection, glm::ivec2 screen,
                                  const ShadowReach* shadow) {
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const Bounds& b : boxes) {
        if (b.empty) continue;
        for (const glm::vec3& c : b.Corners())
            if (!AddPoint(c, viewProjection, lo, hi)) return std::nullopt;
    }
    if (shadow && !casters.empty()) {
        const glm::vec3 dir = glm::normalize(shadow->direction);
        // A light from the side or below throws shadows without a floor to stop them.
        if (!(dir.y < -0.05f)) return std::nullopt;
        for (Bounds b : casters) {
            if (b.empty) continue;
            b.min -= glm::vec3(shadow->margin);
            b.max += glm::vec3(shadow->margin);
            for (const glm::vec3& c : b.Corners()) {
                // The shadow lies between the caster and where its light ray meets the lowest receiver.
                const float t = std::max((shadow->floorY - shadow->margin - c.y) / dir.y, 0.0f);
                if (!AddPoint(c, viewProjection, lo, hi) || !AddPoint(c + dir * t, viewProjection, lo, hi))
                    return std::nullopt;
            }
        }
    }
    PixelRect r;
    if (lo.x > hi.x) return r;  // nothing changed
    // Whole pixels, two more on every side: rasterising covers pixels whose centres fall inside, and
    // line-up of float to pixel must never cut a changed one off.
    const glm::vec2 size(screen);
    const glm::vec2 pl = (lo * 0.5f + 0.5f) * size, ph = (hi * 0.5f + 0.5f) * size;
    auto clampTo = [](float v, int limit) {
        return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(limit)));
    };
    r.x0 = clampTo(std::floor(pl.x) - 2.0f, screen.x);
    r.y0 = clampTo(std::floor(pl.y) - 2.0f, screen.y);
    r.x1 = clampTo(std::ceil(ph.x) + 2.0f, screen.x);
    r.y1 = clampTo(std::ceil(ph.y) + 2.0f, screen.y);
    if (r.Empty()) r = PixelRect{};
    return r;
}

}  // namespace

std::optional<PixelRect> ChangedPixels(const SceneChanges& changes, const glm::mat4& viewProjection,
                                       glm::ivec2 screen, const ShadowReach* shadow) {
    return PixelsOf(changes.changed, changes.changedCasters, viewProjection, screen, shadow);
}

std::optional<PixelRect> ChangedPixels(const std::vector<Bounds>& boxes, const glm::mat4& viewProjection,
                                       glm::ivec2 screen) {
    return PixelsOf(boxes, {}, viewProjection, screen, nullptr);
}

}  // namespace engine
