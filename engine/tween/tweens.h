#pragma once

#include <functional>
#include <glm/glm.hpp>

#include "engine/tween/ease.h"
#include "engine/tween/tween_handle.h"
#include "engine/tween/volume_target.h"

namespace engine {

class Node;
class World;

// Tweens: values that move from their current value to an end value over a duration, with an easing
// (Ease::OutQuad unless set), a delay, loops and a completion. They run in the world's tween phase, after
// updates and routines (see TweenManager).
//
// Timing rules:
// - A tween created in frame k (or between frames k-1 and k) has its first tween phase in frame k: it
//   captures its start values there, at elapsed 0, and changes nothing yet. From then on each frame's delta
//   moves it on, so a 1 s tween at 60 fps ends in the tween phase of frame k + 60, where it sets its end
//   value exactly and runs its OnComplete, exactly once. Ends within kTimeEpsilon (0.1 ms) count as reached,
//   so float rounding of the deltas never costs an extra frame.
// - A delay postpones the capture of the start values and the start; time left over from the frame in which
//   the delay runs out already counts towards the tween.
// - Loops: Restart plays every loop from the start values captured the first time; Yoyo plays every other
//   loop backwards; Incremental goes on by the same change each loop. Endless loops (-1) never complete.
// - In a sequence, a tween is driven by the sequence only. Its start values are captured when the playhead
//   first reaches it, so "append a shake, then append a move" moves from where the shake ended. Tweens and
//   callbacks at the same time run in the order they were placed; a callback runs once per loop when the
//   playhead passes it; the sequence's OnComplete runs after the completion of its last inner tweens.
//   Sequences are created and started in the same way as tweens: the first tween phase starts the timeline
//   and runs what sits at time 0.
// - A tween whose target node (or link, see SetLink) is destroyed is killed silently at its next step, and so
//   is one whose VolumeTarget is destroyed (at once). Killing and creating tweens from callbacks is safe.
// - An exception thrown by a completion, a callback, or a getter or setter of Tweens::To is caught and logged
//   at error severity; a tween whose getter or setter threw is killed; everything else goes on.
//
// Node tweens run in the node's world, AudioVolume in its source's world. To and Sequence run in the world
// given, or without one in World::Current(), the world the game runs in; so do the calls below that take no
// world or node. Position
// and rotation tweens without "Local" work in world space; Scale is the local scale; ShakeRotation shakes the
// local rotation. A missing target gives an inactive handle and a warning.
class Tweens {
  public:
    static TweenHandle Move(Node* target, const glm::vec3& end, float duration);
    static TweenHandle LocalMove(Node* target, const glm::vec3& end, float duration);
    // Single axes leave the other axes to whatever else moves them.
    static TweenHandle MoveX(Node* target, float end, float duration);
    static TweenHandle MoveY(Node* target, float end, float duration);
    static TweenHandle MoveZ(Node* target, float end, float duration);
    static TweenHandle LocalMoveX(Node* target, float end, float duration);
    static TweenHandle LocalMoveY(Node* target, float end, float duration);
    static TweenHandle LocalMoveZ(Node* target, float end, float duration);
    static TweenHandle Scale(Node* target, const glm::vec3& end, float duration);
    static TweenHandle Scale(Node* target, float end, float duration);
    // To Euler angles (degrees), the shorter way round.
    static TweenHandle Rotate(Node* target, const glm::vec3& eulerEnd, float duration);
    static TweenHandle LocalRotate(Node* target, const glm::vec3& eulerEnd, float duration);
    // Random rotation offsets around the start rotation: `vibrato` shakes a second of up to `strength`
    // degrees per axis, each shake's direction varied by up to `randomness` degrees, the strength falling to
    // zero with fadeOut. Always ends exactly at the start rotation. The pattern comes from engine::Random.
    static TweenHandle ShakeRotation(Node* target, float duration, const glm::vec3& strength,
                                     int vibrato = 10, float randomness = 90, bool fadeOut = true);
    static TweenHandle AudioVolume(VolumeTarget* target, float end, float duration);
    // Any value reachable through a getter and a setter (fill amounts, colours).
    static TweenHandle To(std::function<float()> get, std::function<void(float)> set, float end,
                          float duration);
    static TweenHandle To(std::function<glm::vec3()> get, std::function<void(const glm::vec3&)> set,
                          const glm::vec3& end, float duration);
    static TweenHandle To(std::function<glm::vec4()> get, std::function<void(const glm::vec4&)> set,
                          const glm::vec4& end, float duration);
    static TweenHandle To(World& world, std::function<float()> get, std::function<void(float)> set, float end,
                          float duration);
    static TweenHandle To(World& world, std::function<glm::vec3()> get,
                          std::function<void(const glm::vec3&)> set, const glm::vec3& end, float duration);
    static TweenHandle To(World& world, std::function<glm::vec4()> get,
                          std::function<void(const glm::vec4&)> set, const glm::vec4& end, float duration);

    static SequenceHandle Sequence();
    static SequenceHandle Sequence(World& world);

    // Records for that many tweens and sequences are made now, so creating up to that many allocates
    // nothing (completion callbacks aside). More still work.
    static void SetCapacity(int tweens, int sequences);
    static void SetCapacity(World& world, int tweens, int sequences);
    static void KillAll();
    static void KillAll(const World& world);
    // Kills (without completing) every tween on this node or linked to it.
    static void Kill(Node* target);
    // Live tweens (inner tweens of sequences included) and sequences.
    static int ActiveCount();
    static int ActiveCount(const World& world);
};

}  // namespace engine
