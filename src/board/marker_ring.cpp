/*
 * Turns a stud's ring on or off by the contrast between the first shared materials of stud and
 * plate, showing it when either material is missing.
 */
#include "board/marker_ring.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/asset.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"

namespace cubefill {

namespace {

constexpr float kNeeded = 3.0f;  // non-text contrast a marker must have against the floor

float Luminance(float r, float g, float b) {
    const auto lin = [](float v) {
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(r) + 0.7152f * lin(g) + 0.0722f * lin(b);
}

const engine::Material* MaterialOf(const engine::Node* node) {
    const auto* r = node ? node->GetComponent<engine::MeshRenderer>() : nullptr;
    return r ? r->GetSharedMaterial(0) : nullptr;
}

}  // namespace

float ColourContrast(float r1, float g1, float b1, float r2, float g2, float b2) {
    const float a = Luminance(r1, g1, b1), b = Luminance(r2, g2, b2);
    // Lighter over darker, so argument order doesn't matter and the result is at least 1; black
    // against white gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f);
}

void FrameMarker(engine::Node* stud, const engine::Node* plate) {
    engine::Node* ring = stud ? stud->Find("ring") : nullptr;
    if (!ring) return;
    const engine::Material* own = MaterialOf(stud);
    const engine::Material* floor = MaterialOf(plate);
    bool needed = true;  // unknown colours: framed
    if (own && floor) {
        const glm::vec4 a = own->Color(), b = floor->Color();
        // Alpha is ignored; equal colours give 1 and are framed, exactly 3 is not.
        needed = ColourContrast(a.r, a.g, a.b, b.r, b.g, b.b) < kNeeded;
    }
    ring->SetActive(needed);
}

}  // namespace cubefill
