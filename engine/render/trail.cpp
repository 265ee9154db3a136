/*
 * Records where a node has been and turns those points into a camera-facing ribbon. Each update
 * expires old points, adds a new one when the node has moved far enough, and keeps the world
 * drawing while there is something to show. BuildGeometry only reads the points and the time of
 * the last Advance, so Advance has to run first for the ages to be current, and building for
 * several views changes nothing.
 */
#include "engine/render/trail.h"

#include <algorithm>
#include <vector>

#include "engine/core/json_fields.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {

void TrailRenderer::Advance(double now) {
    // Points are appended in time order, so expiry looks only at the front: with a time of 0.5 and
    // now at 10, a point from 9.4 goes and one from 9.6 stays. It runs before the emitting test so
    // a stopped trail still shrinks away.
    now_ = now;
    while (!points_.empty() && now - points_.front().time > static_cast<double>(time)) points_.pop_front();
    if (!emitting || !GetNode()) return;
    glm::vec3 here = GetNode()->Position();
    if (points_.empty() || glm::distance(points_.back().position, here) >= minVertexDistance)
        points_.push_back({here, now});
}

void TrailRenderer::Update() {
    Advance(GetWorld().GetClock().GameTime());
    // A ribbon on show fades and expires with time even when its node stands still; a lone point at
    // the node draws nothing.
    const bool showing =
        points_.size() >= 2 || (points_.size() == 1 && emitting && GetNode() &&
                                glm::distance(points_.back().position, GetNode()->Position()) > 1e-5f);
    if (showing) {
        GetWorld().KeepRunning();
        GetWorld().RequestRedraw();
    }
}

void TrailRenderer::BuildGeometry(const EffectView& view, EffectGeometry& out) const {
    // Oldest first; the node itself is the head while emitting.
    std::vector<Point> path(points_.begin(), points_.end());
    if (emitting && GetNode()) {
        glm::vec3 here = GetNode()->Position();
        if (path.empty() || glm::distance(path.back().position, here) > 1e-5f) path.push_back({here, now_});
    }
    if (path.size() < 2) return;

    // Keeps the age division below finite when the trail's time is 0.
    const float life = std::max(time, 1e-4f);
    // The output may already hold other geometry, so the indices must start from its current
    // vertex count.
    auto base = static_cast<uint32_t>(out.vertices.size());
    for (size_t i = 0; i < path.size(); ++i) {
        const glm::vec3& p = path[i].position;
        // The last point has no successor and reuses the segment before it; the size check above
        // guarantees there is one.
        glm::vec3 along = i + 1 < path.size() ? path[i + 1].position - p : p - path[i - 1].position;
        glm::vec3 toCamera = view.position - p;
        glm::vec3 side = glm::cross(along, toCamera);
        float len = glm::length(side);
        // The cross product vanishes when the segment points straight at the camera, and
        // normalizing it would give NaN.
        side = len > 1e-6f ? side / len : view.right;
        // 0 at the head, 1 for a point as old as the trail's time.
        float age = std::clamp(static_cast<float>(now_ - path[i].time) / life, 0.0f, 1.0f);
        float half = glm::mix(startWidth, endWidth, age) * 0.5f;
        glm::vec4 c = glm::mix(startColor, endColor, age);
        float v = static_cast<float>(i) / static_cast<float>(path.size() - 1);
        out.vertices.push_back({p - side * half, {0.0f, v}, c});
        out.vertices.push_back({p + side * half, {1.0f, v}, c});
    }
    // Two vertices per point make one quad per segment: with base 10 the first is 10, 11, 13 and
    // 10, 13, 12.
    for (uint32_t i = 0; i + 1 < path.size(); ++i) {
        uint32_t a = base + 2 * i, b = a + 1, c = a + 2, d = a + 3;
        out.indices.insert(out.indices.end(), {a, b, d, a, d, c});
    }
}

void TrailRenderer::ReadFields(const nlohmann::json& fields, TemplateBinder& /*binder*/) {
    using namespace json_fields;
    // An absent field keeps its present value; negative times, widths and distances are raised to
    // 0.
    time = std::max(0.0f, FloatOr(fields, "time", time));
    startWidth = std::max(0.0f, FloatOr(fields, "startWidth", startWidth));
    endWidth = std::max(0.0f, FloatOr(fields, "endWidth", endWidth));
    startColor = ColorOr(fields, "startColor", startColor);
    endColor = ColorOr(fields, "endColor", endColor);
    minVertexDistance = std::max(0.0f, FloatOr(fields, "minVertexDistance", minVertexDistance));
    emitting = BoolOr(fields, "emitting", emitting);
    additive = BoolOr(fields, "additive", additive);
}

void TrailRenderer::WriteFields(nlohmann::json& fields) const {
    fields["time"] = time;
    fields["startWidth"] = startWidth;
    fields["endWidth"] = endWidth;
    fields["startColor"] = json_fields::Vec4(startColor);
    fields["endColor"] = json_fields::Vec4(endColor);
    fields["minVertexDistance"] = minVertexDistance;
    fields["emitting"] = emitting;
    fields["additive"] = additive;
}

}  // namespace engine
