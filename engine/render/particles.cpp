/*
 * Runs a particle system on the CPU, from emission to the quads handed to the renderer. Play only
 * sets flags; the first particles appear when Update next calls Simulate, which ages and moves the
 * live ones before calling Emit for bursts and the steady rate. Everything shares one unordered
 * vector of particles, held in world space or the node's local space depending on worldSpace.
 * WorldBox and BuildGeometry read that vector without changing it, and convert local positions to
 * world space as they go.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <limits>

#include "engine/core/json_fields.h"
#include "engine/core/random.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

constexpr float kGravity = 9.81f;

// Directions are spread evenly over the part of the unit sphere around +y. Equal steps in height
// cut bands of equal area from a sphere, so the cosine is drawn uniformly; drawing the angle
// instead would crowd particles near the axis. At 90 degrees cosMax is 0, giving the upper half;
// at 180 it is -1, giving the whole sphere.
glm::vec3 RandomInCone(float coneDegrees) {
    float cosMax = std::cos(glm::radians(std::clamp(coneDegrees, 0.0f, 180.0f)));
    float cosTheta = Random::Range(cosMax, 1.0f);
    // Rounding could push the difference just below zero, and the square root would then be NaN.
    float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    float phi = Random::Range(0.0f, glm::two_pi<float>());
    return {sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
}

glm::vec3 RandomInSphere(float radius) {
    if (radius <= 0.0f) return glm::vec3(0.0f);
    glm::vec3 d = RandomInCone(180.0f);
    // Volume grows with the cube of the radius, so the cube root keeps the density even: a draw of
    // 0.125 lands at half the radius, which encloses one eighth of the volume.
    return d * radius * std::cbrt(Random::Value());
}

// Accepts a single number as a fixed value or a pair in either order: 2 becomes {2, 2} and [3, 1]
// becomes {1, 3}. A missing or null field keeps the fallback.
FloatRange RangeOr(const nlohmann::json& fields, std::string_view key, FloatRange fallback) {
    const nlohmann::json* v = json_fields::Member(fields, key);
    if (!v || v->is_null()) return fallback;
    if (v->is_number()) {
        float f = json_fields::ToFloat(*v, key);
        return {f, f};
    }
    glm::vec2 r = json_fields::ToVec2(*v, key);
    return {std::min(r.x, r.y), std::max(r.x, r.y)};
}

}  // namespace

float FloatRange::Sample() const {
    return max > min ? Random::Range(min, max) : min;
}

template <typename F>
void ParticleSystem::ForEachSystem(bool withChildren, F&& fn) {
    if (!withChildren || !GetNode()) {
        fn(*this);
        return;
    }
    for (ParticleSystem* ps : GetNode()->GetComponentsInChildren<ParticleSystem>(true)) fn(*ps);
}

void ParticleSystem::Play(bool withChildren) {
    ForEachSystem(withChildren, [](ParticleSystem& ps) {
        // A system already playing keeps its cycle, so a repeated Play neither restarts the clock
        // nor queues another burst.
        if (ps.playing_) return;
        ps.playing_ = true;
        ps.time_ = 0.0f;
        ps.emitCarry_ = 0.0f;
        ps.burstPending_ = true;
    });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    ForEachSystem(withChildren, [clear](ParticleSystem& ps) {
        ps.playing_ = false;
        ps.burstPending_ = false;
        if (clear) ps.ClearParticles();
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEachSystem(withChildren, [](ParticleSystem& ps) { ps.ClearParticles(); });
}

void ParticleSystem::ClearParticles() {
    // The particles shown last frame must be drawn away.
    if (!particles_.empty() && GetNode()) GetWorld().RequestRedraw();
    // The redraw test has to come before this. Update compares the count around its own Simulate
    // call, so it would not notice particles removed here.
    particles_.clear();
}

void ParticleSystem::Emit(int count) {
    const Node* node = GetNode();
    glm::vec3 origin = node && worldSpace ? node->Position() : glm::vec3(0.0f);
    glm::quat rotation = node && worldSpace ? node->Rotation() : glm::quat(1, 0, 0, 0);
    // Room goes negative if maxParticles was lowered below the live count: with a limit of 100 and
    // 130 alive it is -30, the loop does not run, and the surplus dies off naturally.
    int room = std::max(0, maxParticles) - static_cast<int>(particles_.size());
    count = std::min(count, room);
    for (int i = 0; i < count; ++i) {
        Particle p;
        p.position = origin + rotation * RandomInSphere(shapeRadius);
        p.velocity = rotation * RandomInCone(coneAngle) * startSpeed.Sample();
        // The floor keeps the lifetime above zero, since ColorOf and SizeOf divide by it.
        p.lifetime = std::max(1e-3f, startLifetime.Sample());
        p.size = std::max(0.0f, startSize.Sample());
        p.color = startColor;
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    // Written as a negation so that a NaN step is rejected along with zero and negative ones.
    if (!(dt > 0.0f)) return;
    const glm::vec3 fall(0.0f, -kGravity * gravity, 0.0f);
    // Local-space particles feel gravity in the node's frame.
    glm::vec3 accel = fall;
    if (!worldSpace && GetNode()) accel = glm::inverse(GetNode()->Rotation()) * fall;
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap, which avoids shifting the rest but loses their
            // order. The index stays put because the particle moved in has not had its step yet.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity += accel * dt;
        p.position += p.velocity * dt;
        ++i;
    }

    if (!playing_) return;
    // The burst opens the cycle even when the cycle has no length (a one-shot burst).
    if (burstPending_) {
        burstPending_ = false;
        Emit(burstCount);
    }
    if (isEmitting()) {
        // The fraction carries over between steps: at 10 per second and steps of 0.025 s the carry
        // reaches 0.25, 0.5, 0.75, then 1, and one particle is emitted. Whole particles are
        // deducted before Emit, so those refused for lack of room are not owed later.
        emitCarry_ += std::max(0.0f, emissionRate) * dt;
        int n = static_cast<int>(emitCarry_);
        emitCarry_ -= static_cast<float>(n);
        Emit(n);
        time_ += dt;
        if (looping && duration > 0.0f && time_ >= duration) {
            // Keeps the overshoot so cycles do not drift: 1.02 s into a 1 s cycle becomes 0.02. A
            // step spanning several cycles still queues a single burst, emitted by the next
            // Simulate.
            time_ = std::fmod(time_, duration);
            burstPending_ = true;
        }
    } else if (particles_.empty()) {
        playing_ = false;
    }
}

glm::vec4 ParticleSystem::ColorOf(const Particle& p) const {
    float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return p.color * glm::mix(colorOverLifeStart, colorOverLifeEnd, t);
}

float ParticleSystem::SizeOf(const Particle& p) const {
    float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    // For example, a size of 0.2 with an end multiplier of 0.5 is 0.15 at half life.
    return p.size * glm::mix(1.0f, sizeOverLifeEnd, t);
}

bool ParticleSystem::WorldBox(glm::vec3& lo, glm::vec3& hi) const {
    if (particles_.empty()) return false;
    const glm::mat4 toWorld = (!worldSpace && GetNode()) ? GetNode()->LocalToWorld() : glm::mat4(1.0f);
    lo = glm::vec3(std::numeric_limits<float>::max());
    // Starting from an inverted box lets the first particle set both corners.
    hi = -lo;
    for (const Particle& p : particles_) {
        const glm::vec3 centre = worldSpace ? p.position : glm::vec3(toWorld * glm::vec4(p.position, 1.0f));
        // A camera-facing square of side s reaches s / sqrt(2) from its centre in any direction.
        const float reach = SizeOf(p) * 0.7072f;
        lo = glm::min(lo, centre - reach);
        hi = glm::max(hi, centre + reach);
    }
    return true;
}

void ParticleSystem::BuildGeometry(const EffectView& view, EffectGeometry& out) const {
    const glm::mat4 toWorld = (!worldSpace && GetNode()) ? GetNode()->LocalToWorld() : glm::mat4(1.0f);
    for (const Particle& p : particles_) {
        // Only the centre goes through the node's transform, so its scale spreads particles apart
        // without enlarging their quads. WorldBox does the same and must stay in step.
        glm::vec3 centre = worldSpace ? p.position : glm::vec3(toWorld * glm::vec4(p.position, 1.0f));
        float half = SizeOf(p) * 0.5f;
        glm::vec3 r = view.right * half, u = view.up * half;
        glm::vec4 c = ColorOf(p);
        // Indices count from what the buffer already holds: after 8 vertices, this quad uses 8, 9,
        // 10 and 8, 10, 11.
        auto base = static_cast<uint32_t>(out.vertices.size());
        out.vertices.push_back({centre - r - u, {0, 0}, c});
        out.vertices.push_back({centre + r - u, {1, 0}, c});
        out.vertices.push_back({centre + r + u, {1, 1}, c});
        out.vertices.push_back({centre - r + u, {0, 1}, c});
        out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

void ParticleSystem::Awake() {
    // Children are left out so that each one's own playOnAwake decides.
    if (playOnAwake) Play(false);
}

void ParticleSystem::Update() {
    const bool shown = !particles_.empty();
    Simulate(GetWorld().GetClock().DeltaTime());
    // Live particles move every frame, and a playing system emits more; the frame after the last one
    // died is drawn once more without it.
    if (shown && particles_.empty()) GetWorld().RequestRedraw();
    if (playing_ || !particles_.empty()) {
        GetWorld().KeepRunning();
        GetWorld().RequestRedraw();
    }
}

void ParticleSystem::ReadFields(const nlohmann::json& fields, TemplateBinder& binder) {
    using namespace json_fields;
    // Current values serve as the fallbacks, so a template changes only the fields it names.
    playOnAwake = BoolOr(fields, "playOnAwake", playOnAwake);
    looping = BoolOr(fields, "looping", looping);
    duration = std::max(0.0f, FloatOr(fields, "duration", duration));
    emissionRate = std::max(0.0f, FloatOr(fields, "emissionRate", emissionRate));
    burstCount = std::max(0, IntOr(fields, "burstCount", burstCount));
    maxParticles = std::max(0, IntOr(fields, "maxParticles", maxParticles));
    startLifetime = RangeOr(fields, "startLifetime", startLifetime);
    startSpeed = RangeOr(fields, "startSpeed", startSpeed);
    startSize = RangeOr(fields, "startSize", startSize);
    startColor = ColorOr(fields, "startColor", startColor);
    colorOverLifeStart = ColorOr(fields, "colorOverLifeStart", colorOverLifeStart);
    colorOverLifeEnd = ColorOr(fields, "colorOverLifeEnd", colorOverLifeEnd);
    sizeOverLifeEnd = FloatOr(fields, "sizeOverLifeEnd", sizeOverLifeEnd);
    gravity = FloatOr(fields, "gravity", gravity);
    coneAngle = FloatOr(fields, "coneAngle", coneAngle);
    shapeRadius = std::max(0.0f, FloatOr(fields, "shapeRadius", shapeRadius));
    worldSpace = BoolOr(fields, "worldSpace", worldSpace);
    additive = BoolOr(fields, "additive", additive);
    if (Sprite* sprite = binder.AssetField<Sprite>(fields, "texture")) texture = sprite;
}

void ParticleSystem::WriteFields(nlohmann::json& fields) const {
    using namespace json_fields;
    auto range = [](const FloatRange& r) { return nlohmann::json::array({r.min, r.max}); };
    fields["playOnAwake"] = playOnAwake;
    fields["looping"] = looping;
    fields["duration"] = duration;
    fields["emissionRate"] = emissionRate;
    fields["burstCount"] = burstCount;
    fields["maxParticles"] = maxParticles;
    fields["startLifetime"] = range(startLifetime);
    fields["startSpeed"] = range(startSpeed);
    fields["startSize"] = range(startSize);
    fields["startColor"] = Vec4(startColor);
    fields["colorOverLifeStart"] = Vec4(colorOverLifeStart);
    fields["colorOverLifeEnd"] = Vec4(colorOverLifeEnd);
    fields["sizeOverLifeEnd"] = sizeOverLifeEnd;
    fields["gravity"] = gravity;
    fields["coneAngle"] = coneAngle;
    fields["shapeRadius"] = shapeRadius;
    fields["worldSpace"] = worldSpace;
    fields["additive"] = additive;
    fields["texture"] = AssetRef(texture.Get());
}

}  // namespace engine
