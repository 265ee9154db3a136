// Start values and applied values of each kind of tween.

#include <algorithm>
#include <cmath>

#include "engine/scene/euler.h"
#include "engine/tween/tween_slots.h"

namespace engine::tween_detail {
namespace {

// Exact at both ends (a*0 + b*1 == b), unlike a + (b - a) * e.
glm::vec4 Mix(const glm::vec4& a, const glm::vec4& b, float e) {
    return a * (1 - e) + b * e;
}

glm::quat Slerp(const glm::quat& a, const glm::quat& b, float e) {
    // The two ends return the given quaternions untouched, so a finished rotation matches its end
    // exactly; slerp and normalize could leave rounding in it.
    if (e == 0) return a;
    if (e == 1) return b;
    // glm::slerp takes the shorter way round and extrapolates for the overshooting eases.
    return glm::normalize(glm::slerp(a, b, e));
}

// delta^k for a whole number k, as a rotation about delta's axis by k times its angle.
glm::quat Power(const glm::quat& delta, int k) {
    // q and -q are the same rotation. Taking the one with w >= 0 keeps the angle at 180 degrees or
    // less, so the steps go the shorter way, as in Slerp: 270 degrees about y becomes 90 about -y.
    glm::quat d = delta.w < 0 ? -delta : delta;
    float angle = glm::angle(d);
    // The axis comes from dividing by the sine of half the angle, which is nearly zero here, so so
    // small a change counts as none.
    if (angle < 1e-6f) return glm::quat(1, 0, 0, 0);
    return glm::angleAxis(angle * static_cast<float>(k), glm::axis(d));
}

float EasedProgress(const TweenSlot& t, int loop, float progress) {
    // Mirroring the progress before easing makes the way back retrace the way out: loop 1 at
    // progress 0.25 gives the value loop 0 had at 0.75.
    if (t.loopType == LoopType::Yoyo && loop % 2 == 1) return Evaluate(t.ease, 1 - progress);
    return Evaluate(t.ease, progress);
}

}  // namespace

bool TargetAlive(const TweenSlot& t) {
    // hasLink tells a link that has gone from one that was never set, since the Ref is empty in
    // both cases.
    if (t.hasLink && !t.link) return false;
    switch (t.kind) {
        case TweenKind::Volume:
            return t.volume != nullptr;
        case TweenKind::Float:
        case TweenKind::Vec3:
        case TweenKind::Vec4:
            return true;
        default:
            return static_cast<bool>(t.target);
    }
}

// Node and volume kinds use their target without a test, here and in ApplyAt, so TargetAlive must
// hold before either is called.
void CaptureStart(TweenSlot& t) {
    Node* n = t.target.Get();
    switch (t.kind) {
        case TweenKind::Move:
            t.start = glm::vec4(n->Position(), 0);
            break;
        case TweenKind::LocalMove:
            t.start = glm::vec4(n->LocalPosition(), 0);
            break;
        case TweenKind::MoveAxis:
            t.start.x = n->Position()[t.axis];
            break;
        case TweenKind::LocalMoveAxis:
            t.start.x = n->LocalPosition()[t.axis];
            break;
        case TweenKind::Scale:
            t.start = glm::vec4(n->LocalScale(), 0);
            break;
        case TweenKind::Rotate:
            t.qStart = n->Rotation();
            break;
        case TweenKind::LocalRotate:
        case TweenKind::ShakeRotation:
            t.qStart = n->LocalRotation();
            break;
        case TweenKind::Volume:
            t.start.x = t.volume->GetVolume();
            break;
        case TweenKind::Float:
            t.start.x = t.getFloat();
            break;
        case TweenKind::Vec3:
            t.start = glm::vec4(t.getVec3(), 0);
            break;
        case TweenKind::Vec4:
            t.start = t.getVec4();
            break;
    }
    // Set last, so a getter that throws leaves the tween uncaptured.
    t.captured = true;
}

void ApplyAt(TweenSlot& t, int loop, float progress, int extraIncrements) {
    // Only the progress is limited. The eased value may leave 0 to 1, which is how overshooting
    // eases pass the end.
    progress = std::clamp(progress, 0.0f, 1.0f);
    const float e = EasedProgress(t, loop, progress);
    // Whole changes added on top of this loop's own. Incremental from 10 to 15 has k = 2 in loop
    // 2, so that loop runs from 20 to 25.
    const int k = extraIncrements + (t.loopType == LoopType::Incremental ? loop : 0);
    Node* n = t.target.Get();

    if (t.kind == TweenKind::ShakeRotation) {
        glm::vec3 offset = ShakeOffset(t.shake, std::clamp(e, 0.0f, 1.0f));
        // The offset multiplies on the right, so it turns about the axes of the start rotation. A
        // zero offset sets qStart as captured, free of rounding, and k plays no part because a
        // shake has no net change.
        n->SetLocalRotation(offset == glm::vec3(0) ? t.qStart : t.qStart * EulerToQuat(offset));
        return;
    }
    if (t.kind == TweenKind::Rotate || t.kind == TweenKind::LocalRotate) {
        glm::quat q = Slerp(t.qStart, t.qEnd, e);
        // The change is a rotation applied from the left, so its powers go in front of q. From 0
        // to 90 degrees about y, k = 1 takes the loop from 90 to 180.
        if (k != 0) q = Power(t.qEnd * glm::inverse(t.qStart), k) * q;
        if (t.kind == TweenKind::Rotate)
            n->SetRotation(q);
        else
            n->SetLocalRotation(q);
        return;
    }

    glm::vec4 v = Mix(t.start, t.end, e);
    if (k != 0) v += (t.end - t.start) * static_cast<float>(k);
    switch (t.kind) {
        case TweenKind::Move:
            n->SetPosition(glm::vec3(v));
            break;
        case TweenKind::LocalMove:
            n->SetLocalPosition(glm::vec3(v));
            break;
        case TweenKind::MoveAxis: {
            // The position is read again at every step, so the other two axes keep whatever was
            // set since the last one.
            glm::vec3 p = n->Position();
            p[t.axis] = v.x;
            n->SetPosition(p);
            break;
        }
        case TweenKind::LocalMoveAxis: {
            glm::vec3 p = n->LocalPosition();
            p[t.axis] = v.x;
            n->SetLocalPosition(p);
            break;
        }
        case TweenKind::Scale:
            n->SetLocalScale(glm::vec3(v));
            break;
        case TweenKind::Volume:
            t.volume->SetVolume(v.x);
            break;
        case TweenKind::Float:
            t.setFloat(v.x);
            break;
        case TweenKind::Vec3:
            t.setVec3(glm::vec3(v));
            break;
        case TweenKind::Vec4:
            t.setVec4(v);
            break;
        default:
            break;
    }
}

void ApplyFinal(TweenSlot& t, int extraIncrements) {
    // A Yoyo of 2 loops ends on loop 1, whose mirrored progress brings it back to the start value.
    int last = t.loops < 0 ? t.loop : t.loops - 1;
    ApplyAt(t, last, 1, extraIncrements);
}

int NetIncrements(const TweenSlot& t) {
    if (t.kind == TweenKind::ShakeRotation) return 0;
    int loops = std::max(1, t.loops);
    switch (t.loopType) {
        case LoopType::Restart:
            return 1;
        case LoopType::Incremental:
            return loops;
        case LoopType::Yoyo:
            // An even number of Yoyo loops ends where it began and adds nothing; an odd number
            // adds one change.
            return loops % 2;
    }
    return 1;
}

float Span(const TweenSlot& t) {
    // The delay counts once, not per loop: delay 0.5, duration 2 and 3 loops span 6.5 seconds.
    return t.delay + t.duration * static_cast<float>(std::max(1, t.loops));
}

}  // namespace engine::tween_detail
