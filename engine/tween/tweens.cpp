/*
 * Turns each creating call into a filled record in the tween manager of the right world. A call
 * checks its target or accessors, picks the manager of the node's world, of a given world or of
 * the current one, lets it create the record, and then writes the target and end value into that
 * record. Start values are not read here, because the tween phase captures them later. A failed
 * check gives back a default handle and creates nothing. Creating and reserving make the manager
 * if needed, while killing and counting only look for an existing one.
 */
#include "engine/tween/tweens.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/euler.h"
#include "engine/scene/world.h"
#include "engine/tween/tween_manager.h"

namespace engine {

using tween_detail::TweenKind;
using tween_detail::TweenSlot;

namespace {

// The result may be null, and each caller has to handle that. With a world present, this creates
// its manager if there is none yet.
TweenManager* CurrentManager(const char* what) {
    World* world = World::Current();
    if (!world) {
        Log::Error(std::string(what) + ": there is no world to run tweens in", "tweens");
        return nullptr;
    }
    return &TweenManager::Of(*world);
}

template <typename Fill>
TweenHandle NodeTween(Node* target, TweenKind kind, float duration, const char* what, Fill&& fill) {
    // A pointer that is not null may still lead to a node already marked destroyed, so both are
    // tested before the node is asked for its world.
    if (!target || target->IsDestroyed()) {
        Log::Warning(std::string(what) + ": the target node is missing", "tweens");
        return {};
    }
    TweenSlot* t = nullptr;
    // CreateTween points t at the new record, which is filled before the handle goes out. The
    // pointer is not kept after that: records are recycled, and the generation in a handle is what
    // tells an old use from a new one.
    TweenHandle h = TweenManager::Of(target->GetWorld()).CreateTween(kind, duration, t);
    t->target = target;
    fill(*t);
    return h;
}

TweenHandle AxisTween(Node* target, TweenKind kind, uint8_t axis, float end, float duration,
                      const char* what) {
    return NodeTween(target, kind, duration, what, [&](TweenSlot& t) {
        // The axis is an index into a glm vector (0 is x, 1 is y, 2 is z). The end goes into end.x
        // whichever axis it is, because CaptureStart and ApplyAt keep scalars there.
        t.axis = axis;
        t.end.x = end;
    });
}

template <typename Fill>
TweenHandle FreeTween(TweenManager* m, TweenKind kind, float duration, Fill&& fill) {
    // A null manager comes from CurrentManager, which has already logged the reason, so nothing
    // more is reported.
    if (!m) return {};
    TweenSlot* t = nullptr;
    TweenHandle h = m->CreateTween(kind, duration, t);
    fill(*t);
    return h;
}

bool HasAccessors(bool ok) {
    // Both are needed: the start value is read through the getter and every step is written
    // through the setter. An empty std::function would throw when called in the tween phase, far
    // from the call that caused it.
    if (!ok) Log::Warning("To: a getter and a setter are needed", "tweens");
    return ok;
}

// The accessors come in by reference so that they are moved just once, straight into the record.
// After a successful call the caller's own get and set must not be used again.
TweenHandle FloatTween(TweenManager* m, std::function<float()>& get, std::function<void(float)>& set,
                       float end, float duration) {
    return FreeTween(m, TweenKind::Float, duration, [&](TweenSlot& t) {
        t.getFloat = std::move(get);
        t.setFloat = std::move(set);
        t.end.x = end;
    });
}

TweenHandle Vec3Tween(TweenManager* m, std::function<glm::vec3()>& get,
                      std::function<void(const glm::vec3&)>& set, const glm::vec3& end, float duration) {
    return FreeTween(m, TweenKind::Vec3, duration, [&](TweenSlot& t) {
        t.getVec3 = std::move(get);
        t.setVec3 = std::move(set);
        // The unused w is 0 here and in the captured start, so it stays 0 at every step and the
        // setter gets the first three components.
        t.end = glm::vec4(end, 0);
    });
}

TweenHandle Vec4Tween(TweenManager* m, std::function<glm::vec4()>& get,
                      std::function<void(const glm::vec4&)>& set, const glm::vec4& end, float duration) {
    return FreeTween(m, TweenKind::Vec4, duration, [&](TweenSlot& t) {
        t.getVec4 = std::move(get);
        t.setVec4 = std::move(set);
        t.end = end;
    });
}

}  // namespace

TweenHandle Tweens::Move(Node* target, const glm::vec3& end, float duration) {
    return NodeTween(target, TweenKind::Move, duration, "Move",
                     [&](TweenSlot& t) { t.end = glm::vec4(end, 0); });
}

TweenHandle Tweens::LocalMove(Node* target, const glm::vec3& end, float duration) {
    return NodeTween(target, TweenKind::LocalMove, duration, "LocalMove",
                     [&](TweenSlot& t) { t.end = glm::vec4(end, 0); });
}

TweenHandle Tweens::MoveX(Node* target, float end, float duration) {
    return AxisTween(target, TweenKind::MoveAxis, 0, end, duration, "MoveX");
}
TweenHandle Tweens::MoveY(Node* target, float end, float duration) {
    return AxisTween(target, TweenKind::MoveAxis, 1, end, duration, "MoveY");
}
TweenHandle Tweens::MoveZ(Node* target, float end, float duration) {
    return AxisTween(target, TweenKind::MoveAxis, 2, end, duration, "MoveZ");
}
TweenHandle Tweens::LocalMoveX(Node* target, float end, float duration) {
    return AxisTween(target, TweenKind::LocalMoveAxis, 0, end, duration, "LocalMoveX");
}
TweenHandle Tweens::LocalMoveY(Node* target, float end, float duration) {
    return AxisTween(target, TweenKind::LocalMoveAxis, 1, end, duration, "LocalMoveY");
}
TweenHandle Tweens::LocalMoveZ(Node* target, float end, float duration) {
    return AxisTween(target, TweenKind::LocalMoveAxis, 2, end, duration, "LocalMoveZ");
}

TweenHandle Tweens::Scale(Node* target, const glm::vec3& end, float duration) {
    return NodeTween(target, TweenKind::Scale, duration, "Scale",
                     [&](TweenSlot& t) { t.end = glm::vec4(end, 0); });
}

TweenHandle Tweens::Scale(Node* target, float end, float duration) {
    // Each axis still travels from its own start: a node scaled (1, 2, 1) with end 3 moves x and z
    // by 2 but y by 1.
    return Scale(target, glm::vec3(end), duration);
}

// The angles become a quaternion at once, so whole turns are lost: an end of 370 degrees about one
// axis is the same as 10, and going from 0 to 270 turns 90 degrees the other way.
TweenHandle Tweens::Rotate(Node* target, const glm::vec3& eulerEnd, float duration) {
    return NodeTween(target, TweenKind::Rotate, duration, "Rotate",
                     [&](TweenSlot& t) { t.qEnd = EulerToQuat(eulerEnd); });
}

TweenHandle Tweens::LocalRotate(Node* target, const glm::vec3& eulerEnd, float duration) {
    return NodeTween(target, TweenKind::LocalRotate, duration, "LocalRotate",
                     [&](TweenSlot& t) { t.qEnd = EulerToQuat(eulerEnd); });
}

TweenHandle Tweens::ShakeRotation(Node* target, float duration, const glm::vec3& strength, int vibrato,
                                  float randomness, bool fadeOut) {
    return NodeTween(target, TweenKind::ShakeRotation, duration, "ShakeRotation", [&](TweenSlot& t) {
        // The length is taken from the record rather than from the argument, so the pattern and
        // the tween agree on whatever CreateTween stored.
        t.shake.duration = t.duration;
        t.shake.strength = strength;
        t.shake.vibrato = vibrato;
        t.shake.randomness = randomness;
        t.shake.fadeOut = fadeOut;
        // Drawn once and kept in the record, so all steps of this tween follow one pattern, while
        // each new shake draws a seed of its own. No end value is set, since the offsets are
        // applied around qStart.
        t.shake.seed = Random::Generator()();
    });
}

TweenHandle Tweens::AudioVolume(VolumeTarget* target, float end, float duration) {
    if (!target) {
        Log::Warning("AudioVolume: the volume target is missing", "tweens");
        return {};
    }
    // A source on a node fades in that node's world.
    auto* component = dynamic_cast<Component*>(target);
    // A target that is no component, or a component without a node, falls back to the current
    // world. GetNode is tested before GetWorld, and CurrentManager runs only in the fallback, so a
    // source on a node logs no error when there is no current world.
    TweenManager* m = component && component->GetNode() ? &TweenManager::Of(component->GetWorld())
                                                        : CurrentManager("AudioVolume");
    return FreeTween(m, TweenKind::Volume, duration, [&](TweenSlot& t) {
        t.volume = target;
        t.end.x = end;
    });
}

TweenHandle Tweens::To(std::function<float()> get, std::function<void(float)> set, float end,
                       float duration) {
    // Tested before the manager is looked up, so a call without accessors neither creates a
    // manager nor logs a missing world.
    if (!HasAccessors(get && set)) return {};
    return FloatTween(CurrentManager("To"), get, set, end, duration);
}

TweenHandle Tweens::To(std::function<glm::vec3()> get, std::function<void(const glm::vec3&)> set,
                       const glm::vec3& end, float duration) {
    if (!HasAccessors(get && set)) return {};
    return Vec3Tween(CurrentManager("To"), get, set, end, duration);
}

TweenHandle Tweens::To(std::function<glm::vec4()> get, std::function<void(const glm::vec4&)> set,
                       const glm::vec4& end, float duration) {
    if (!HasAccessors(get && set)) return {};
    return Vec4Tween(CurrentManager("To"), get, set, end, duration);
}

TweenHandle Tweens::To(World& world, std::function<float()> get, std::function<void(float)> set, float end,
                       float duration) {
    if (!HasAccessors(get && set)) return {};
    // The manager of a given world is never null, so this overload works even while no world is
    // current.
    return FloatTween(&TweenManager::Of(world), get, set, end, duration);
}

TweenHandle Tweens::To(World& world, std::function<glm::vec3()> get,
                       std::function<void(const glm::vec3&)> set, const glm::vec3& end, float duration) {
    if (!HasAccessors(get && set)) return {};
    return Vec3Tween(&TweenManager::Of(world), get, set, end, duration);
}

TweenHandle Tweens::To(World& world, std::function<glm::vec4()> get,
                       std::function<void(const glm::vec4&)> set, const glm::vec4& end, float duration) {
    if (!HasAccessors(get && set)) return {};
    return Vec4Tween(&TweenManager::Of(world), get, set, end, duration);
}

SequenceHandle Tweens::Sequence() {
    TweenManager* m = CurrentManager("Sequence");
    return m ? m->CreateSequence() : SequenceHandle();
}

SequenceHandle Tweens::Sequence(World& world) {
    return TweenManager::Of(world).CreateSequence();
}

void Tweens::SetCapacity(int tweens, int sequences) {
    // Goes through Of rather than Find, because the reserved records need a manager to hold them,
    // even before the first tween.
    if (TweenManager* m = CurrentManager("SetCapacity")) m->SetCapacity(tweens, sequences);
}

void Tweens::SetCapacity(World& world, int tweens, int sequences) {
    TweenManager::Of(world).SetCapacity(tweens, sequences);
}

void Tweens::KillAll() {
    // No world means nothing to kill, so this stays silent instead of logging an error as
    // CurrentManager would.
    if (World* world = World::Current()) KillAll(*world);
}

void Tweens::KillAll(const World& world) {
    // A world without a manager has never had a tween, so there is no need to create one just to
    // empty it.
    if (TweenManager* m = TweenManager::Find(world)) m->KillAll();
}

void Tweens::Kill(Node* target) {
    // A null node is ignored without a warning, unlike in the creating calls.
    if (!target) return;
    if (TweenManager* m = TweenManager::Find(target->GetWorld())) m->Kill(target);
}

int Tweens::ActiveCount() {
    World* world = World::Current();
    return world ? ActiveCount(*world) : 0;
}

int Tweens::ActiveCount(const World& world) {
    TweenManager* m = TweenManager::Find(world);
    return m ? m->ActiveCount() : 0;
}

}  // namespace engine
